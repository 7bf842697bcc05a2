/*
 * Gathers a run's state into one Json object from the engine, the clock, the language and the
 * stored values, and lets the scene's controller add its own fields.
 */
#include "core/RunReport.h"

#include <variant>

#include "core/Lang.h"
#include "core/MainController.h"
#include "platform/base/Time.h"
#include "platform/prefs/Prefs.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

const MainController* RunReport::findController() {
  for (SceneObject* r : Engine::instance().roots()) {
    if (r->name != "Canvas") continue;
    // The Canvas itself comes before its children, and its first match ends the search.
    if (auto* c = r->getComponent<MainController>()) return c;
    for (SceneObject* ch : r->children())
      if (auto* c = ch->getComponent<MainController>()) return c;
  }
  return nullptr;
}

Json RunReport::build(int frames) {
  Json j;
  j["scene"] = Engine::instance().sceneName();
  j["frames"] = frames;
  j["game_time"] = Time::time();
  j["language"] = Lang::language();
  if (const MainController* c = findController()) {
    Json cj;
    cj["type"] = c->typeName();
    c->report(cj);
    j["controller"] = cj;
  } else {
    j["controller"] = nullptr;
  }
  Json prefs = Json::object();
  // visit hands over the value in its held type, so it isn't turned into text first.
  for (auto& kv : Prefs::all()) std::visit([&](auto&& x) { prefs[kv.first] = x; }, kv.second);
  j["prefs"] = prefs;
  return j;
}
