#include "app/DemoMain.h"

#include <vector>

#include "core/Utils.h"
#include "platform/input/Input.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(DemoMain) { t.base<MainController>(); }

void DemoMain::start() {
  // Expand every creator of the scene once it is built. The walk is the
  // shared one: a creator can go with another creator's object mid-walk.
  std::vector<Ref<SceneObject>> roots;
  for (SceneObject* r : Engine::instance().roots()) roots.emplace_back(r);
  for (const Ref<SceneObject>& r : roots)
    if (SceneObject* o = r.get()) Utils::createAllCreators(o);
}

void DemoMain::update() {
  glm::vec2 p(Input::mousePosition());
  if (Input::getMouseButtonDown(0)) ++presses;
  if (Input::getMouseButtonUp(0)) ++releases;
  if (Input::getMouseButton(0)) pathLength += glm::distance(p, lastPoint);
  // Updated with the button up too, so earlier movement between strokes is not added.
  lastPoint = p;
}

void DemoMain::report(Json& out) const {
  out["presses"] = presses;
  out["releases"] = releases;
  out["path_length"] = pathLength;
  out["last_point"] = {lastPoint.x, lastPoint.y};
}
