/*
 * Measures an object through its renderers and passes rendering modes on to materials, with null
 * targets and materials handled first.
 */
#include "core/Utils.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/scene/SceneObject.h"

Bounds Utils::GetBounds(SceneObject* target, bool include_children) {
  if (!target) return Bounds();
  const std::vector<Renderer*> renderers = target->getComponentsInChildren<Renderer>(false);
  if (!include_children) return renderers.empty() ? Bounds(target->transform().position(), glm::vec3(0.0f))
                                                  : renderers.front()->bounds();
  // The box starts as a point at the target's position, so the result contains that position too:
  // a renderer spanning x 4 to 6 under a target at 0 gives 0 to 6.
  Bounds box(target->transform().position(), glm::vec3(0.0f));
  for (const Renderer* r : renderers) box.encapsulate(r->bounds());
  return box;
}

void Utils::SetMaterialRenderingMode(Material* material, RenderingMode renderingMode) {
  if (!material) return;
  // The table of modes lives with the material, which content files use too.
  material->setRenderingMode(static_cast<int>(renderingMode));
}
