/*
 * Turns one drawn frame into a flat list of GL calls and issues that list again on demand. While
 * the tap is set, note() takes a full snapshot of GL state for each reported call and appends it
 * to the steps. compile() walks those steps twice, keeping only differences, and fills a
 * first-frame list and a list for the frames after it. replay() runs the first list once and then
 * the second one. The order needed is start(), a drawn frame, stop(), compile(), then replay(),
 * with the GL context current for the recording and the replay, since the steps hold raw GL names.
 */
#include "DrawReplay.h"

#include <algorithm>
#include <cstring>

namespace {

// Floats or ints a uniform of `type` holds; 0 for a type this does not know.
int sizeOf(GLenum type, bool& ints) {
  // Float types are tried first, then integer ones. A vec4 and a mat2 both give 4, so the size
  // alone does not say which GL call sets the uniform.
  ints = false;
  switch (type) {
    case GL_FLOAT: return 1;
    case GL_FLOAT_VEC2: return 2;
    case GL_FLOAT_VEC3: return 3;
    case GL_FLOAT_VEC4:
    case GL_FLOAT_MAT2: return 4;
    case GL_FLOAT_MAT3: return 9;
    case GL_FLOAT_MAT4: return 16;
    default: break;
  }
  // Samplers count as ints because their value is a texture unit number. An unknown type also
  // leaves with the flag true, so the caller has to test for 0 before it trusts the flag.
  ints = true;
  switch (type) {
    case GL_INT:
    case GL_BOOL:
    case GL_SAMPLER_2D:
    case GL_SAMPLER_2D_SHADOW:
    case GL_SAMPLER_3D:
    case GL_SAMPLER_CUBE:
    case GL_SAMPLER_2D_ARRAY: return 1;
    case GL_INT_VEC2:
    case GL_BOOL_VEC2: return 2;
    case GL_INT_VEC3:
    case GL_BOOL_VEC3: return 3;
    case GL_INT_VEC4:
    case GL_BOOL_VEC4: return 4;
    default: return 0;
  }
}

// glUniform calls act on the program in use, so the UseProgram op has to come earlier in the list
// than the uniforms meant for it.
void setUniform(const DrawReplay::Uniform& u) {
  if (u.ints) {
    switch (u.n) {
      case 1: glUniform1iv(u.loc, 1, u.i); break;
      case 2: glUniform2iv(u.loc, 1, u.i); break;
      case 3: glUniform3iv(u.loc, 1, u.i); break;
      default: glUniform4iv(u.loc, 1, u.i); break;
    }
    return;
  }
  switch (u.n) {
    case 1: glUniform1fv(u.loc, 1, u.f); break;
    case 2: glUniform2fv(u.loc, 1, u.f); break;
    case 3: glUniform3fv(u.loc, 1, u.f); break;
    case 4:
      // Four floats are either a vec4 or a 2 x 2 matrix; only the recorded type tells them apart.
      if (u.type == GL_FLOAT_MAT2) glUniformMatrix2fv(u.loc, 1, GL_FALSE, u.f);
      else glUniform4fv(u.loc, 1, u.f);
      break;
    case 9: glUniformMatrix3fv(u.loc, 1, GL_FALSE, u.f); break;
    default: glUniformMatrix4fv(u.loc, 1, GL_FALSE, u.f); break;
  }
}

}  // namespace

// Whole arrays can be compared because the entries past n keep their zero initial values. The test
// is bitwise, so 0.0 and -0.0 count as different, which costs one more call at worst. n and ints
// follow from the type and need no test of their own.
bool DrawReplay::Uniform::operator==(const Uniform& o) const {
  return loc == o.loc && type == o.type && std::memcmp(f, o.f, sizeof f) == 0 && std::memcmp(i, o.i, sizeof i) == 0;
}

// The tap holds this object's address, so stop() must run before the object goes away. The uniform
// locations found earlier are kept across recordings.
void DrawReplay::start() {
  m_steps.clear();
  m_instanceData.clear();
  m_err.clear();
  RenderSystem::instance().setTap([this](Call call, uint32_t arg) { note(call, arg); });
}

// An empty function takes the tap off; the recorded steps stay for compile().
void DrawReplay::stop() { RenderSystem::instance().setTap({}); }

// Locations are looked up the first time a program is seen and then found again by its GL name,
// while the values are read anew on each call. The cached list holds only as long as that program
// is not linked again or its name reused.
std::vector<DrawReplay::Uniform> DrawReplay::uniformsOf(GLint program) {
  auto known = std::find_if(m_active.begin(), m_active.end(), [&](const auto& a) { return a.first == program; });
  if (known == m_active.end()) {
    std::vector<Active> list;
    GLint count = 0;
    glGetProgramiv(static_cast<GLuint>(program), GL_ACTIVE_UNIFORMS, &count);
    for (GLint k = 0; k < count; ++k) {
      char name[256];
      GLsizei len = 0;
      GLint size = 0;
      GLenum type = 0;
      glGetActiveUniform(static_cast<GLuint>(program), static_cast<GLuint>(k), sizeof name, &len, &size, &type, name);
      std::string base(name, static_cast<size_t>(len));
      // GL reports an array under the name of its first element. With size 3, "a[0]" is cut to "a"
      // and the loop builds "a[0]", "a[1]" and "a[2]", as each element has its own location and a
      // value query reads a single element.
      if (size > 1 && base.ends_with("[0]")) base.resize(base.size() - 3);
      for (GLint e = 0; e < size; ++e) {
        const std::string n = size > 1 ? base + "[" + std::to_string(e) + "]" : base;
        const GLint loc = glGetUniformLocation(static_cast<GLuint>(program), n.c_str());
        if (loc >= 0) list.push_back({loc, type});  // block members have none
      }
    }
    m_active.emplace_back(program, std::move(list));
    // emplace_back may move the storage, so the iterator is taken afresh.
    known = m_active.end() - 1;
  }
  std::vector<Uniform> out;
  for (const Active& a : known->second) {
    Uniform u;
    u.loc = a.loc;
    u.type = a.type;
    u.n = sizeOf(a.type, u.ints);
    // Tested before the value is read. The first such type is kept as the error, this uniform is
    // left out and the others are still recorded.
    if (u.n == 0) {
      if (m_err.empty()) m_err = "a uniform of GL type " + std::to_string(a.type) + " cannot be recorded";
      continue;
    }
    if (u.ints) glGetUniformiv(static_cast<GLuint>(program), a.loc, u.i);
    else glGetUniformfv(static_cast<GLuint>(program), a.loc, u.f);
    out.push_back(u);
  }
  return out;
}

// Reads, and leaves as it was, all the state a clear, draw or blit uses.
void DrawReplay::note(Call call, uint32_t arg) {
  Step s{call, arg, {}};
  State& st = s.state;
  glGetIntegerv(GL_CURRENT_PROGRAM, &st.program);
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &st.vao);
  // The draw and read framebuffers are kept apart because a resolve reads from one and writes to
  // the other.
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &st.drawFbo);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &st.readFbo);
  glGetIntegerv(GL_VIEWPORT, st.viewport);
  glGetIntegerv(GL_SCISSOR_BOX, st.scissorBox);
  st.depthTest = glIsEnabled(GL_DEPTH_TEST);
  st.cull = glIsEnabled(GL_CULL_FACE);
  st.blend = glIsEnabled(GL_BLEND);
  st.scissor = glIsEnabled(GL_SCISSOR_TEST);
  st.polyOffset = glIsEnabled(GL_POLYGON_OFFSET_FILL);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &st.depthMask);
  glGetBooleanv(GL_COLOR_WRITEMASK, st.colorMask);
  glGetIntegerv(GL_DEPTH_FUNC, &st.depthFunc);
  glGetIntegerv(GL_CULL_FACE_MODE, &st.cullMode);
  glGetIntegerv(GL_FRONT_FACE, &st.frontFace);
  glGetIntegerv(GL_BLEND_SRC_RGB, &st.blendSrcRgb);
  glGetIntegerv(GL_BLEND_DST_RGB, &st.blendDstRgb);
  glGetIntegerv(GL_BLEND_SRC_ALPHA, &st.blendSrcA);
  glGetIntegerv(GL_BLEND_DST_ALPHA, &st.blendDstA);
  glGetIntegerv(GL_BLEND_EQUATION_RGB, &st.blendEqRgb);
  glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &st.blendEqA);
  glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &st.polyFactor);
  glGetFloatv(GL_POLYGON_OFFSET_UNITS, &st.polyUnits);
  glGetFloatv(GL_DEPTH_CLEAR_VALUE, &st.clearDepth);
  glGetFloatv(GL_COLOR_CLEAR_VALUE, st.clearColor);
  // The loop below has to switch the active unit to read each binding, so the engine's choice is
  // saved here and put back after it. It is not recorded, since each BindTexture op selects its
  // own unit.
  GLint active = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  for (int u = 0; u < State::kUnits; ++u) {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + u));
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &st.textures[u]);
  }
  glActiveTexture(static_cast<GLenum>(active));
  // With no program in use, as a clear may run, there is nothing to query and the list stays
  // empty.
  if (st.program) st.uniforms = uniformsOf(st.program);
  if (call == Call::DrawElementsInstanced) {
    const RenderSystem::TapInstances& copies = RenderSystem::instance().tapInstances();
    s.copies = copies.count;
    s.floats = copies.floats;
    // The offset is taken before the append. If the first draw has 10 copies of 16 floats it
    // starts at 0 and fills 160, so the next draw starts at 160.
    s.at = m_instanceData.size();
    m_instanceData.insert(m_instanceData.end(), copies.data, copies.data + copies.count * static_cast<size_t>(copies.floats));
  }
  m_steps.push_back(std::move(s));
}

void DrawReplay::compile() {
  // What the replay has set so far: nothing is known before the first frame.
  State cur;
  // cur, known and set outlive a single emitFrame run. The first run begins with known false and
  // so sets everything; the second begins with the state the last step left, which is just what a
  // repeated frame will find.
  bool known = false;
  // GL keeps uniform values with their program, even while another is in use, so they are tracked
  // per program and not as part of cur.
  std::vector<std::pair<GLint, std::vector<Uniform>>> set;  // per program
  auto emitFrame = [&](std::vector<Op>& out) {
    out.clear();
    // The upload leads the frame because the instanced draws after it point into that buffer.
    if (!m_instanceData.empty()) {
      Op upload;
      upload.kind = Op::UploadInstances;
      out.push_back(upload);
    }
    for (const Step& s : m_steps) {
      const State& to = s.state;
      // The returned reference is good only until the next op is added, as the vector may grow;
      // each use fills it in before that.
      auto op = [&](Op::Kind k) -> Op& {
        Op o;
        o.kind = k;
        out.push_back(o);
        return out.back();
      };
      if (!known || cur.program != to.program) op(Op::UseProgram).v[0] = to.program;
      if (to.program) {
        auto p = std::find_if(set.begin(), set.end(), [&](const auto& e) { return e.first == to.program; });
        if (p == set.end()) {
          set.emplace_back(to.program, std::vector<Uniform>{});
          p = set.end() - 1;
        }
        for (const Uniform& u : to.uniforms) {
          auto had = std::find_if(p->second.begin(), p->second.end(), [&](const Uniform& o) { return o.loc == u.loc; });
          // Say a matrix is A in the first draw and B in the second. The setup list sets both, and
          // the second run finds B left over and so sets A again. A value that stays the same all
          // frame appears in the setup list only.
          if (had != p->second.end() && *had == u) continue;
          op(Op::SetUniform).u = u;
          if (had != p->second.end()) *had = u;
          else p->second.push_back(u);
        }
      }
      if (!known || cur.vao != to.vao) op(Op::BindVao).v[0] = to.vao;
      if (!known || cur.drawFbo != to.drawFbo) op(Op::BindDrawFbo).v[0] = to.drawFbo;
      if (!known || cur.readFbo != to.readFbo) op(Op::BindReadFbo).v[0] = to.readFbo;
      if (!known || std::memcmp(cur.viewport, to.viewport, sizeof to.viewport) != 0)
        std::copy_n(to.viewport, 4, op(Op::Viewport).v);
      if (!known || std::memcmp(cur.scissorBox, to.scissorBox, sizeof to.scissorBox) != 0)
        std::copy_n(to.scissorBox, 4, op(Op::ScissorBox).v);
      auto cap = [&](GLenum e, GLboolean was, GLboolean is) {
        // The GL capability itself goes into the op, so one Enable and one Disable kind serve all
        // five switches.
        if (known && was == is) return;
        op(is ? Op::Enable : Op::Disable).e = e;
      };
      cap(GL_DEPTH_TEST, cur.depthTest, to.depthTest);
      cap(GL_CULL_FACE, cur.cull, to.cull);
      cap(GL_BLEND, cur.blend, to.blend);
      cap(GL_SCISSOR_TEST, cur.scissor, to.scissor);
      cap(GL_POLYGON_OFFSET_FILL, cur.polyOffset, to.polyOffset);
      if (!known || cur.depthMask != to.depthMask) op(Op::DepthMask).v[0] = to.depthMask;
      if (!known || std::memcmp(cur.colorMask, to.colorMask, sizeof to.colorMask) != 0)
        std::copy_n(to.colorMask, 4, op(Op::ColorMask).v);
      if (!known || cur.depthFunc != to.depthFunc) op(Op::DepthFunc).v[0] = to.depthFunc;
      if (!known || cur.cullMode != to.cullMode) op(Op::CullFace).v[0] = to.cullMode;
      if (!known || cur.frontFace != to.frontFace) op(Op::FrontFace).v[0] = to.frontFace;
      if (!known || cur.blendSrcRgb != to.blendSrcRgb || cur.blendDstRgb != to.blendDstRgb ||
          cur.blendSrcA != to.blendSrcA || cur.blendDstA != to.blendDstA) {
        Op& o = op(Op::BlendFunc);
        o.v[0] = to.blendSrcRgb;
        o.v[1] = to.blendDstRgb;
        o.v[2] = to.blendSrcA;
        o.v[3] = to.blendDstA;
      }
      if (!known || cur.blendEqRgb != to.blendEqRgb || cur.blendEqA != to.blendEqA) {
        Op& o = op(Op::BlendEquation);
        o.v[0] = to.blendEqRgb;
        o.v[1] = to.blendEqA;
      }
      if (!known || cur.polyFactor != to.polyFactor || cur.polyUnits != to.polyUnits) {
        Op& o = op(Op::PolygonOffset);
        o.f[0] = to.polyFactor;
        o.f[1] = to.polyUnits;
      }
      if (!known || std::memcmp(cur.clearColor, to.clearColor, sizeof to.clearColor) != 0)
        std::copy_n(to.clearColor, 4, op(Op::ClearColor).f);
      if (!known || cur.clearDepth != to.clearDepth) op(Op::ClearDepth).f[0] = to.clearDepth;
      for (int u = 0; u < State::kUnits; ++u) {
        if (known && cur.textures[u] == to.textures[u]) continue;
        Op& o = op(Op::BindTexture);
        o.v[0] = u;
        o.v[1] = to.textures[u];
      }
      // Keeps the uniform list of cur empty when the step's state is copied over it; set is what
      // tracks uniform values.
      std::vector<Uniform> keep = std::move(cur.uniforms);
      cur = to;
      cur.uniforms = std::move(keep);
      known = true;
      // The call comes after all of its state ops, so it runs under the state it was recorded
      // with.
      switch (s.call) {
        case Call::Clear: op(Op::Clear).v[0] = static_cast<GLint>(s.arg); break;
        case Call::DrawElements: op(Op::DrawElements).v[0] = static_cast<GLint>(s.arg); break;
        case Call::DrawArrays: op(Op::DrawArrays).v[0] = static_cast<GLint>(s.arg); break;
        case Call::Resolve: std::copy_n(to.viewport, 4, op(Op::Blit).v); break;
        case Call::DrawElementsInstanced: {
          Op& o = op(Op::DrawElementsInstanced);
          o.v[0] = static_cast<GLint>(s.arg);
          o.v[1] = static_cast<GLint>(s.copies);
          o.v[2] = s.floats;
          o.v[3] = static_cast<GLint>(s.at);
          break;
        }
      }
    }
  };
  // The order matters: the list for later frames is worked out from the state this one ends in.
  emitFrame(m_setup);
  emitFrame(m_ops);
  m_first = true;
  // Clears and resolves are not counted, and an instanced draw counts once however many copies it
  // has.
  m_draws = static_cast<size_t>(std::count_if(m_steps.begin(), m_steps.end(), [](const Step& s) {
    return s.call == Call::DrawElements || s.call == Call::DrawArrays || s.call == Call::DrawElementsInstanced;
  }));
}

// Later frames set only differences, so GL state changed from outside between two replays is not
// put right. Changes made before the first replay after compile() do no harm to the state recorded
// here, because that replay sets all of it.
void DrawReplay::replay() {
  const std::vector<Op>& ops = m_first ? m_setup : m_ops;
  m_first = false;
  for (const Op& o : ops) {
    switch (o.kind) {
      case Op::UseProgram: glUseProgram(static_cast<GLuint>(o.v[0])); break;
      case Op::BindVao: glBindVertexArray(static_cast<GLuint>(o.v[0])); break;
      case Op::BindDrawFbo: glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(o.v[0])); break;
      case Op::BindReadFbo: glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(o.v[0])); break;
      case Op::Viewport: glViewport(o.v[0], o.v[1], o.v[2], o.v[3]); break;
      case Op::ScissorBox: glScissor(o.v[0], o.v[1], o.v[2], o.v[3]); break;
      case Op::Enable: glEnable(o.e); break;
      case Op::Disable: glDisable(o.e); break;
      case Op::DepthFunc: glDepthFunc(static_cast<GLenum>(o.v[0])); break;
      case Op::DepthMask: glDepthMask(static_cast<GLboolean>(o.v[0])); break;
      case Op::CullFace: glCullFace(static_cast<GLenum>(o.v[0])); break;
      case Op::FrontFace: glFrontFace(static_cast<GLenum>(o.v[0])); break;
      case Op::PolygonOffset: glPolygonOffset(o.f[0], o.f[1]); break;
      case Op::BlendFunc:
        glBlendFuncSeparate(static_cast<GLenum>(o.v[0]), static_cast<GLenum>(o.v[1]), static_cast<GLenum>(o.v[2]),
                            static_cast<GLenum>(o.v[3]));
        break;
      case Op::BlendEquation: glBlendEquationSeparate(static_cast<GLenum>(o.v[0]), static_cast<GLenum>(o.v[1])); break;
      case Op::ColorMask:
        glColorMask(static_cast<GLboolean>(o.v[0]), static_cast<GLboolean>(o.v[1]), static_cast<GLboolean>(o.v[2]),
                    static_cast<GLboolean>(o.v[3]));
        break;
      case Op::ClearColor: glClearColor(o.f[0], o.f[1], o.f[2], o.f[3]); break;
      case Op::ClearDepth: glClearDepth(static_cast<double>(o.f[0])); break;
      case Op::BindTexture:
        // The unit has to be selected first, as the bind applies to the active one.
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + o.v[0]));
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(o.v[1]));
        break;
      case Op::SetUniform: setUniform(o.u); break;
      case Op::Clear: glClear(static_cast<GLbitfield>(o.v[0])); break;
      // The null pointer is an offset of 0 into the index buffer that belongs to the bound vertex
      // array.
      case Op::DrawElements: glDrawElements(GL_TRIANGLES, o.v[0], GL_UNSIGNED_INT, nullptr); break;
      case Op::DrawArrays: glDrawArrays(GL_TRIANGLES, 0, o.v[0]); break;
      case Op::UploadInstances:
        // The buffer is made on first use and then reused. Each glBufferData call gives it fresh
        // storage, so the driver need not wait for draws still reading the last frame's copies.
        if (!m_instanceBuffer) glGenBuffers(1, &m_instanceBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, m_instanceBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_instanceData.size() * sizeof(float)),
                     m_instanceData.data(), GL_STREAM_DRAW);
        break;
      case Op::DrawElementsInstanced: {
        // Attributes 3-6 a matrix's columns, 7-9 a normal matrix's (when the copy has one); divisor 1.
        glBindBuffer(GL_ARRAY_BUFFER, m_instanceBuffer);
        // Turns float counts into bytes: 16 floats a copy give a stride of 64, and a start at
        // float 160 gives a base of 640.
        const auto stride = static_cast<GLsizei>(o.v[2] * static_cast<GLint>(sizeof(float)));
        const size_t base = static_cast<size_t>(o.v[3]) * sizeof(float);
        for (GLuint c = 0; c < 4; ++c) {
          glEnableVertexAttribArray(3 + c);
          // The pointer call also stores the buffer bound to GL_ARRAY_BUFFER at this moment, in
          // the bound vertex array. It is repeated for each draw because draws sharing a vertex
          // array may start at different offsets.
          glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + c * 16));
          glVertexAttribDivisor(3 + c, 1);
        }
        for (GLuint c = 0; c < 3; ++c) {
          // Copies too short to hold a normal matrix get these attributes switched off, or the
          // vertex array could keep reading through pointers set by an earlier draw.
          if (o.v[2] < RenderSystem::kMeshInstance) {
            glDisableVertexAttribArray(7 + c);
            continue;
          }
          glEnableVertexAttribArray(7 + c);
          // The normal columns follow the 64 bytes of the matrix, three floats each, at bytes 64,
          // 76 and 88 of the copy.
          glVertexAttribPointer(7 + c, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + 64 + c * 12));
          glVertexAttribDivisor(7 + c, 1);
        }
        glDrawElementsInstanced(GL_TRIANGLES, o.v[0], GL_UNSIGNED_INT, nullptr, o.v[1]);
        break;
      }
      case Op::Blit:  // the frame's size is the viewport's
        // Source and target are the framebuffers bound by the ops before it. The two rectangles
        // are equal, as GL requires when a multisampled source is resolved.
        glBlitFramebuffer(0, 0, o.v[2], o.v[3], 0, 0, o.v[2], o.v[3], GL_COLOR_BUFFER_BIT, GL_NEAREST);
        break;
    }
  }
}
