// Progress that survives: each mini-game resumes its own level, through
// runs of the real program on one preference store.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "GameRun.h"
#include "platform/prefs/TempDir.h"

namespace {

using Json = nlohmann::json;

// One headless run of the program on `prefs`; its report line.
Json run(const std::string& args, const std::string& prefs) {
  const GameRun r = GameRun::command("--headless --report --prefs " + prefs + " " + args);
  EXPECT_EQ(r.status, 0) << args << "\n" << r.err;
  EXPECT_FALSE(r.report.is_discarded()) << args << "\n" << r.out;
  return r.report.is_discarded() ? Json() : r.report;
}

int level(const Json& r, const std::string& key) {
  const Json& p = r["prefs"];
  return p.contains(key) ? p[key].get<int>() : -1;
}

// Win a No-gravity level, open and leave the Balloon Gun, come back: the race
// goes on at the next level; the Balloon Gun keeps its own level across a
// restart of the program.
TEST(BalloonGunProgress, EachMiniGameResumesItsOwnLevel) {
  TempDir dir;
  const std::string prefs = dir.file("prefs.db");

  Json won = run("--scene nogravityrace --autoplay --frames 2600", prefs);
  EXPECT_FALSE(won["prefs"].contains("current_level")) << "no game writes the bare key";
  ASSERT_EQ(level(won, "nogravityrace.current_level"), 1) << won.dump();

  Json visit = run("--scene balloongun --frames 120", prefs);
  EXPECT_EQ(visit["controller"]["_level"], 0);
  EXPECT_EQ(level(visit, "nogravityrace.current_level"), 1) << "opening the Balloon Gun leaves the race alone";
  EXPECT_LE(level(visit, "balloongun.current_level"), 0);

  Json back = run("--scene nogravityrace --frames 30", prefs);
  EXPECT_EQ(back["controller"]["_level"], 1) << "the race resumes at the next level";
  EXPECT_EQ(level(back, "nogravityrace.current_level"), 1);

  Json gunWon = run("--scene balloongun --autoplay --frames 2600", prefs);
  EXPECT_EQ(level(gunWon, "balloongun.current_level"), 1) << gunWon.dump();
  EXPECT_EQ(level(gunWon, "nogravityrace.current_level"), 1) << "a Balloon Gun win moves only its own level";

  Json restarted = run("--scene balloongun --frames 30", prefs);
  EXPECT_EQ(restarted["controller"]["_level"], 1) << "the Balloon Gun resumes its level after a restart";
  EXPECT_EQ(level(restarted, "balloongun.current_level"), 1);
}

}  // namespace
