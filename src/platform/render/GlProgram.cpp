/*
 * Compiles, links and drives one GL shader program, either at once or on first use. use(),
 * location() and, through it, set() call ready(), which builds a program whose sources were kept
 * back. location() finds the cache entry of a uniform name and leaves its index in m_last; set()
 * then compares the new bytes with that entry and calls GL when they differ. The glUniform calls
 * write to the bound program, so use() has to come before set().
 */
#include "platform/render/GlProgram.h"

#include <algorithm>
#include <cstring>

#include <epoxy/gl.h>

#include <glm/gtc/type_ptr.hpp>
#include <string>
#include <vector>

#include "platform/base/Log.h"

namespace {

// Joins header, prelude and body in that order, because GLSL wants #version ahead of all other
// code and the body must see what the prelude defines. Returns 0 with `err` filled on failure,
// having deleted the shader.
GLuint compile(GLenum kind, const char* prelude, const char* body, std::string& err) {
  GLuint s = glCreateShader(kind);
  const char* parts[3] = {GlProgram::versionHeader(), prelude ? prelude : "", body};
  glShaderSource(s, 3, parts, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint n = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &n);
    // At least one zeroed byte, so an empty log still reads as a valid C string.
    std::vector<char> log(static_cast<size_t>(std::max(n, 1)));
    glGetShaderInfoLog(s, n, nullptr, log.data());
    err = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

// Asks epoxy about the current context, so one must be current. OpenGL ES fragment shaders have no
// default float precision and need the statement; desktop GLSL accepts it without effect.
const char* GlProgram::versionHeader() {
  return epoxy_is_desktop_gl() ? "#version 330 core\nprecision highp float;\n"
                               : "#version 300 es\nprecision highp float;\nprecision highp int;\n";
}

GlProgram::~GlProgram() {
  // The context may already be gone at exit; the render system destroys
  // programs explicitly while it is current.
}

bool GlProgram::build(const char* vertexBody, const char* fragmentBody, std::string& err,
                      const char* fragmentPrelude) {
  destroy();
  GLuint vs = compile(GL_VERTEX_SHADER, nullptr, vertexBody, err);
  if (!vs) return false;
  GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentPrelude, fragmentBody, err);
  if (!fs) {
    glDeleteShader(vs);
    return false;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // Attached shaders are only marked for deletion here and go away with the program, on the
  // failure path below too.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint n = 0;
    glGetProgramiv(p, GL_INFO_LOG_LENGTH, &n);
    std::vector<char> log(static_cast<size_t>(std::max(n, 1)));
    glGetProgramInfoLog(p, n, nullptr, log.data());
    err = std::string("link: ") + log.data();
    glDeleteProgram(p);
    return false;
  }
  m_id = p;
  forgetLocations();
  return true;
}

void GlProgram::buildOnFirstUse(const char* vertexBody, const char* fragmentBody, const char* fragmentPrelude,
                                const char* name) {
  destroy();
  m_deferred = {vertexBody, fragmentBody, fragmentPrelude, name};
}

bool GlProgram::ready() {
  // A failed build is not tried again, so a broken program costs one compile and one log line
  // rather than one per draw. destroy() clears the flag.
  if (m_id || m_failed || !m_deferred.vertex) return m_id != 0;
  const Deferred d = m_deferred;  // build() starts from a clean program
  std::string err;
  if (!build(d.vertex, d.fragment, err, d.prelude)) {
    // build() went through destroy(), which emptied m_deferred and reset m_failed, so both are set
    // after it returns.
    m_deferred = d;
    m_failed = true;
    Log::error(std::string("renderer: the ") + (d.name ? d.name : "") +
               " program does not build; what it draws is left out: " + err);
  }
  return m_id != 0;
}

void GlProgram::destroy() {
  if (m_id) glDeleteProgram(m_id);
  m_id = 0;
  forgetLocations();
  m_deferred = {};
  m_failed = false;
}

void GlProgram::use() {
  ready();
  // With no built program the id is 0, which unbinds whatever program was in use.
  glUseProgram(m_id);
}

// Hints hold indices into m_locations, so both are emptied together; a hint that outlived the list
// would index past its end.
void GlProgram::forgetLocations() {
  m_locations.clear();
  m_next = 0;
  m_last = 0;
  std::fill(std::begin(m_hints), std::end(m_hints), Hint{});
}

int GlProgram::location(const char* name) {
  if (!ready()) return -1;
  const size_t n = m_locations.size();
  // The shift drops the low address bits: address 0x1048 gives 0x209, or 521, and 521 % 32 picks
  // hint 9. Two names sharing a hint merely replace each other, and the searches below still find
  // them.
  Hint& hint = m_hints[(reinterpret_cast<uintptr_t>(name) >> 3) % kHints];
  auto found = [&](size_t i) {
    hint = {name, i};
    m_last = i;
    // Wraps to the first entry after the last: with three names, finding entry 2 sets m_next to 0,
    // ready for the next draw. `n` is the size before a new entry is appended.
    m_next = i + 1 < n ? i + 1 : 0;
    return m_locations[i].loc;
  };
  // An address may come back holding another name (a copy's buffer): the
  // hint holds only when the entry's own name is this one.
  if (hint.name == name &&
      (m_locations[hint.index].name == name || std::strcmp(m_locations[hint.index].name, name) == 0))
    return found(hint.index);
  if (n && m_locations[m_next].name == name) return found(m_next);
  // The same name at another address (a copy, a literal of another unit)
  // shares the entry, so the list never grows past the program's names.
  for (size_t i = 0; i < n; ++i)
    if (m_locations[i].name == name || std::strcmp(m_locations[i].name, name) == 0) return found(i);
  // A name the program doesn't use gives -1, which is cached as well, so GL is asked once and
  // set() skips it from then on.
  int loc = glGetUniformLocation(m_id, name);
  m_locations.push_back({name, loc, 0, {}});
  m_next = 0;
  return found(n);
}

// Works on the entry location() found last, so no other lookup may come between. Uniform values
// stay with their program across binds, which keeps the stored copy true as long as changes go
// through set(). The largest type, mat4, fills the 64 bytes exactly.
bool GlProgram::unchanged(const void* bytes, size_t size) {
  if (m_last >= m_locations.size()) return false;
  Location& l = m_locations[m_last];
  if (l.size == size && std::memcmp(l.value, bytes, size) == 0) return true;
  std::memcpy(l.value, bytes, size);
  l.size = static_cast<uint8_t>(size);
  return false;
}

// Each looks the name up first: `unchanged` reads the entry it found.
void GlProgram::set(const char* n, float v) {
  int loc = location(n);
  if (loc >= 0 && !unchanged(&v, sizeof v)) glUniform1f(loc, v);
}
void GlProgram::set(const char* n, int v) {
  int loc = location(n);
  if (loc >= 0 && !unchanged(&v, sizeof v)) glUniform1i(loc, v);
}
void GlProgram::set(const char* n, const glm::vec2& v) {
  int loc = location(n);
  if (loc >= 0 && !unchanged(&v, sizeof v)) glUniform2fv(loc, 1, glm::value_ptr(v));
}
void GlProgram::set(const char* n, const glm::vec3& v) {
  int loc = location(n);
  if (loc >= 0 && !unchanged(&v, sizeof v)) glUniform3fv(loc, 1, glm::value_ptr(v));
}
void GlProgram::set(const char* n, const glm::vec4& v) {
  int loc = location(n);
  if (loc >= 0 && !unchanged(&v, sizeof v)) glUniform4fv(loc, 1, glm::value_ptr(v));
}
void GlProgram::set(const char* n, const glm::mat3& v) {
  int loc = location(n);
  // glm stores matrices column by column as GL expects, hence no transpose.
  if (loc >= 0 && !unchanged(&v, sizeof v)) glUniformMatrix3fv(loc, 1, GL_FALSE, glm::value_ptr(v));
}
void GlProgram::set(const char* n, const glm::mat4& v) {
  int loc = location(n);
  if (loc >= 0 && !unchanged(&v, sizeof v)) glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(v));
}
