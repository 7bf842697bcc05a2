#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

// A linked GL shader program with cached uniform locations. Needs a current
// GL context for everything but construction.
class GlProgram {
 public:
  GlProgram() = default;
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  // Compiles both stages (the version line is added, and `fragmentPrelude`
  // before the fragment body); false with `err` set.
  bool build(const char* vertexBody, const char* fragmentBody, std::string& err,
             const char* fragmentPrelude = nullptr);
  // Keeps the sources (string literals) and builds on first use: software GL
  // holds megabytes for each program it has built, and a screen needs few.
  // A program that does not build logs `name` and the error once and draws nothing.
  void buildOnFirstUse(const char* vertexBody, const char* fragmentBody, const char* fragmentPrelude,
                       const char* name);
  // Builds a program waiting for its first use now; true when it is built.
  bool ready();
  void destroy();
  bool valid() const { return m_id != 0; }
  void use();
  uint32_t id() const { return m_id; }

  // `name` must outlive the program (a string literal).
  int location(const char* name);
  void set(const char* name, float v);
  void set(const char* name, int v);
  void set(const char* name, const glm::vec2& v);
  void set(const char* name, const glm::vec3& v);
  void set(const char* name, const glm::vec4& v);
  void set(const char* name, const glm::mat3& v);
  void set(const char* name, const glm::mat4& v);

  // "#version 330 core" on desktop GL, "#version 300 es" on OpenGL ES 3.0:
  // the same bodies build for both.
  static const char* versionHeader();

 private:
  uint32_t m_id = 0;
  struct Deferred {
    const char* vertex = nullptr;
    const char* fragment = nullptr;
    const char* prelude = nullptr;
    const char* name = nullptr;
  } m_deferred;
  bool m_failed = false;
  // Found by the name's address first (callers pass string literals), in the
  // order first asked for. Draws set the same names in the same order, so
  // the entry after the last one found is nearly always the next asked for.
  // The value last set through it: setting it again makes no GL call (a
  // frame sets the same camera and material values draw after draw).
  struct Location {
    const char* name;
    int loc;
    uint8_t size = 0;  // bytes of `value` held; 0 before the first set
    alignas(4) unsigned char value[64];
  };
  // True when `loc`'s entry already holds these bytes; else it keeps them.
  bool unchanged(const void* bytes, size_t size);
  size_t m_last = 0;  // the entry location() found last
  // The entry each recently asked name address found, by a hash of the
  // address: a draw skipping the material's names would walk past them.
  struct Hint {
    const char* name = nullptr;
    size_t index = 0;
  };
  static constexpr size_t kHints = 32;
  Hint m_hints[kHints];
  void forgetLocations();
  std::vector<Location> m_locations;
  size_t m_next = 0;
};
