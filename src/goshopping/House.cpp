#include "goshopping/House.h"

#include "core/Utils.h"
#include "goshopping/ExplodeChildren.h"
#include "goshopping/WalkMan.h"
#include "platform/base/Log.h"
#include "platform/kits/FractureGroup.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(House) { t.field("life", &House::life); }

void House::start() { init(); }

void House::init() {
  if (_initialized) return;
  _initialized = true;
  SceneObject* main = gameObject()->findChild("main");
  _main = main;
  if (!main) {
    Log::error("House: \"" + gameObject()->name + "\" has no child \"main\"");
    return;
  }
  std::vector<Ref<ExplodeChildren>> groups;
  for (ExplodeChildren* e : main->getComponentsInChildren<ExplodeChildren>()) groups.emplace_back(e);
  for (auto& g : groups)
    if (ExplodeChildren* e = g.get()) {
      Log::info("name:" + e->gameObject()->name);
      e->explodeChildren();
    }
  if (FractureGroup* f = main->getComponent<FractureGroup>()) {
    f->init();
    f->onCaveIn.add([] { Utils::shakeAndVibrate(1.5f); });
  }
  std::vector<SceneObject*> parts(main->children().begin(), main->children().end());
  for (SceneObject* c : parts) {
    c->tag = "walkman";
    WalkMan* w = Utils::makesureAddComponent<WalkMan>(c);
    w->life = life;
    w->init();
    ++_garbageCount;
  }
}
