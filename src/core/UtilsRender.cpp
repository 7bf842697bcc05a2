#include "core/Utils.h"
#include "platform/render/Material.h"

void Utils::SetMaterialRenderingMode(Material* material, RenderingMode renderingMode) {
  if (!material) return;
  // The table of modes lives with the material, which content files use too.
  material->setRenderingMode(static_cast<int>(renderingMode));
}
