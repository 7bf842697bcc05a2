/*
 * Keeps a pool of arrow objects and lays it out again each frame in lateUpdate. Fires that are
 * burning, active and outside the play area take arrows from the front of the pool, and the rest
 * are hidden. The layout and inPlayArea share one rectangle, computed in screen pixels from insets
 * in canvas units.
 */
#include "nogravityrace/FireArrows.h"

#include <algorithm>
#include <cmath>

#include "core/Utils.h"
#include "nogravityrace/FireElement.h"
#include "nogravityrace/NoGravityRaceMain.h"
#include "platform/base/Log.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(FireArrows) {
  t.field("main", &FireArrows::main);
  t.field("arrowTemplate", &FireArrows::arrowTemplate);
  t.field("topInset", &FireArrows::topInset);
  t.field("bottomInset", &FireArrows::bottomInset);
  t.field("sideInset", &FireArrows::sideInset);
}

namespace {

// The play area in screen pixels: min x, min y, max x, max y.
glm::vec4 playArea(const FireArrows& a) {
  const float s = Utils::getCanvasScale();
  return {a.sideInset * s, a.bottomInset * s, static_cast<float>(Screen::width()) - a.sideInset * s,
          static_cast<float>(Screen::height()) - a.topInset * s};
}

}  // namespace

void FireArrows::start() {
  if (!main) main = Utils::getMainScript<NoGravityRaceMain>();
}

int FireArrows::shownCount() const {
  int n = 0;
  for (const auto& a : _arrows)
    if (a && a->activeSelf()) ++n;
  return n;
}

bool FireArrows::inPlayArea(const glm::vec3& world) const {
  const Camera* cam = Camera::main();
  if (!cam) return false;
  glm::vec3 p = cam->worldToScreenPoint(world);
  glm::vec4 area = playArea(*this);
  return p.z > 0 && p.x >= area.x && p.y >= area.y && p.x <= area.z && p.y <= area.w;
}

SceneObject* FireArrows::arrow(size_t i) {
  while (_arrows.size() <= i) {
    SceneObject* a = SceneObject::instantiate(arrowTemplate, gameObject());
    if (!a) {
      // A failed build is tried again on later calls, so the flag keeps the log to one message.
      if (!m_warned) Log::error("FireArrows: the arrow template \"" + arrowTemplate + "\" could not be built");
      m_warned = true;
      return nullptr;
    }
    _arrows.emplace_back(a);
  }
  return _arrows[i].get();
}

void FireArrows::lateUpdate() {
  NoGravityRaceMain* m = main.get();
  const Camera* cam = Camera::main();
  size_t used = 0;
  const bool showing = m && cam && (m->_mode == NoGravityRaceMain::MODE_START || m->_mode == NoGravityRaceMain::MODE_PLAYING);
  if (showing) {
    const glm::vec4 area = playArea(*this);
    const glm::vec2 middle((area.x + area.z) / 2, (area.y + area.w) / 2);
    for (const auto& ref : m->_fireElements) {
      const FireElement* f = ref.get();
      if (!f || !f->isBurning() || !f->gameObject()->activeInHierarchy()) continue;
      glm::vec3 p = cam->worldToScreenPoint(f->transform().position());
      glm::vec2 at(p.x, p.y);
      if (p.z <= 0) at = middle + (middle - at);  // behind the camera: the projection is mirrored
      // A fire behind the camera never counts as visible, even if its mirrored point falls inside
      // the area.
      if (p.z > 0 && at.x >= area.x && at.y >= area.y && at.x <= area.z && at.y <= area.w) continue;
      // Where the line from the middle of the play area to the fire leaves it.
      glm::vec2 d = at - middle;
      // With no direction the arrow would sit in the middle; up is used instead.
      if (glm::dot(d, d) < 1e-6f) d = {0, 1};
      const float tx = d.x != 0 ? ((d.x > 0 ? area.z : area.x) - middle.x) / d.x : 1e9f;
      const float ty = d.y != 0 ? ((d.y > 0 ? area.w : area.y) - middle.y) / d.y : 1e9f;
      // The nearer border wins. With the middle at (500, 900), borders at x 1000 and y 1700 and d
      // = (1000, 400), tx is 0.5 and ty is 2, so the arrow sits at (1000, 1100).
      const glm::vec2 edge = middle + d * std::min(tx, ty);
      SceneObject* a = arrow(used);
      // Stops without counting this fire; the loop at the end still hides the unused arrows.
      if (!a) break;
      ++used;
      a->setActive(true);
      const glm::vec2 local = Utils::ScreenPtToRectPoint(edge, &transform());
      a->transform().setLocalPosition({local.x, local.y, 0});
      // The sprite points up; turn it towards the fire.
      const float deg = glm::degrees(std::atan2(d.y, d.x)) - 90.0f;
      // A fire straight to the right gives 0 - 90 = -90 degrees, a clockwise quarter turn.
      a->transform().setLocalEulerAngles({0, 0, deg});
      // The opposite turn cancels the arrow's, so the flame stays upright.
      if (SceneObject* flame = a->findChild("flame")) flame->transform().setLocalEulerAngles({0, 0, -deg});
    }
  }
  // When nothing is to be shown, used is still 0 and the whole pool is hidden.
  for (size_t i = used; i < _arrows.size(); ++i)
    if (SceneObject* a = _arrows[i].get()) a->setActive(false);
}
