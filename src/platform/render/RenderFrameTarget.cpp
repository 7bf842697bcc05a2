#include <epoxy/gl.h>

#include "platform/base/Log.h"
#include "platform/render/RenderGl.h"

// The offscreen target every frame draws into, of the screen's size: colour
// in a texture (read back for screenshots, blitted to the window), depth in a
// renderbuffer; with multisampling, drawing goes to multisampled buffers that
// resolveFrame() resolves into the texture. Drawing into the window, none of
// it is made (and what there was is let go: 4 MB at phone sizes).
bool RenderSystem::ensureFrameTarget(int W, int H, int samples, bool toWindow) {
  Gl& g = *m_gl;
  auto release = [&g] {
    GLuint fbos[] = {g.msFbo, g.fbo};
    glDeleteFramebuffers(2, fbos);
    GLuint rbs[] = {g.msColor, g.msDepth, g.depthRb};
    glDeleteRenderbuffers(3, rbs);
    glDeleteTextures(1, &g.colorTex);
    g.msFbo = g.msColor = g.msDepth = g.fbo = g.colorTex = g.depthRb = 0;
  };
  if (toWindow) {
    if (g.fbo) release();
    g.toWindow = true;
    g.w = W;
    g.h = H;
    g.samples = 0;
    return true;
  }
  if (g.w != W || g.h != H || g.samples != samples || !g.fbo) {
    release();
    g.toWindow = false;
    g.w = W;
    g.h = H;
    g.samples = samples;
    glGenFramebuffers(1, &g.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
    glGenTextures(1, &g.colorTex);
    glBindTexture(GL_TEXTURE_2D, g.colorTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.colorTex, 0);
    if (!samples) {
      glGenRenderbuffers(1, &g.depthRb);
      glBindRenderbuffer(GL_RENDERBUFFER, g.depthRb);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, W, H);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g.depthRb);
    } else {
      glGenFramebuffers(1, &g.msFbo);
      glBindFramebuffer(GL_FRAMEBUFFER, g.msFbo);
      glGenRenderbuffers(1, &g.msColor);
      glBindRenderbuffer(GL_RENDERBUFFER, g.msColor);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, W, H);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, g.msColor);
      glGenRenderbuffers(1, &g.msDepth);
      glBindRenderbuffer(GL_RENDERBUFFER, g.msDepth);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, W, H);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g.msDepth);
      if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::warning("renderer: multisampling is not available; drawing without it");
        m_msaa = 0;
        g.w = 0;  // rebuilt next frame without samples
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return false;
      }
    }
    g.hasFrame = false;
  }

  return true;
}

void RenderSystem::resolveFrame(int W, int H) {
  Gl& g = *m_gl;
  if (g.samples && !g.toWindow) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g.msFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.fbo);
    tap(TapCall::Resolve, 0);
    glBlitFramebuffer(0, 0, W, H, 0, 0, W, H, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
