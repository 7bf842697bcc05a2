#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "GameRun.h"
#include "SceneFixture.h"

#include "core/RunReport.h"
#include "core/DemoMode.h"
#include "core/GlobalData.h"
#include "nogravityrace/NoGravityRaceMain.h"
#include "platform/base/Random.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"

namespace {

// The stored level in a report's "prefs": under the game's scope once the
// store keeps one per mini-game, bare before.
int reportedLevel(const Json& prefs) {
  for (const char* key : {"nogravityrace.current_level", "current_level"})
    if (prefs.contains(key)) return prefs[key].get<int>();
  return -1;
}

// The real scene and levels, played by the demo player through the pointer.
class NoGravityDemoTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    useGameContent();
    Random::initState(0);
    DemoMode::setEnabled(true);
    ASSERT_TRUE(Engine::instance().loadScene("nogravityrace"));
    Engine::instance().frame(kDt);
    main = SceneObject::find("Canvas")->getComponent<NoGravityRaceMain>();
    ASSERT_NE(main, nullptr);
  }
  // Frames until `done` or `gameSeconds` of game time have passed; counts the losses seen.
  template <class Done>
  void playUntil(Done done, double gameSeconds) {
    int lastMode = main->_mode;
    while (!done() && Time::time() < gameSeconds) {
      Engine::instance().frame(kDt);
      ++frames;
      if (main->_mode == NoGravityRaceMain::MODE_LOST && lastMode != NoGravityRaceMain::MODE_LOST) ++losses;
      lastMode = main->_mode;
    }
  }

  static constexpr float kDt = 1.0f / 60.0f;
  NoGravityRaceMain* main = nullptr;
  int frames = 1;
  int losses = 0;
};

TEST_F(NoGravityDemoTest, WinsTheFirstLevelWithinNinetySecondsOfGameTime) {
  playUntil([&] { return main->_mode == NoGravityRaceMain::MODE_SUCCESS_SCREEN; }, 90.0);
  EXPECT_EQ(main->_mode, NoGravityRaceMain::MODE_SUCCESS_SCREEN) << "after " << Time::time() << " s";
  Json report = RunReport::build(frames);
  EXPECT_EQ(report["controller"]["type"], "NoGravityRaceMain");
  EXPECT_EQ(reportedLevel(report["prefs"]), 1);
  EXPECT_EQ(losses, 0);
}

// Long: a whole run of the eight levels.
using NoGravityDemoLong = NoGravityDemoTest;

TEST_F(NoGravityDemoLong, WinsAllEightLevelsInARow) {
  playUntil([] { return GlobalData::intByKey(GlobalData::KEY_CURRENT_LEVEL, 0) >= 8; }, 8 * 300.0);
  EXPECT_EQ(GlobalData::intByKey(GlobalData::KEY_CURRENT_LEVEL, 0), 8) << "after " << Time::time() << " s";
  EXPECT_LE(losses, 2) << "a careful player rarely burns";
}

// The same through the command line: 90 s of frames, and the report line.
TEST(NoGravityDemoCommandLine, TheReportShowsTheLevelAdvanced) {
  GameRun run = GameRun::headless("--scene nogravityrace --autoplay --frames 5400");
  ASSERT_EQ(run.status, 0) << run.out;
  const auto& j = run.report;
  ASSERT_FALSE(j.is_discarded()) << run.out;
  EXPECT_EQ(j["scene"], "nogravityrace");
  EXPECT_LE(j["game_time"].get<double>(), 90.0 + 1e-3);
  EXPECT_GE(reportedLevel(j["prefs"]), 1);
}

}  // namespace

// A course with a wall of absurd size (a damaged content folder) is played
// without a route plan: no hang, no memory blown on the planning grid.
TEST(NoGravityDemoDamagedCourse, AHugeWallIsPlayedWithoutAPlan) {
  namespace fs = std::filesystem;
  for (const char* scale : {"[3e9, 3e9, 1]", "[-2147483649, 1, 1]"}) {
    char tmpl[] = "/tmp/quartet_ngr_XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    fs::copy(QUARTET_DEFAULT_ASSETS, dir / "assets", fs::copy_options::recursive);
    const fs::path level = dir / "assets/nogravityrace/prefabs/level_0.json";
    Json j = Json::parse(std::ifstream(level));
    for (Json& c : j["children"])
      if (c.value("name", "") == "walls")
        c["children"].push_back(Json::parse(std::string(R"({"template": "nogravityrace/prefabs/wall", "name": "huge",
                                                             "position": [0, 0, 0], "scale": )") + scale + "}"));
    std::ofstream(level) << j.dump();
    const GameRun run = GameRun::command("--headless --scene nogravityrace --autoplay --frames 300 --assets " +
                                             (dir / "assets").string() + " --prefs " + (dir / "p.db").string(),
                                         RunOptions().from("timeout 60 " + std::string(QUARTET_BINARY)));
    EXPECT_EQ(run.status, 0) << scale;
    const std::string& log = run.err;
    EXPECT_NE(log.find("playing without a route plan"), std::string::npos) << scale << ": " << log;
    fs::remove_all(dir);
  }
}
