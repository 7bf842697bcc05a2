#pragma once

// GLSL bodies of the renderer's programs, written to compile both as
// "#version 330 core" and as "#version 300 es" (GlProgram adds the header):
// no built-ins beyond ES 3.0, explicit attribute locations, one output.
struct ShaderSources {
  // Put before every fragment body: fog (uCamPos, uFog, uFogColor, applyFog).
  static const char* const fragmentCommon;
  // Lit meshes: hemisphere ambient, one sun with a shadow map, soft
  // highlight and rim, fog. Attributes: 0 position, 1 normal, 2 uv.
  static const char* const standardVertex;
  static const char* const standardFragment;
  // Put before fragmentCommon for the standard body without a texture: the
  // same picture as sampling the white one, for less.
  static const char* const untextured;
  // Put before both standard bodies (and before `untextured`) for Low
  // quality: ambient, diffuse and rim lit per vertex, the highlight only on
  // glossy materials, two shadow taps.
  static const char* const cheapLight;
  // Put before the standard and shadow vertex bodies to draw many copies of
  // one mesh at once: the matrices come per instance, as attributes 3-6
  // (model, or the shadow's model-view-projection) and 7-9 (normal matrix).
  static const char* const instanced;
  // Colour times texture, fog. Same attributes.
  static const char* const unlitFragment;
  // Particles, lines and trails: 0 position, 1 uv, 2 colour.
  static const char* const spriteVertex;
  static const char* const spriteFragment;
  // Depth only, for the shadow map.
  static const char* const shadowVertex;
  static const char* const shadowFragment;
  // Full-screen sky gradient with optional stars (no attributes).
  static const char* const skyVertex;
  static const char* const skyFragment;
  // Put before both sky bodies for the gradient alone, its ray found per
  // vertex (Low quality, no stars).
  static const char* const plainSky;
};
