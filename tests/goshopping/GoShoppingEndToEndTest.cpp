// The real binary, headless, played through pointer scripts as a person
// plays it: a plain tap, restarts at every phase of the first street, and the
// demo player at three frame rates.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GameRun.h"
#include "goshopping/GoShoppingMain.h"

namespace {

using M = GoShoppingMain;

class GoShoppingEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/quartet_truck_XXXXXX";
    m_dir = mkdtemp(tmpl);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }
  std::string write(const std::string& name, const std::string& text) const {
    const std::string path = m_dir + "/" + name;
    std::ofstream(path) << text;
    return path;
  }
  static GameRun run(const std::string& args) { return GameRun::headless("--scene goshopping " + args); }
  static const nlohmann::json& controller(const GameRun& r) { return r.report["controller"]; }
  std::string m_dir;
};

TEST_F(GoShoppingEndToEnd, OnePlainTapAndNothingElseEndsTheFirstStreetWithinThirtySeconds) {
  const std::string script = write("tap.txt", "200 down 270 500\n201 up 270 500\n");
  const GameRun r = run("--input " + script + " --frames " + std::to_string(200 + 30 * 60));
  ASSERT_EQ(r.status, 0) << r.out;
  const int mode = controller(r)["_mode"];
  EXPECT_TRUE(mode == M::MODE_FAILED_SCREEN || mode == M::MODE_SUCCESS_SCREEN) << "mode " << mode;
  EXPECT_EQ(controller(r)["workers"], 30) << "the whole crew went out";
}

// The demo's own pointer, recorded, replays the first street exactly; cut at
// a phase, a restart from the settings panel is added. The replayed street
// must come back ready and stay so (its truck at its stop) for 15 s.
TEST_F(GoShoppingEndToEnd, ARestartAtEachPhaseOfTheFirstStreetComesBackToAReadyStreet) {
  const std::string rec = m_dir + "/demo.txt";
  const int length = 2100;
  ASSERT_EQ(run("--autoplay --record " + rec + " --frames " + std::to_string(length)).status, 0);
  std::vector<std::string> lines;
  {
    std::ifstream in(rec);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  // The phase at every 30th frame of the replay.
  struct Phase {
    const char* name;
    std::function<bool(const nlohmann::json&)> is;
    int frame = 0;
  };
  std::vector<Phase> phases = {
      {"driving in", [](const nlohmann::json& c) { return c["_mode"] == M::MODE_DRIVING_IN; }},
      {"ready", [](const nlohmann::json& c) { return c["_mode"] == M::MODE_READY; }},
      {"volley",
       [](const nlohmann::json& c) {
         return c["_mode"] == M::MODE_PLAYING && c["workers"] > 0 && !c["_isLevelCompeleted"].get<bool>();
       }},
      {"Level Completed!",
       [](const nlohmann::json& c) { return c["_mode"] == M::MODE_PLAYING && c["_isLevelCompeleted"].get<bool>(); }},
      {"leaving", [](const nlohmann::json& c) { return c["_mode"] == M::MODE_LEAVING; }},
      {"unloading", [](const nlohmann::json& c) { return c["_mode"] == M::MODE_UNLOADING; }},
  };
  for (int f = 30; f < length; f += 30) {
    const GameRun r = run("--input " + rec + " --frames " + std::to_string(f));
    for (Phase& p : phases)
      if (!p.frame && p.is(controller(r))) p.frame = f;
  }
  for (const Phase& p : phases) {
    SCOPED_TRACE(p.name);
    ASSERT_GT(p.frame, 0) << "the demo's street never showed this phase";
    std::ostringstream script;
    bool pressed = false;
    std::string at = "270 500";
    for (const std::string& l : lines) {
      std::istringstream in(l);
      int frame = 0;
      std::string verb;
      if (!(in >> frame >> verb) || frame >= p.frame) {
        if (frame < p.frame) script << l << "\n";  // comments, seed and dt lines
        continue;
      }
      script << l << "\n";
      if (verb == "down" || verb == "up" || verb == "move") {
        pressed = verb != "up";
        std::getline(in >> std::ws, at);
      }
    }
    if (pressed) script << p.frame << " up " << at << "\n";
    script << p.frame + 1 << " tap Canvas/set_buttons/btn_set\n";
    script << p.frame + 21 << " tap Canvas/set_buttons/btn_restart\n";
    const std::string path = write(std::string("restart_") + std::to_string(p.frame) + ".txt", script.str());
    const GameRun r = run("--input " + path + " --frames " + std::to_string(p.frame + 21 + 60 * 20));
    ASSERT_EQ(r.status, 0) << r.out;
    const nlohmann::json& c = controller(r);
    EXPECT_EQ(c["_mode"], M::MODE_READY);
    EXPECT_EQ(c["_level"], 0);
    EXPECT_EQ(c["garbage"], 0);
    EXPECT_EQ(c["workers"], 0);
  }
}

// The demo player wins street after street with no failure, at 30, 60 and
// 120 frames a second.
TEST_F(GoShoppingEndToEnd, TheDemoWinsEveryStreetInARowAtThreeFrameRates) {
  for (int fps : {30, 60, 120}) {
    SCOPED_TRACE(fps);
    const GameRun r = run("--autoplay --dt " + std::to_string(1.0 / fps) + " --frames " + std::to_string(fps * 240));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_GE(r.report["prefs"]["goshopping.current_level"].get<int>(), M::LEVEL_TEMPLATE_COUNT);
    EXPECT_EQ(controller(r)["failures"], 0);
  }
}

}  // namespace
