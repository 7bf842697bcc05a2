#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "platform/base/Color.h"
#include "platform/render/RuntimeAssetCodec.h"
#include "platform/render/Texture.h"
#include "platform/scene/Resources.h"

// How a surface is drawn: a shader ("standard" lit, "unlit", "particles"),
// the main colour and texture, named number and colour properties, shader
// keywords and the drawing queue. Loaded from assets/materials/<name>.json
// and shared by every renderer that names it; MeshRenderer::material() gives
// an object its own copy.
//
// Draw state comes from the properties, as the standard shader reads them:
// "_SrcBlend" / "_DstBlend" (blend factors: 0 zero, 1 one, 2 dst colour,
// 3 src colour, 4 one minus dst colour, 5 src alpha, 6 one minus src colour,
// 7 dst alpha, 8 one minus dst alpha, 10 one minus src alpha), "_ZWrite",
// "_Cull" (0 off, 1 front, 2 back), "_Cutoff" with the keyword
// "_ALPHATEST_ON", "_ALPHAPREMULTIPLY_ON" (colour times alpha before
// blending), "_Glossiness" (0 ... 1 highlight), "_Rim" (bright rim, glossy
// toys), "_EmissionColor" with "_EMISSION".
class Material : public Asset {
 public:
  static constexpr int kGeometryQueue = 2000;
  static constexpr int kAlphaTestQueue = 2450;
  static constexpr int kTransparentQueue = 3000;

  Material();
  // A copy with every property ("<path> (Instance)").
  Material(const Material& o);
  Material& operator=(const Material&) = delete;

  std::string shader = "standard";
  Color color{1.0f, 1.0f, 1.0f, 1.0f};  // "_Color"
  std::shared_ptr<Texture> mainTexture;  // "_MainTex"; white when empty
  glm::vec2 mainTextureScale{1.0f, 1.0f};
  glm::vec2 mainTextureOffset{0.0f, 0.0f};

  // The drawing queue; -1 means the shader's own (2000, or 3000 for "particles").
  int renderQueue() const;
  int rawRenderQueue() const { return m_queue; }
  void setRenderQueue(int q) { m_queue = q; }

  // Numbers (ints are stored as numbers too). Unknown names read 0.
  float getFloat(const std::string& name) const;
  void setFloat(const std::string& name, float v);
  int getInt(const std::string& name) const;
  void setInt(const std::string& name, int v) { setFloat(name, static_cast<float>(v)); }
  Color getColor(const std::string& name) const;
  void setColor(const std::string& name, const Color& c);
  bool hasProperty(const std::string& name) const;

  void enableKeyword(const std::string& k) { m_keywords.insert(k); }
  void disableKeyword(const std::string& k) { m_keywords.erase(k); }
  bool isKeywordEnabled(const std::string& k) const { return m_keywords.count(k) > 0; }
  const std::set<std::string>& keywords() const { return m_keywords; }

  // 0 opaque, 1 cutout, 2 fade, 3 transparent: blend factors, depth writes,
  // keywords and queue as the standard shader's modes set them. False (and
  // nothing changed) for any other value.
  bool setRenderingMode(int mode);

  // Draw state derived from the properties.
  bool blends() const { return m_blends; }
  bool transparentQueue() const { return renderQueue() > 2500; }

  // {"shader", "color", "texture", "mode", "renderQueue", "keywords",
  //  "floats": {name: n}, "colors": {name: colour}}; null with `err` set.
  static std::shared_ptr<Material> fromJson(const nlohmann::json& j, std::string& err,
                                            const std::string& name = "(inline)");
  static std::shared_ptr<Material> loadResource(const std::string& resPath);
  // Plain lit white, for renderers without a material.
  static std::shared_ptr<Material> defaultMaterial();
  static std::shared_ptr<Material> defaultParticleMaterial();

  // True for materials read from a file (copies and materials made in code
  // are not), so object copies know how to refer to them.
  bool loadedFromPath = false;

 private:
  int m_queue = -1;
  std::map<std::string, float> m_floats;
  std::map<std::string, Color> m_colors;
  std::set<std::string> m_keywords;
  // Asked of every renderer in every pass: kept by setFloat, not looked up.
  bool m_blends = false;
};

template <>
struct FieldCodec<std::shared_ptr<Material>> : RuntimeAssetCodec<Material> {};
