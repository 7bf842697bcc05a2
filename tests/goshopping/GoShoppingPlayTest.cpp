// What a real player meets on a street: taps, spam, the pause, restarts at
// every phase, replays, long streets and the result screens.
#include <cmath>
#include <functional>

#include "GoShoppingTestKit.h"
#include "core/Lang.h"
#include "goshopping/House.h"
#include "platform/kits/FracturePiece.h"
#include "platform/render/Bounds.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/kits/SplinePathFollower.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Font.h"
#include "platform/ui/RectLayout.h"
#include "ui/SetButtons.h"

namespace {

using M = GoShoppingMain;

// Builds on the shared fixture with made-up contacts and a restart through the settings panel, for
// situations that would be slow or uncertain to reach by playing.
class GoShoppingPlayTest : public GoShoppingFixture {
 protected:
  // Fills in just the object that was touched and leaves the contact list empty, so a test can
  // call onCollisionEnter at a chosen moment without waiting for physics.
  static Collision touching(SceneObject* o) {
    Collision c;
    c.gameObject = o;
    return c;
  }
  // Workers meet the truck at its chassis, a child object, so that is what a contact has to name.
  static SceneObject* chassis(ShoppingBus& bus) { return bus.gameObject()->findChild("chassis"); }
  // Expects the panel to be closed, because the gear is a toggle and would otherwise shut it. The
  // 0.3 s let the buttons pop out before the restart is pressed.
  static void restart() {
    tapNamed("Canvas/set_buttons/btn_set", 2);
    seconds(0.3f);
    tapNamed("Canvas/set_buttons/btn_restart", 2);
  }
};

TEST_F(GoShoppingPlayTest, AWorkerBornTouchingTheTruckIsNotSentHome) {
  GoShoppingMain* m = loadToReady();
  ASSERT_NE(m, nullptr);
  startPlay(*m);
  ShoppingBus& bus = *m->_bus;
  // Starts at the projectile, where launched workers appear, so it is already in contact with the
  // truck.
  YellowWorker* w = spawnWorker(&bus, bus.projectile->transform().position());
  w->onCollisionEnter(touching(chassis(bus)));
  frames(1);
  ASSERT_EQ(YellowWorker::workers().size(), 1u) << "removed on the frame it was launched";
  // Later, a flying worker that comes down on the truck is back in the crew.
  seconds(0.6f);  // past the launch grace
  // The mode is set by hand, as the worker may have landed by now; with the grace over, the same
  // contact has to take it out of the registry.
  w->_mode = YellowWorker::MODE_FLYING;
  w->onCollisionEnter(touching(chassis(bus)));
  frames(1);
  EXPECT_TRUE(YellowWorker::workers().empty());
}

TEST_F(GoShoppingPlayTest, APlainTapFiresAtASpeedInRangeAndAStrandedCrewFailsWithTheStuckText) {
  GoShoppingMain* m = loadToReady();
  ASSERT_NE(m, nullptr);
  Projectile& p = *m->_bus->projectile;
  // Read before any press, so this is the speed a tap without aiming fires with. The margin of
  // 1e-3 covers rounding in the vector's length.
  const float speed = glm::length(p.getCurrentVelocity());
  EXPECT_GE(speed, p.minSpeed - 1e-3f);
  EXPECT_LE(speed, p.maxSpeed + 1e-3f);
  Input::queueDown({270, 500});
  frames(2);
  Input::queueUp({270, 500});
  const double tapped = Time::time();
  // Keeps the highest number seen on any frame, so the check does not depend on how many workers
  // are registered at the end.
  size_t most = 0;
  while (m->_mode != M::MODE_FAILED_SCREEN && Time::time() < tapped + 30) {
    frames(1);
    most = std::max(most, YellowWorker::workers().size());
  }
  EXPECT_EQ(most, static_cast<size_t>(m->_bus->maxWorkerAmount)) << "the whole crew is out";
  ASSERT_EQ(m->_mode, M::MODE_FAILED_SCREEN) << "still playing " << Time::time() - tapped << " s after the tap";
  EXPECT_EQ(textOf(m->gameObject(), "failed/image_label/title"), Lang::text(M::TEXT_STUCK));
}

TEST_F(GoShoppingPlayTest, TapSpamLaunchesWorkersAndPressesOnTheUiLaunchNone) {
  GoShoppingMain* m = loadToReady();
  ASSERT_NE(m, nullptr);
  Input::queueDown({270, 500});
  frames(1);
  Input::queueUp({270, 500});
  // Quick taps all the time: a press during the lock does not start it again.
  for (int i = 0; i < 60 * 3; i += 6) {
    // One tap takes six frames, a tenth of a second, which makes 30 taps in 3 s. If each press
    // began the lock anew, the launches would stall and three workers would not be reached.
    Input::queueDown({270, 500});
    frames(3);
    Input::queueUp({270, 500});
    frames(3);
  }
  EXPECT_GE(YellowWorker::workers().size(), 3u);
  // The gear and the sound switch are UI: their presses and releases send nobody.
  tapNamed("Canvas/set_buttons/btn_set", 2);
  // The second press closes the panel again, so the game is not left paused for the rest of the
  // test.
  tapNamed("Canvas/set_buttons/btn_set", 2);
  // Registry and shot counter both start again from zero, so a worker found at the end can only
  // have come from the taps on the switch.
  YellowWorker::removeAllWorkders();
  frames(1);
  m->_bus->_shootCount = 0;
  for (int i = 0; i < 4; ++i) {
    tapNamed("Canvas/set_buttons/btn_shake", 2);
    // A second after each tap gives a wrongly started launch time to show itself.
    seconds(1);
  }
  EXPECT_TRUE(YellowWorker::workers().empty());
}

TEST_F(GoShoppingPlayTest, TheGearPausesPlayUntilItIsPressedAgain) {
  GoShoppingMain* m = loadToReady();
  ASSERT_NE(m, nullptr);
  startPlay(*m);
  // Input on the truck is switched on explicitly, so that when the drag below has no effect the
  // pause is the reason.
  m->_bus->setInteractionEnabled(true);
  SceneObject* gear = SceneObject::find("Canvas/set_buttons/btn_set");
  EXPECT_TRUE(gear->findChild("pause")->activeSelf());
  tapNamed("Canvas/set_buttons/btn_set", 2);
  EXPECT_EQ(Time::timeScale(), 0.0f);
  // Compared for exact equality later: paused frames must add nothing at all, not merely very
  // little.
  const double t = Time::time();
  // Placed in the air at height 3, where a running simulation would move it within the 2 s.
  YellowWorker* w = spawnWorker(m->_bus.get(), glm::vec3(30, 3, 30));
  const glm::vec3 at = w->transform().position();
  seconds(2);
  EXPECT_EQ(Time::time(), t) << "game time stands still";
  EXPECT_EQ(w->transform().position(), at);
  // A drag on the street behind the panel neither aims nor, released, fires.
  const glm::vec3 aim = m->_bus->projectile->_currentVelocity;
  // Clears away the worker used for the pause check; its pointer must not be used from here on.
  YellowWorker::removeAllWorkders();
  frames(1);
  Input::queueDown({270, 600});
  frames(1);
  // Moves well away from the press, so an aim that still followed the pointer would come out
  // different.
  Input::queueMove({300, 800});
  frames(1);
  Input::queueUp({300, 800});
  frames(2);
  EXPECT_EQ(m->_bus->projectile->_currentVelocity, aim);
  EXPECT_EQ(m->_bus->_shootCount, 0);
  tapNamed("Canvas/set_buttons/btn_set", 2);
  EXPECT_EQ(Time::timeScale(), 1.0f);
  seconds(0.5f);
  EXPECT_GT(Time::time(), t);
  // A restart from the open panel plays on at normal speed.
  tapNamed("Canvas/set_buttons/btn_set", 2);
  ASSERT_EQ(Time::timeScale(), 0.0f);
  // These frames run at a time scale of 0, so the panel has to open even though game time stands
  // still.
  seconds(0.3f);
  tapNamed("Canvas/set_buttons/btn_restart", 2);
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(GoShoppingPlayTest, ALoadedWorkerWithNothingLeftWithinReachGoesHome) {
  GoShoppingMain* m = loadToReady();
  ASSERT_NE(m, nullptr);
  startPlay(*m);
  ShoppingBus& bus = *m->_bus;
  // Two pieces on its back; the rest of the street still stands (left > 0).
  YellowWorker* w = loadedWorker(bus, bus.transform().position() + glm::vec3(12, 0.2f, 0), 2);
  ASSERT_EQ(w->getGarbageCount(), 2);
  // With no piece left on the street the worker would have another reason to go home, which is not
  // the case meant here.
  ASSERT_GT(WalkMan::s_count, 0);
  // Whatever falls loose is some other worker's.
  for (auto& r : WalkMan::s_walkmans)
    if (r) r->beAimmed = true;
  // Ends the worker's pause, so that it chooses what to do within the ten frames that follow.
  w->_waitTime = 0;
  frames(10);
  // The worker stands 12 units from the truck towards +x, so going home means a clearly negative x
  // velocity.
  EXPECT_LT(w->gameObject()->getComponent<Rigidbody>()->velocity().x, -0.5f) << "it stands about with its load";
}

TEST_F(GoShoppingPlayTest, APartDeliveryKeepsTheWorkerWithTheRestOfItsLoad) {
  GoShoppingMain* m = loadToReady();
  ASSERT_NE(m, nullptr);
  startPlay(*m);
  ShoppingBus& bus = *m->_bus;
  // Room for three pieces against a load of five: the truck takes three, and two stay on the
  // worker.
  bus.capacity = 3;
  YellowWorker* w = loadedWorker(bus, bus.transform().position() + glm::vec3(3, 0.2f, 0), 5);
  ASSERT_EQ(w->getGarbageCount(), 5);
  w->onCollisionEnter(touching(chassis(bus)));
  frames(1);
  ASSERT_EQ(YellowWorker::workers().size(), 1u) << "destroyed with two pieces on its back";
  EXPECT_EQ(w->getGarbageCount(), 2);
  EXPECT_EQ(bus.getGarbageCount(), 3);
  // The pieces left over must still count as carried, or they would no longer belong to the worker
  // holding them.
  for (WalkMan* p : w->carried()) EXPECT_EQ(p->state, WalkMan::STATE_CARRIED);
}

// Restart from the settings panel at each phase of the first street: the
// replay is a ready street whose truck stays at its stop.
TEST_F(GoShoppingPlayTest, ARestartAtEachPhaseComesBackToAReadyStreet) {
  // Each entry pairs a name for the trace with a function that brings a freshly loaded scene to
  // that phase.
  struct Phase {
    const char* name;
    std::function<void(GoShoppingMain&)> reach;
  };
  // 40 of 48 pieces win the level without making it perfect. No worker is registered, so the truck
  // need not wait for anyone and is leaving two frames later.
  auto complete = [](GoShoppingMain& m) {
    startPlay(m);
    stackPieces(*m._bus, 40);
    frames(2);
  };
  // Gives up after 2400 frames, 40 s at 60 a second. A failed ASSERT returns from this lambda
  // alone, so the failure is recorded but the calling code carries on.
  auto until = [](GoShoppingMain& m, int32_t mode) {
    for (int i = 0; i < 60 * 40 && m._mode != mode; ++i) frames(1);
    ASSERT_EQ(m._mode, mode);
  };
  const Phase phases[] = {
      {"driving in", [](GoShoppingMain& m) { EXPECT_EQ(m._mode, M::MODE_DRIVING_IN); }},
      {"ready", [&](GoShoppingMain& m) { until(m, M::MODE_READY); }},
      {"volley",
       [&](GoShoppingMain& m) {
         until(m, M::MODE_READY);
         // A tap without aiming starts the volley, and a second later workers are still being
         // launched, so the restart falls in the middle of it.
         Input::queueDown({270, 500});
         frames(1);
         Input::queueUp({270, 500});
         seconds(1);
       }},
      {"Level Completed!", [&](GoShoppingMain& m) {
         until(m, M::MODE_READY);
         complete(m);
         EXPECT_EQ(m._mode, M::MODE_LEAVING);
       }},
      {"leaving",
       [&](GoShoppingMain& m) {
         until(m, M::MODE_READY);
         complete(m);
         // The truck does not follow its path in the same frame as the mode changes; after 2 s it
         // is on its way.
         seconds(2);
         EXPECT_TRUE(m._bus->_follower->isFollowing());
       }},
      {"unloading",
       [&](GoShoppingMain& m) {
         until(m, M::MODE_READY);
         complete(m);
         until(m, M::MODE_UNLOADING);
         seconds(1);
       }},
  };
  for (const Phase& phase : phases) {
    SCOPED_TRACE(phase.name);
    // Loads the scene for each phase so that none starts from the state the one before left. After
    // two frames the truck is still driving in, which the first entry relies on.
    ASSERT_TRUE(Engine::instance().loadScene("goshopping"));
    frames(2);
    GoShoppingMain* m = controller();
    phase.reach(*m);
    restart();
    runToReady(m);
    ASSERT_EQ(m->_mode, M::MODE_READY);
    // Looked up once the replay is ready, so that the position belongs to the street now standing.
    const glm::vec3 stop = SceneObject::find("world/level_parent/level/truck_position")->transform().position();
    // Leaves time for a departure or path begun before the restart to take hold of the truck,
    // which a look at the first ready frame would miss.
    seconds(8);
    EXPECT_EQ(m->_mode, M::MODE_READY);
    EXPECT_EQ(m->_level, 0);
    EXPECT_LT(glm::distance(m->_bus->transform().position(), stop), 0.8f) << "the truck left its stop";
    EXPECT_EQ(m->_bus->getGarbageCount(), 0);
    // The phases that complete the street store level 1; without this the next load would open
    // that level and the check for level 0 would fail.
    GlobalData::deleteAll();
  }
}

TEST_F(GoShoppingPlayTest, AReplayedStreetRaisesTheLevelAndPaysItsBonusOnce) {
  GoShoppingMain* m = loadToReady();
  ASSERT_NE(m, nullptr);
  // Both rounds expect the same totals: level 1 and 9 / 2 = 4 coins. A second payment would show
  // as 8 coins, a second advance as level 2.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    startPlay(*m);
    m->_bus->addEarnCoin(9);
    stackPieces(*m->_bus, 48);
    frames(2);
    ASSERT_TRUE(m->_isPerfectCompleted);
    EXPECT_EQ(stored(GlobalData::KEY_CURRENT_LEVEL), 1);
    EXPECT_EQ(stored(GlobalData::KEY_COINS), 4);
    restart();
    runToReady(m);
    ASSERT_EQ(m->_level, 0);
  }
}

TEST_F(GoShoppingPlayTest, EveryStreetCanBeCompletedWithoutAnUpgrade) {
  for (int level = 0; level < M::LEVEL_TEMPLATE_COUNT; ++level) {
    SCOPED_TRACE(level);
    // Wipes upgrades and coins as well as the level, so each street is tried with the starting
    // truck and crew. The level has to be stored after this.
    GlobalData::deleteAll();
    GlobalData::setInt(GlobalData::KEY_CURRENT_LEVEL, level);
    GoShoppingMain* m = loadToReady();
    ASSERT_NE(m, nullptr);
    startPlay(*m);
    // The smallest whole number of pieces that reaches the completion share; the 48 pieces of the
    // first street at 70 % give 33.6, so 34.
    const int need = static_cast<int>(std::ceil(M::COMPLETE_RATIO * static_cast<float>(m->_houseDebrisCount)));
    // Delivered by workers of ten pieces each, as the truck takes them.
    ShoppingBus& bus = *m->_bus;
    // At most 30 loads, as many as the crew has workers before upgrades. It ends sooner once the
    // truck holds enough, and the bound stops it if the truck takes no more.
    for (int tries = 0; bus.getGarbageCount() < need && tries < 30; ++tries) {
      YellowWorker* w = spawnWorker(&bus, glm::vec3(30, 1, 30));
      for (auto& r : WalkMan::s_walkmans)
        if (r && r->state == WalkMan::STATE_FREE && w->getGarbageCount() < 10) {
          // The worker's list and the piece's state are set together, as a delivery goes by the
          // list while this loop skips pieces that are no longer free.
          w->_carriedWalkmans.emplace_back(r.get());
          r->setState(WalkMan::STATE_CARRIED);
        }
      // Hands the load over directly, so the truck's capacity is tested and not the worker's walk.
      bus.OnCollisionWithWorker(w);
      // Removed at once, since no frame runs inside the loop; a worker still registered would also
      // keep the truck from leaving.
      SceneObject::destroyImmediate(w->gameObject());
    }
    frames(2);
    EXPECT_TRUE(m->_isLevelCompeleted) << need << " of " << m->_houseDebrisCount << " pieces";
    EXPECT_NE(m->_mode, M::MODE_FAILED_SCREEN);
  }
}

// Completion and the perfect job on the same frame: one stamp at a time, each
// inside the screen, and the success bar shows what was taken to the bridge.
TEST_F(GoShoppingPlayTest, TheWinStampsComeOneAfterTheOtherInsideTheScreenAndTheBarKeepsTheResult) {
  for (glm::ivec2 size : {glm::ivec2(540, 960), glm::ivec2(540, 1170)}) {
    SCOPED_TRACE(size.y);
    GlobalData::deleteAll();
    Screen::setSize(size.x, size.y);
    GoShoppingMain* m = loadToReady();
    ASSERT_NE(m, nullptr);
    startPlay(*m);
    m->_bus->addEarnCoin(9);
    stackPieces(*m->_bus, 48);
    std::vector<std::string> seen;
    int most = 0;
    for (int i = 0; i < 60 * 6; ++i) {
      frames(1);
      int shown = 0;
      for (SceneObject* c : m->gameObject()->children()) {
        if (c->name != "seal_text") continue;
        ++shown;
        const std::string text = c->getComponent<Text>()->text;
        // Adds a text just when it differs from the last one, so the list holds the order of the
        // stamps and not one entry per frame.
        if (seen.empty() || seen.back() != text) seen.push_back(text);
        // Every frame counts the stamps, but their edges are measured on every 30th, twice a
        // second.
        if (i % 30 != 29) continue;
        // The ink of the (tilted) text, corner by corner.
        const auto k = RectLayout::screenCorners(c);
        const Rect local = RectLayout::localRect(c);
        // Turns local units into screen pixels along the tilted box, with corner 0 shared by both
        // edges. A box 200 units wide drawn 100 pixels long gives a vector of length 0.5.
        const glm::vec2 along = (k[3] - k[0]) / local.width, up = (k[1] - k[0]) / local.height;
        Text* t = c->getComponent<Text>();
        // Half the size of the drawn text, which may be smaller or larger than its box, so the box
        // alone would not tell whether letters run off.
        const glm::vec2 ink = glm::vec2(Font::measure(text, t->spec(t->effectiveFontSize()))) * 0.5f;
        // The midpoint of a diagonal is the centre of the box whatever its tilt.
        const glm::vec2 mid = (k[0] + k[2]) * 0.5f;
        for (float sx : {-1.0f, 1.0f})
          for (float sy : {-1.0f, 1.0f}) {
            // From the centre, half the width one way and half the height the other, with both
            // signs, gives the four corners of the text.
            const glm::vec2 q = mid + along * ink.x * sx + up * ink.y * sy;
            EXPECT_TRUE(q.x >= 0 && q.x <= static_cast<float>(size.x)) << text << " runs off at x " << q.x;
          }
      }
      most = std::max(most, shown);
    }
    // A maximum of 0 would mean that no stamp appeared, and 2 that they overlapped in time.
    EXPECT_EQ(most, 1) << "stamps drawn over each other";
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "Level Completed!");
    EXPECT_EQ(seen[1], "Perfect Job! \n Reward 4 Coins");
    for (int i = 0; i < 60 * 40 && m->_mode != M::MODE_SUCCESS_SCREEN; ++i) frames(1);
    ASSERT_EQ(m->_mode, M::MODE_SUCCESS_SCREEN);
    // The truck has been emptied at the bridge by now, so the bar must hold the result and not
    // follow the current load.
    EXPECT_EQ(textOf(m->gameObject(), "top/progress/title"), "100%");
    EXPECT_TRUE(m->gameObject()->findChild("set_buttons/btn_set/set")->activeSelf()) << "the gear still shows pause";
  }
}

}  // namespace

namespace {

// Every shape from 9:16 to 9:21, a tablet and landscape: the houses of the
// first street stand inside the screen's sides, the HUD's labels are on the
// screen, and the popped-out settings buttons leave the bar's truck icon free.
TEST_F(GoShoppingPlayTest, TheStreetAndTheHudStayInsideEveryScreenShape) {
  const glm::ivec2 shapes[] = {{540, 960}, {540, 1170}, {540, 1215}, {540, 1260}, {768, 1024}, {960, 540}};
  for (glm::ivec2 size : shapes) {
    SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
    // Set before the load, so that camera and canvas are laid out for this shape from the
    // beginning.
    Screen::setSize(size.x, size.y);
    GoShoppingMain* m = loadToReady();
    ASSERT_NE(m, nullptr);
    seconds(1);  // the camera settles on the truck
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    const float margin = 4;
    for (const Ref<House>& h : m->_houses) {
      Bounds b;
      bool any = false;
      for (MeshRenderer* r : h->gameObject()->getComponentsInChildren<MeshRenderer>()) {
        // The first renderer's box replaces the default one; growing the default instead would
        // leave its own extent in the result.
        if (any) b.encapsulate(r->bounds());
        else b = r->bounds();
        any = true;
      }
      ASSERT_TRUE(any);
      // The three bits of c pick the larger or smaller x, y and z, so 0 to 7 visit the eight
      // corners: 5 is largest x, smallest y, largest z.
      for (int c = 0; c < 8; ++c) {
        const glm::vec3 p((c & 1) ? b.max().x : b.min().x, (c & 2) ? b.max().y : b.min().y,
                          (c & 4) ? b.max().z : b.min().z);
        // If the eight corners of the box lie between the sides of the screen, so does the house
        // within it. Height is not checked, as a house may reach past the top or bottom.
        const glm::vec3 s = cam->worldToScreenPoint(p);
        EXPECT_GE(s.x, margin) << h->gameObject()->name << " is cut at the left";
        EXPECT_LE(s.x, static_cast<float>(size.x) - margin) << h->gameObject()->name << " is cut at the right";
      }
    }
    const Rect screen(0, 0, static_cast<float>(size.x), static_cast<float>(size.y));
    for (Text* t : m->gameObject()->getComponentsInChildren<Text>()) {
      const Rect r = RectLayout::screenRect(t->gameObject());
      // Two opposite corners on the screen are enough, since both shapes are upright rectangles.
      EXPECT_TRUE(screen.contains(r.min()) && screen.contains(r.max())) << t->gameObject()->name << " is off screen";
    }
    tapNamed("Canvas/set_buttons/btn_set", 2);
    // The buttons are measured after they have popped out, when they reach furthest towards the
    // bar.
    seconds(0.5f);
    const Rect icon = RectLayout::screenRect(SceneObject::find("Canvas/top/progress/truck_icon"));
    for (const char* b : {"btn_sound", "btn_restart"}) {
      SceneObject* o = SceneObject::find(std::string("Canvas/set_buttons/") + b);
      ASSERT_TRUE(o && o->activeInHierarchy()) << b;
      EXPECT_FALSE(RectLayout::screenRect(o).overlaps(icon)) << b << " covers the bar's truck icon";
    }
  }
}

}  // namespace

namespace {

// Counts the clips whose name begins with the prefix: rfind with position 0 can match at the start
// alone, and the comparison adds 1 or 0.
int crashSounds() {
  int n = 0;
  for (const AudioLogEntry& e : Audio::log()) n += e.clip.rfind("audio/house_crash_", 0) == 0;
  return n;
}

// A house caving in crashes; so does a big piece (a roof slab) hitting
// something fast, measured at its size in the street, not its mesh's.
TEST_F(GoShoppingPlayTest, AHouseCavingInAndABigPieceLandingFastMakeTheCrashSound) {
  GoShoppingMain* m = loadToReady();
  ASSERT_NE(m, nullptr);
  House* house = m->_houses.front().get();
  Audio::clearLog();
  // Breaks off one piece per frame and stops as soon as the house gives way, so the single crash
  // expected below belongs to the caving in.
  for (SceneObject* c : house->_main->children()) {
    if (house->cavedIn()) break;
    c->getComponent<FracturePiece>()->activate();
    frames(1);
  }
  EXPECT_TRUE(house->cavedIn());
  EXPECT_EQ(crashSounds(), 1) << "one crash as the house caves in";

  // Picks a piece whose mesh has a box diagonal above 5 in its own units. The loop does not stop
  // at the first match, so the last one in the registry is used.
  WalkMan* slab = nullptr;
  for (auto& r : WalkMan::s_walkmans)
    if (r && glm::length(r->_meshFilter->bounds().size()) > 5) slab = r.get();
  ASSERT_NE(slab, nullptr) << "the street has roof slabs";
  // Loosened before it is given a speed, as a piece still fixed to the house would not be moving
  // freely.
  slab->_rigid->activate();
  slab->_rigidbody->setVelocity({0, -6, 0});
  Audio::clearLog();
  // Shared by all pieces. Resetting it keeps the time of an earlier crash from counting against
  // this one.
  WalkMan::_lastTime = 0;
  Collision hit;
  hit.gameObject = m->_bus->gameObject();
  // One blank contact, so that code reading the first contact finds an entry.
  hit.contacts.push_back({});
  slab->onCollisionEnter(hit);
  EXPECT_EQ(crashSounds(), 1);
}

TEST_F(GoShoppingPlayTest, FromTheSecondLoopOfStreetsOnTheHousesGetTougherUpToABound) {
  const struct {
    int32_t level;
    float life, share;
  } cases[] = {{0, 1, 0.2f}, {4, 1, 0.2f}, {5, 1.25f, 0.25f}, {12, 1.5f, 0.3f}, {20, 2, 0.3f}, {999, 2, 0.3f}};
  for (auto c : cases) {
    EXPECT_FLOAT_EQ(M::pieceLifeFactor(c.level), c.life) << c.level;
    EXPECT_FLOAT_EQ(M::collapseShareFor(c.level), c.share) << c.level;
  }
  // Street 1 of the third loop: the same street, pieces of 1.5 times the life.
  for (int32_t level : {0, 10}) {
    SCOPED_TRACE(level);
    GlobalData::setInt(GlobalData::KEY_CURRENT_LEVEL, level);
    GoShoppingMain* m = loadToReady();
    ASSERT_NE(m, nullptr);
    // Level 10 uses the same template as level 0, as 10 divides evenly by five, so the number of
    // pieces must not change.
    EXPECT_EQ(m->_houseDebrisCount, 48);
    EXPECT_EQ(m->levelLabel->text, Lang::text("common.level", {{"level", int64_t{level} + 1}}));
    for (const Ref<House>& h : m->_houses) {
      // Pieces start from a life of 50, which makes 75 in the third loop. Reading it from a built
      // house shows that the factor reaches the pieces and is not merely computed.
      EXPECT_FLOAT_EQ(h->_main->child(0)->getComponent<WalkMan>()->life, 50 * (level ? 1.5f : 1.0f));
      EXPECT_FLOAT_EQ(h->_main->getComponent<FractureGroup>()->collapseShare, level ? 0.3f : 0.2f);
    }
  }
}

}  // namespace
