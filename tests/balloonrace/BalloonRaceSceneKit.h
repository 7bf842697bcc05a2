#pragma once
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "TapKit.h"

#include "balloonrace/BalloonRaceMain.h"
#include "balloonrace/Runner.h"
#include "core/DemoMode.h"
#include "core/GlobalData.h"
#include "platform/base/Random.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"

// The real "balloonrace" scene on an empty in-memory store; the pointer
// through queued events, as a player's finger.
class BalloonRaceScene : public SceneFixture {
 protected:
  static constexpr float kDt = 1.0f / 60.0f;

  void SetUp() override {
    SceneFixture::SetUp();
    Random::initState(0);
    useGameContent();
    Screen::setSize(540, 960);
    GlobalData::setScope("balloonrace");  // levels are stored before the scene runs
  }
  void load() {
    ASSERT_TRUE(Engine::instance().loadScene("balloonrace"));
    frames(1);
    main = SceneObject::find("Canvas")->getComponent<BalloonRaceMain>();
    ASSERT_NE(main, nullptr);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      Engine::instance().frame(dt);
      ++frameCount;
    }
  }
  void tap(const char* path) {
    ASSERT_TRUE(queueTapOn(path));
    frames(3);
  }
  // Frames until `done` or `seconds` of game time from now.
  template <class Done>
  void until(Done done, double seconds) {
    const double end = Time::time() + seconds;
    while (!done() && Time::time() < end) frames(1);
  }
  // The stored level as a report shows it: under the scene's scope once
  // progress is kept per game, else under its plain key.
  static int reportedLevel(const Json& report) {
    const Json& p = report["prefs"];
    if (p.contains("balloonrace.current_level")) return p["balloonrace.current_level"].get<int>();
    return p.value("current_level", 0);
  }

  BalloonRaceMain* main = nullptr;
  int frameCount = 1;
  float dt = kDt;  // the frame's game time
};
