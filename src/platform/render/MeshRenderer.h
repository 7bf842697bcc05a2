#pragma once
#include <cstdint>
#include <memory>

#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"

// Draws a mesh ("cube", "sphere", ... or a mesh file) with its material.
class MeshRenderer : public Renderer {
 public:
  std::shared_ptr<Mesh> mesh;
  // Scenery that stays put ("static" in content): the renderer may merge it
  // with others of its material into one mesh. Moving, hiding or changing
  // it is still drawn right; it only costs a rebuild.
  bool isStatic = false;
  // The build of the static batches that drew this renderer (internal).
  mutable uint64_t batchStamp = 0;

  Kind kind() const override { return Kind::Mesh; }
  Bounds bounds() const override;

  // A new object named `name` drawing a built-in shape with a plain white
  // material, or null for an unknown shape.
  static SceneObject* createPrimitive(const std::string& shape, SceneObject* parent = nullptr,
                                      const std::string& name = "");
};
