/*
 * Registers the two content fields of the graphic base and hit-tests against the object's whole
 * rectangle, transparent texels included.
 */
#include "platform/ui/Graphic.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/RectLayout.h"

REGISTER_COMPONENT(Graphic) {
  t.field("color", &Graphic::color);
  t.field("raycastTarget", &Graphic::raycastTarget);
}

bool Graphic::hitTest(const glm::vec2& screen, const Camera* cam) const {
  return RectLayout::containsScreenPoint(gameObject(), screen, cam);
}
