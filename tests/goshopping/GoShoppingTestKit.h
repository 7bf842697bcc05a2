#pragma once
// Shared set-up for the garbage truck tests: a clean engine on the game's
// real content, an empty in-memory store, the sound log and both registries
// emptied, so tests run in any order in one process.
#include <gtest/gtest.h>

#include <string>

#include "../SceneFixture.h"
#include "TapKit.h"
#include "core/DemoMode.h"
#include "core/GlobalData.h"
#include "goshopping/GoShoppingMain.h"
#include "goshopping/Projectile.h"
#include "goshopping/ShoppingBus.h"
#include "goshopping/WalkMan.h"
#include "goshopping/YellowWorker.h"
#include "platform/audio/Audio.h"
#include "platform/kits/FractureGroup.h"
#include "platform/kits/FracturePiece.h"
#include "platform/physics/Collision.h"
#include "platform/prefs/Prefs.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Text.h"

class GoShoppingFixture : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    Time::setTimeScale(1);
    Resources::setRoot(QUARTET_DEFAULT_ASSETS);
    Prefs::close();
    Audio::useRecording();
    Audio::clearLog();
    Screen::setSize(540, 960);
    DemoMode::setEnabled(false);
    GlobalData::setScope("goshopping");  // levels and upgrades are stored before the scene runs
    resetStatics();
  }
  void TearDown() override {
    SceneFixture::TearDown();
    Time::setTimeScale(1);
    DemoMode::setEnabled(false);
    Prefs::close();
    resetStatics();
  }
  static void resetStatics() {
    YellowWorker::s_workers.clear();
    WalkMan::resetRegistry();
    WalkMan::_lastTime = 0;
    FractureGroup::onDemolition().clear();
  }
  static void seconds(float s) { frames(static_cast<int>(s * 60.0f + 0.5f)); }

  // The game's scene, run until the ready screen of the stored level.
  static GoShoppingMain* loadToReady() {
    if (!Engine::instance().loadScene("goshopping")) return nullptr;
    GoShoppingMain* m = controller();
    for (int i = 0; i < 60 * 20 && m && m->_mode != GoShoppingMain::MODE_READY; ++i) frames(1);
    return m;
  }
  // Runs the loaded scene on until its ready screen.
  static void runToReady(GoShoppingMain* m) {
    for (int i = 0; i < 60 * 20 && m->_mode != GoShoppingMain::MODE_READY; ++i) frames(1);
  }
  static GoShoppingMain* controller() {
    SceneObject* c = SceneObject::find("Canvas");
    return c ? c->getComponent<GoShoppingMain>() : nullptr;
  }
  // Moves `n` pieces of the level straight into the truck's stack.
  static void stackPieces(ShoppingBus& bus, int n) {
    int moved = 0;
    for (auto& r : WalkMan::s_walkmans) {
      WalkMan* w = r.get();
      if (!w || w->state != WalkMan::STATE_FREE || moved >= n) continue;
      w->setState(WalkMan::STATE_STACKED);
      w->gameObject()->setParent(bus._garbageParent.get(), false);
      ++moved;
    }
  }
  // A worker of the real template, registered, launched from nowhere.
  static YellowWorker* spawnWorker(ShoppingBus* bus, const glm::vec3& at) {
    SceneObject* o = SceneObject::instantiate("goshopping/prefabs/worker", at, glm::quat(1, 0, 0, 0));
    YellowWorker* w = o ? o->getComponent<YellowWorker>() : nullptr;
    if (!w) return nullptr;
    w->shoppingBus = bus;
    w->init();
    return w;
  }
  // A worker of the real template carrying `n` pieces of the street (all it
  // can carry when `n` is -1), standing at `at`.
  static YellowWorker* loadedWorker(ShoppingBus& bus, const glm::vec3& at, int n = -1) {
    YellowWorker* w = spawnWorker(&bus, at);
    if (n < 0) n = w->maxCount;
    for (auto& r : WalkMan::s_walkmans)
      if (r && r->state == WalkMan::STATE_FREE && w->getGarbageCount() < n) {
        r->_rigid->activate();
        Collision touch;
        touch.gameObject = r->gameObject();
        w->_mode = YellowWorker::MODE_WORKING;
        w->onCollisionStay(touch);
      }
    return w;
  }
  // The first press on the street starts play; the truck is then kept from
  // firing so the test decides what happens.
  static void startPlay(GoShoppingMain& m) {
    Input::queueDown({270, 500});
    frames(1);
    if (ShoppingBus* b = m._bus.get()) b->setInteractionEnabled(false);
    Input::queueUp({270, 500});
    frames(1);
  }
  static int32_t stored(const char* key) { return GlobalData::intByKey(key, 0); }
};
