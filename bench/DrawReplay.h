#pragma once
// The engine's 3D frame as a list of raw GL calls: recorded once through the
// render system's tap (every clear, draw and resolve with the GL state it ran
// under: program and its uniforms, vertex array, textures, framebuffer,
// fixed-function state), then replayed with nothing of the engine running.
// Each step sets only what differs from the step before (the last step's
// state carries into the next frame's first), so the replay is the least GL
// that draws the engine's picture: the same meshes, casters, order and
// programs, since they are the engine's own names. Instanced draws bring
// their copies' matrices, which the replay uploads each frame into a buffer
// of its own and points the per-copy attributes at, as the engine does.
#include <epoxy/gl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/RenderSystem.h"

class DrawReplay {
 public:
  // Records the frames the render system draws until stop(): one is enough.
  void start();
  void stop();
  // Empty, or what could not be recorded (a uniform type it does not know).
  const std::string& error() const { return m_err; }
  // Turns the recording into calls.
  void compile();
  // One frame of the recorded calls (the first after compile() sets all the
  // state it needs; later ones only what changes within a frame).
  void replay();
  size_t draws() const { return m_draws; }
  size_t calls() const { return m_ops.size(); }

  struct Uniform {
    GLint loc = -1;
    GLenum type = 0;
    int n = 0;  // floats or ints
    bool ints = false;
    float f[16] = {};
    GLint i[4] = {};
    bool operator==(const Uniform& o) const;
  };
  struct State {
    GLint program = 0, vao = 0, drawFbo = 0, readFbo = 0;
    GLint viewport[4] = {}, scissorBox[4] = {};
    GLboolean depthTest = 0, cull = 0, blend = 0, scissor = 0, polyOffset = 0, depthMask = 0;
    GLboolean colorMask[4] = {};
    GLint depthFunc = 0, cullMode = 0, frontFace = 0;
    GLint blendSrcRgb = 0, blendDstRgb = 0, blendSrcA = 0, blendDstA = 0, blendEqRgb = 0, blendEqA = 0;
    GLfloat polyFactor = 0, polyUnits = 0, clearDepth = 1;
    GLfloat clearColor[4] = {};
    static constexpr int kUnits = 4;
    GLint textures[kUnits] = {};
    std::vector<Uniform> uniforms;  // of the program, all active ones
  };
  using Call = RenderSystem::TapCall;
  struct Step {
    Call call;
    uint32_t arg;
    State state;
    // An instanced draw's copies: `floats` each, from float `at` of instanceData().
    uint32_t copies = 0;
    int floats = 0;
    size_t at = 0;
  };
  const std::vector<float>& instanceData() const { return m_instanceData; }
  const std::vector<Step>& steps() const { return m_steps; }

 private:
  struct Op;
  void note(Call call, uint32_t arg);
  std::vector<Uniform> uniformsOf(GLint program);
  std::vector<Step> m_steps;
  // Every instanced draw's copies, uploaded once a frame as the engine uploads its own.
  std::vector<float> m_instanceData;
  GLuint m_instanceBuffer = 0;
  std::vector<Op> m_setup, m_ops;
  bool m_first = true;
  size_t m_draws = 0;
  std::string m_err;
  struct Active {
    GLint loc;
    GLenum type;
  };
  std::vector<std::pair<GLint, std::vector<Active>>> m_active;  // per program, found once
};

struct DrawReplay::Op {
  enum Kind {
    UseProgram, BindVao, BindDrawFbo, BindReadFbo, Viewport, ScissorBox, Enable, Disable, DepthFunc, DepthMask, CullFace,
    FrontFace, PolygonOffset, BlendFunc, BlendEquation, ColorMask, ClearColor, ClearDepth, BindTexture, SetUniform,
    Clear, DrawElements, DrawArrays, Blit, UploadInstances, DrawElementsInstanced
  } kind = UseProgram;
  GLenum e = 0;
  GLint v[4] = {};
  GLfloat f[4] = {};
  Uniform u;
};
