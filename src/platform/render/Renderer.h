#pragma once
#include <memory>
#include <vector>

#include "platform/render/Bounds.h"
#include "platform/render/Material.h"
#include "platform/scene/Component.h"

// Base of everything that draws (meshes, lines, trails, particles). Enabled
// renderers on active objects are listed for the render system.
class Renderer : public Component {
 public:
  enum class Kind { Mesh, Line, Trail, Particles };

  // The material shared with other renderers ("material" in content).
  std::shared_ptr<Material> sharedMaterial;
  bool castShadows = true;
  bool receiveShadows = true;
  // Among transparent renderers at the same queue, higher draws later.
  int sortingOrder = 0;

  // This renderer's own copy of its material, made on first use and then set
  // as its shared material; changing it leaves the shared one alone. A new
  // shared material set later gets its own copy on the next call.
  Material* material();
  // The material to draw with (the default one when none is set).
  const Material& drawMaterial() const;

  virtual Kind kind() const = 0;
  // World-space box of what is drawn.
  virtual Bounds bounds() const = 0;

  ~Renderer() override;
  void onEnable() override;
  void onDisable() override;

  static const std::vector<Renderer*>& all();

 protected:
  virtual const std::shared_ptr<Material>& fallbackMaterial() const;

 private:
  void unlist();
  std::shared_ptr<Material> m_instance;
  int m_listIndex = -1;
};
