/*
 * Prepares a house for being shot apart and then watches how much of it has come loose. Set-up
 * runs once and stores _main, which both toughen() and the per-frame check depend on. That check
 * compares the freed fragments with collapseShare and sets off the crash a single time.
 */
#include "goshopping/House.h"

#include <algorithm>

#include "core/Utils.h"
#include "platform/base/Random.h"
#include "goshopping/ExplodeChildren.h"
#include "goshopping/WalkMan.h"
#include "platform/base/Log.h"
#include "platform/kits/FractureGroup.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(House) { t.field("life", &House::life); }

void House::start() { init(); }

// Takes effect after init(), since _main is empty before that. The factor multiplies the current
// life, so calls compound: 100 toughened twice by 1.5 becomes 225.
void House::toughen(float lifeFactor, float collapseShare) {
  SceneObject* main = _main.get();
  if (!main) return;
  for (SceneObject* c : main->children())
    if (WalkMan* w = c->getComponent<WalkMan>()) w->life *= lifeFactor;
  if (FractureGroup* f = main->getComponent<FractureGroup>())
    if (f->collapseShare > 0) f->collapseShare = std::max(f->collapseShare, collapseShare);
}

void House::update() {
  if (m_cavedIn) return;
  SceneObject* main = _main.get();
  FractureGroup* f = main ? main->getComponent<FractureGroup>() : nullptr;
  // A share of 0 or less turns caving in off, and an empty fragment list would otherwise pass as 0
  // >= 0. With 10 fragments and a share of 0.5, the fifth freed one triggers it.
  if (!f || f->collapseShare <= 0 || f->fragments.empty()) return;
  if (static_cast<float>(f->activatedCount()) >= f->collapseShare * static_cast<float>(f->fragments.size())) onCavedIn();
}

void House::onCavedIn() {
  m_cavedIn = true;
  Utils::playAudioInPosition("audio/house_crash_" + std::to_string(Random::range(0, 4)), transform().position());
}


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
  // Copied after the flattening, so parts released from groups become pieces too, and the loop
  // doesn't walk the live child list.
  std::vector<SceneObject*> parts(main->children().begin(), main->children().end());
  for (SceneObject* c : parts) {
    c->tag = "walkman";
    WalkMan* w = Utils::makesureAddComponent<WalkMan>(c);
    w->life = life;
    w->init();
    ++_garbageCount;
  }
}
