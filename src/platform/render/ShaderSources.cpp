/*
 * Holds the GLSL text of the scene programs: lit, unlit and sprite surfaces, the shadow map's
 * depth pass and the sky. Short #define strings choose variants, and they work only when placed
 * ahead of the body whose #ifdef lines test them. The surface and sky fragment bodies use names
 * that fragmentCommon declares, so it has to come between the defines and the body. No string
 * carries a #version line, which GLSL wants first of all. Data passes from vertex to fragment
 * stage through the v-prefixed variables, so both stages need the same defines wherever those
 * variables depend on them.
 */
#include "platform/render/ShaderSources.h"

// Only standardFragment tests this. It saves the texture fetch and gives the same result as
// sampling a plain white texture.
const char* const ShaderSources::untextured = "#define UNTEXTURED 1\n";
// Needed in both stages, since the fragment side then reads vAmb and vLight, which the vertex side
// writes only under it. FOG, CUTOUT, TWO_SIDED, GLOSSY and SHADOWED have an effect only together
// with it; without it, uniforms decide the same things at run time.
const char* const ShaderSources::cheapLight = "#define CHEAP_LIGHT 1\n";
// For vertex stages only. The matrix uniforms cease to exist in this variant, and macros let the
// body keep their names while reading per-copy attributes.
const char* const ShaderSources::instanced = "#define INSTANCED 1\n";

// The matrix attributes fill locations 3-6 and 7-9, one per column, matching the 25 floats of
// kMeshInstance. Under CHEAP_LIGHT the sun's dot product also travels unclamped in vLight.z,
// because the fragment stage needs its sign to decide on a shadow lookup. The shadow position is
// pushed 1.5 texels along the normal to keep a face from shadowing itself. With TWO_SIDED that
// push travels separately, through mat3 so no translation enters, and the fragment stage can then
// reverse it.
const char* const ShaderSources::standardVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
#ifdef INSTANCED
// Copies of one mesh in one draw: each brings its own matrices.
layout(location = 3) in mat4 aModel;
layout(location = 7) in mat3 aNormalMat;
#define uModel aModel
#define uNormalMat aNormalMat
#else
uniform mat4 uModel;
uniform mat3 uNormalMat;
#endif
uniform mat4 uViewProj;
uniform vec4 uTexST;
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUv;
#ifdef CHEAP_LIGHT
uniform vec3 uCamPos;
uniform vec3 uSunDir;
uniform vec3 uAmbSky;
uniform vec3 uAmbGround;
uniform float uRim;
out vec3 vAmb;
out vec3 vLight;  // wrapped diffuse, rim, facing the sun
#ifdef SHADOWED
uniform mat4 uShadowMat;
uniform vec3 uShadowParams;
out vec3 vShadow;  // the map's box is orthographic: linear across a face
#ifdef TWO_SIDED
out vec3 vShadowNudge;  // along the front's normal; a back face takes it the other way
#endif
#endif
#endif
void main() {
  vec4 w = uModel * vec4(aPos, 1.0);
  vWorldPos = w.xyz;
  vNormal = uNormalMat * aNormal;
  vUv = aUv * uTexST.xy + uTexST.zw;
  gl_Position = uViewProj * w;
#ifdef CHEAP_LIGHT
  // The soft terms change slowly across a face: lit here, for the front side.
  vec3 n = normalize(vNormal);
  float ndl = dot(n, uSunDir);
  vAmb = mix(uAmbGround, uAmbSky, n.y * 0.5 + 0.5);
  float rim = 1.0 - max(dot(n, normalize(uCamPos - w.xyz)), 0.0);
  vLight = vec3(clamp((ndl + 0.15) / 1.15, 0.0, 1.0), rim * rim * rim * uRim, ndl);
#ifdef SHADOWED
#ifdef TWO_SIDED
  vShadow = (uShadowMat * w).xyz;
  vShadowNudge = mat3(uShadowMat) * (n * uShadowParams.z * 1.5);
#else
  vShadow = (uShadowMat * vec4(w.xyz + n * uShadowParams.z * 1.5, 1.0)).xyz;
#endif
#endif
#endif
}
)";

// The factor is the share of its own colour a pixel keeps: with fog from 10 to 30, distance 15
// gives (30 - 15) / 20 = 0.75. The cheap path multiplies by the ready-made uFog.w and never reads
// the on flag, so FOG must be defined when fog is wanted. Only the full path guards against start
// equal to end.
const char* const ShaderSources::fragmentCommon = R"(
uniform vec3 uCamPos;
uniform vec4 uFog;        // start, end, on (1/0), 1 / (end - start)
uniform vec3 uFogColor;
vec3 applyFog(vec3 c, vec3 worldPos) {
#ifdef CHEAP_LIGHT
#ifdef FOG
  return mix(uFogColor, c, clamp((uFog.y - length(worldPos - uCamPos)) * uFog.w, 0.0, 1.0));
#else
  return c;
#endif
#endif
  if (uFog.z < 0.5) return c;
  float d = length(worldPos - uCamPos);
  float f = clamp((uFog.y - d) / max(uFog.y - uFog.x, 1e-3), 0.0, 1.0);
  return mix(uFogColor, c, f);
}
)";

// Diffuse light reaches slightly past the terminator: a dot product of 0 still gives 0.15 / 1.15,
// about 0.13, and -0.15 gives 0. Points outside the shadow map's box count as lit. Strength scales
// the shadow: half the taps lit at strength 0.6 leaves 0.7 of the sun. Emission is added after the
// base colour is multiplied in, so the texture does not tint it.
const char* const ShaderSources::standardFragment = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform vec3 uSunDir;      // towards the sun
uniform vec3 uSunColor;    // colour x intensity, 0 without a sun
uniform vec3 uAmbSky;
uniform vec3 uAmbGround;
uniform float uGloss;
uniform float uRim;
uniform vec3 uEmission;
uniform float uCutoff;     // < 0: no alpha test
uniform float uPremul;
uniform highp sampler2DShadow uShadowMap;
uniform mat4 uShadowMat;
uniform vec3 uShadowParams;  // on (1/0), strength, texel size in world units
uniform float uReceiveShadow;
#ifdef CHEAP_LIGHT
in vec3 vAmb;
in vec3 vLight;
#endif
layout(location = 0) out vec4 fragColor;

#ifdef CHEAP_LIGHT
#ifdef SHADOWED
in vec3 vShadow;
#ifdef TWO_SIDED
in vec3 vShadowNudge;
#endif
uniform float uShadowMapTexel;  // 1 / the map's side
float sunVisibility() {
  vec3 c = vShadow;
#ifdef TWO_SIDED
  c += gl_FrontFacing ? vShadowNudge : -vShadowNudge;
#endif
  if (c.x <= 0.0 || c.x >= 1.0 || c.y <= 0.0 || c.y >= 1.0 || c.z >= 1.0) return 1.0;
  // Two filtered taps a texel apart across the coarser map.
  float sum = texture(uShadowMap, vec3(c.xy - 0.5 * uShadowMapTexel, c.z));
  sum += texture(uShadowMap, vec3(c.xy + 0.5 * uShadowMapTexel, c.z));
  return mix(1.0, sum * 0.5, uShadowParams.y);
}
#endif
#else
float sunVisibility(vec3 n) {
  if (uShadowParams.x < 0.5 || uReceiveShadow < 0.5) return 1.0;
  vec3 p = vWorldPos + n * uShadowParams.z * 1.5;
  vec4 s = uShadowMat * vec4(p, 1.0);
  vec3 c = s.xyz / s.w;
  if (c.x <= 0.0 || c.x >= 1.0 || c.y <= 0.0 || c.y >= 1.0 || c.z >= 1.0) return 1.0;
  // Four filtered taps on a rotated grid: soft edges for little work.
  vec2 texel = 1.0 / vec2(textureSize(uShadowMap, 0));
  float sum = texture(uShadowMap, vec3(c.xy + vec2(-0.6, -1.6) * texel, c.z));
  sum += texture(uShadowMap, vec3(c.xy + vec2(1.6, -0.6) * texel, c.z));
  sum += texture(uShadowMap, vec3(c.xy + vec2(0.6, 1.6) * texel, c.z));
  sum += texture(uShadowMap, vec3(c.xy + vec2(-1.6, 0.6) * texel, c.z));
  sum *= 0.25;
  return mix(1.0, sum, uShadowParams.y);
}
#endif

void main() {
#ifdef UNTEXTURED
  vec4 base = uColor;
#else
  vec4 base = uColor * texture(uTex, vUv);
#endif
#if !defined(CHEAP_LIGHT) || defined(CUTOUT)
  if (uCutoff >= 0.0 && base.a < uCutoff) discard;
#endif
  vec3 n = normalize(vNormal);
#if !defined(CHEAP_LIGHT) || defined(TWO_SIDED)
  if (!gl_FrontFacing) n = -n;
#endif
#ifdef CHEAP_LIGHT
  // Software GL runs both sides of every branch, so what a draw does not
  // need is left out of its variant (RenderGl.h, CheapVariant) instead.
  vec3 amb = vAmb;
  float ndl = vLight.z, diff = vLight.x, rim = vLight.y;
#if defined(TWO_SIDED) || defined(GLOSSY)
  vec3 v = normalize(uCamPos - vWorldPos);
#endif
#ifdef TWO_SIDED
  if (!gl_FrontFacing) {
    // The far side of a two-sided face: what the vertices lit was the front.
    ndl = dot(n, uSunDir);
    diff = clamp((ndl + 0.15) / 1.15, 0.0, 1.0);
    amb = mix(uAmbGround, uAmbSky, n.y * 0.5 + 0.5);
    rim = pow(1.0 - max(dot(n, v), 0.0), 3.0) * uRim;
  }
#endif
  float vis = 1.0;
#ifdef SHADOWED
  if (ndl > 0.0) vis = sunVisibility();
  diff *= vis;
#endif
  float shine = 0.0;
#ifdef GLOSSY
  vec3 h = normalize(uSunDir + v);
  shine = pow(max(dot(n, h), 0.0), mix(6.0, 80.0, uGloss)) * uGloss * 0.5 * vis;
#endif
#else
  vec3 v = normalize(uCamPos - vWorldPos);
  float ndl = dot(n, uSunDir);
  float vis = ndl > 0.0 ? sunVisibility(n) : 1.0;
  // Slightly wrapped diffuse keeps the terminator soft, as toys under a softbox.
  float diff = clamp((ndl + 0.15) / 1.15, 0.0, 1.0) * vis;
  vec3 amb = mix(uAmbGround, uAmbSky, n.y * 0.5 + 0.5);
  vec3 h = normalize(uSunDir + v);
  float shine = pow(max(dot(n, h), 0.0), mix(6.0, 80.0, uGloss)) * uGloss * 0.5 * vis;
  float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0) * uRim;
#endif
  vec3 c = base.rgb * (amb + uSunColor * diff) + uSunColor * shine + vec3(rim) + uEmission;
  c = applyFog(c, vWorldPos);
  float a = base.a;
  if (uPremul > 0.5) c *= a;
  fragColor = vec4(c, a);
}
)";

// Takes the outputs of standardVertex. Fog is mixed in before the multiplication by alpha, so a
// faint pixel's fog fades with it instead of adding at full strength.
const char* const ShaderSources::unlitFragment = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform float uCutoff;
uniform float uPremul;
layout(location = 0) out vec4 fragColor;
void main() {
  vec4 base = uColor * texture(uTex, vUv);
  if (uCutoff >= 0.0 && base.a < uCutoff) discard;
  vec3 c = applyFog(base.rgb, vWorldPos);
  if (uPremul > 0.5) c *= base.a;
  fragColor = vec4(c, base.a);
}
)";

// Positions arrive in world space, so there is no model matrix. Location 1 is the texture
// coordinate and 2 the colour, unlike the mesh layout, so the two need different vertex arrays.
const char* const ShaderSources::spriteVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec3 vWorldPos;
out vec2 vUv;
out vec4 vColor;
void main() {
  vWorldPos = aPos;
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// The cutoff is compared with the product of all three alphas: 0.5 x 0.5 x 1 gives 0.25, so a
// fading vertex colour can drop a pixel that its texture alone would keep.
const char* const ShaderSources::spriteFragment = R"(
in vec3 vWorldPos;
in vec2 vUv;
in vec4 vColor;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform float uCutoff;
uniform float uPremul;
layout(location = 0) out vec4 fragColor;
void main() {
  vec4 base = uColor * vColor * texture(uTex, vUv);
  if (uCutoff >= 0.0 && base.a < uCutoff) discard;
  vec3 c = applyFog(base.rgb, vWorldPos);
  if (uPremul > 0.5) c *= base.a;
  fragColor = vec4(c, base.a);
}
)";

// Positions stay at location 0 as in standardVertex. Each copy brings one combined matrix, the 16
// floats of kShadowInstance.
const char* const ShaderSources::shadowVertex = R"(
layout(location = 0) in vec3 aPos;
#ifdef INSTANCED
layout(location = 3) in mat4 aMvp;
#define uMvp aMvp
#else
uniform mat4 uMvp;
#endif
void main() { gl_Position = uMvp * vec4(aPos, 1.0); }
)";

// Depth is written without any colour output. Nothing here tests alpha, so holes in a texture
// leave no gap in the depth.
const char* const ShaderSources::shadowFragment = R"(
void main() {}
)";

// Goes into both sky stages, which share vRay under it. It leaves the stars out whatever
// uStarDensity holds, so it matches the full sky only at density 0.
const char* const ShaderSources::plainSky = "#define PLAIN_SKY 1\n";

// Needs no vertex buffer: vertex ids 0, 1 and 2 give (-1,-1), (3,-1) and (-1,3). Depth lands on
// the far plane, so a strict less-than test against a buffer cleared to 1 would reject it. vRay
// must stay undivided by w to interpolate correctly; normalising it per pixel removes the scale.
const char* const ShaderSources::skyVertex = R"(
out vec2 vNdc;
#ifdef PLAIN_SKY
uniform mat4 uInvViewProj;
uniform vec3 uCamPos;
out vec3 vRay;
#endif
void main() {
  // One triangle covering the viewport.
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
#ifdef PLAIN_SKY
  // The far point's direction from the eye, times its w: linear on the screen.
  vec4 w = uInvViewProj * vec4(p, 1.0, 1.0);
  vRay = w.xyz - uCamPos * w.w;
#endif
}
)";

const char* const ShaderSources::skyFragment = R"(
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform float uOrtho;
uniform float uStarDensity;
layout(location = 0) out vec4 fragColor;

float hash(vec3 p) {
  p = fract(p * 0.3183099 + vec3(0.71, 0.113, 0.419));
  p *= 17.0;
  return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}

#ifdef PLAIN_SKY
in vec3 vRay;
void main() {
  float h = uOrtho > 0.5 ? vNdc.y * 0.5 + 0.5 : normalize(vRay).y;
  float t = uOrtho > 0.5 ? h : smoothstep(-0.15, 0.75, h);
  fragColor = vec4(mix(uHorizon, uTop, t), 1.0);
}
#else
void main() {
  vec4 w = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(w.xyz / w.w - uCamPos);
  // Height in the sky: by direction, or by screen height for flat cameras.
  float h = uOrtho > 0.5 ? vNdc.y * 0.5 + 0.5 : dir.y;
  float t = uOrtho > 0.5 ? h : smoothstep(-0.15, 0.75, h);
  vec3 c = mix(uHorizon, uTop, t);
  if (uStarDensity > 0.0) {
    vec3 p = dir * 40.0;
    vec3 cell = floor(p);
    float pick = hash(cell);
    if (pick < uStarDensity) {
      vec3 centre = cell + 0.2 + 0.6 * vec3(hash(cell + 1.7), hash(cell + 3.1), hash(cell + 5.3));
      float d = length(p - centre);
      float b = smoothstep(0.16, 0.0, d) * (0.5 + 0.5 * hash(cell + 7.9));
      c = mix(c, vec3(1.0, 0.98, 0.92), b);
    }
  }
  fragColor = vec4(c, 1.0);
}
#endif
)";
