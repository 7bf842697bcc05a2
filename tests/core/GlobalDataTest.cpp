#include <gtest/gtest.h>

#include <random>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <optional>
#include <set>
#include <vector>

#include "SceneFixture.h"
#include "core/GlobalData.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/prefs/Prefs.h"
#include "platform/prefs/TempDir.h"

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

class GlobalDataTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();  // a fresh in-memory store, random keys forgotten
    Random::initState(42);
  }

  // Sets or removes a key: std::nullopt = never written.
  static void seed(const std::string& key, std::optional<int32_t> v) {
    if (v)
      GlobalData::setInt(key, *v);
    else
      GlobalData::deleteKey(key);
  }

  static bool isPermutation(std::vector<int32_t> v, int32_t count) {
    std::sort(v.begin(), v.end());
    for (int32_t i = 0; i < count; ++i)
      if (static_cast<int32_t>(v.size()) != count || v[static_cast<size_t>(i)] != i) return false;
    return true;
  }
};

TEST_F(GlobalDataTest, StorageKeysAreTheSavedNames) {
  // These names are in every player's save file; renaming one loses progress.
  EXPECT_STREQ(GlobalData::KEY_CURRENT_LEVEL, "current_level");
  EXPECT_STREQ(GlobalData::KEY_COINS, "coins");
  EXPECT_STREQ(GlobalData::KEY_SPEED_LEVEL, "speed_level");
  EXPECT_STREQ(GlobalData::KEY_SIZE_LEVEL, "size_level");
  EXPECT_STREQ(GlobalData::KEY_AMOUNT_LEVEL, "amount_level");
  EXPECT_STREQ(GlobalData::KEY_CAPACITY_LEVEL, "capacity_level");
  EXPECT_STREQ(GlobalData::KEY_PLAY_SOUND, "play_sound");
  EXPECT_STREQ(GlobalData::KEY_PHONE_VIBRATE, "phone_vibrate");
  EXPECT_STREQ(GlobalData::KEY_GAME_LEVEL, "game_level");
  EXPECT_STREQ(GlobalData::KEY_MISSILE_LEVEL, "missile_level");
  EXPECT_STREQ(GlobalData::KEY_ROCKET_UNLOCK_PREFIX, "rocket_unlock_");
}

TEST_F(GlobalDataTest, ReadsGiveTheDefaultOnlyWhileTheKeyIsMissing) {
  EXPECT_EQ(GlobalData::intByKey("coins", 7), 7);
  EXPECT_FALSE(GlobalData::hasKey("coins"));
  GlobalData::setInt("coins", 0);
  EXPECT_EQ(GlobalData::intByKey("coins", 7), 0);
  GlobalData::setFloat("f", 0.25f);
  GlobalData::setString("s", "hello");
  EXPECT_EQ(GlobalData::floatByKey("f", 1.0f), 0.25f);
  EXPECT_EQ(GlobalData::stringByKey("s", "-"), "hello");
  EXPECT_EQ(GlobalData::floatByKey("nope", 1.0f), 1.0f);
  EXPECT_EQ(GlobalData::stringByKey("nope", "-"), "-");
  GlobalData::deleteKey("coins");
  EXPECT_FALSE(GlobalData::hasKey("coins"));
  GlobalData::deleteAll();
  EXPECT_FALSE(GlobalData::hasKey("f"));
  EXPECT_FALSE(GlobalData::hasKey("s"));
}

TEST_F(GlobalDataTest, AddValue) {
  struct Case {
    std::optional<int32_t> stored;
    int32_t v;
    int32_t after;
  };
  const Case cases[] = {
      {std::nullopt, 5, 5}, {10, -3, 7}, {0, -4, -4}, {kMax, 1, kMax}, {-kMax - 1, -1, -kMax - 1},
  };
  for (const Case& c : cases) {
    seed("coins", c.stored);
    GlobalData::addValue("coins", c.v);
    EXPECT_EQ(GlobalData::intByKey("coins", -99), c.after) << c.stored.value_or(-1) << " + " << c.v;
  }
}

TEST_F(GlobalDataTest, AddValueSafeRefusesToGoBelowZero) {
  struct Case {
    std::optional<int32_t> stored;
    int32_t v;
    bool ok;
    std::optional<int32_t> after;
  };
  const Case cases[] = {
      {std::nullopt, -1, false, std::nullopt},  // nothing stored, key stays absent
      {std::nullopt, 5, true, 5},
      {10, -10, true, 0},
      {10, -11, false, 10},
      {3, 0, true, 3},
      {kMax, 1, false, kMax},
  };
  for (const Case& c : cases) {
    seed("coins", c.stored);
    EXPECT_EQ(GlobalData::addValueSafe("coins", c.v), c.ok)
        << c.stored.value_or(-1) << " + " << c.v;
    EXPECT_EQ(GlobalData::hasKey("coins"), c.after.has_value());
    EXPECT_EQ(GlobalData::intByKey("coins", -99), c.after.value_or(-99));
  }
}

TEST_F(GlobalDataTest, SetIntIfBiggerKeepsTheLargerValue) {
  struct Case {
    std::optional<int32_t> stored;
    int32_t val;
    bool ok;
    std::optional<int32_t> after;
  };
  const Case cases[] = {
      {std::nullopt, 0, false, std::nullopt},  // missing counts as 0, and 0 >= 0
      {std::nullopt, -1, false, std::nullopt},
      {std::nullopt, 3, true, 3},
      {5, 5, false, 5},
      {5, 4, false, 5},
      {5, 6, true, 6},
      {-5, -2, true, -2},
  };
  for (const Case& c : cases) {
    seed("best", c.stored);
    EXPECT_EQ(GlobalData::setIntIfBigger("best", c.val), c.ok)
        << c.stored.value_or(-1) << " vs " << c.val;
    EXPECT_EQ(GlobalData::hasKey("best"), c.after.has_value());
    EXPECT_EQ(GlobalData::intByKey("best", -99), c.after.value_or(-99));
  }
}

TEST_F(GlobalDataTest, SwitchesToggleBetweenZeroAndOne) {
  struct Case {
    std::optional<int32_t> stored;
    int32_t after;
  };
  const Case cases[] = {{std::nullopt, 1}, {0, 1}, {1, 0}, {2, 1}, {-1, 1}};
  for (const Case& c : cases) {
    seed(GlobalData::KEY_PLAY_SOUND, c.stored);
    EXPECT_EQ(GlobalData::toggleSwitch(GlobalData::KEY_PLAY_SOUND), c.after);
    EXPECT_EQ(GlobalData::intByKey(GlobalData::KEY_PLAY_SOUND, -99), c.after);
  }
}

TEST_F(GlobalDataTest, ResetDataWritesOnlyTheResetKeys) {
  GlobalData::setInt("coins", 50);
  GlobalData::setString("name", "x");
  GlobalData::resetData();
  EXPECT_FALSE(GlobalData::hasKey("coins"));
  EXPECT_FALSE(GlobalData::hasKey("name"));
  EXPECT_EQ(GlobalData::intByKey("game_level", -1), 29);
  EXPECT_EQ(GlobalData::intByKey("missile_level", -1), 0);
  for (int slot = 0; slot < 9; ++slot)
    EXPECT_EQ(GlobalData::intByKey("rocket_unlock_" + std::to_string(slot), -1), 1) << slot;
  EXPECT_FALSE(GlobalData::hasKey("rocket_unlock_9"));
  EXPECT_EQ(Prefs::all().size(), 11u);
}

TEST_F(GlobalDataTest, IslandsUseEveryIslandOncePerBlockAndLeaveTheGeneratorAlone) {
  const Random::State before = Random::state();
  std::vector<int32_t> firstRun;
  for (int32_t level = 0; level < 40; ++level)
    firstRun.push_back(GlobalData::getIslandIdByLevel(5, level));
  EXPECT_EQ(Random::state(), before);

  std::set<std::vector<int32_t>> orders;
  for (size_t block = 0; block < 8; ++block) {
    std::vector<int32_t> ids(firstRun.begin() + static_cast<long>(block * 5),
                             firstRun.begin() + static_cast<long>(block * 5 + 5));
    EXPECT_TRUE(isPermutation(ids, 5)) << "block " << block;
    orders.insert(ids);
  }
  EXPECT_GT(orders.size(), 1u);  // the order depends on the block

  // The same level gives the same island whatever was drawn in between.
  Random::initState(999);
  Random::range(0, 100);
  for (int32_t level = 39; level >= 0; --level)
    EXPECT_EQ(GlobalData::getIslandIdByLevel(5, level), firstRun[static_cast<size_t>(level)]);

  EXPECT_EQ(GlobalData::getIslandIdByLevel(1, 12345), 0);
}

TEST_F(GlobalDataTest, IslandsRejectImpossibleArguments) {
  struct Case {
    int32_t islands, level;
  };
  for (Case c : {Case{0, 3}, Case{-2, 3}, Case{5, -1}}) {
    LogCapture log;
    EXPECT_EQ(GlobalData::getIslandIdByLevel(c.islands, c.level), 0);
    EXPECT_EQ(log.lines().size(), 1u);
  }
}

TEST_F(GlobalDataTest, RandomIndicesCycleThroughEveryIndex) {
  GlobalData::registerRandomKey("tip", 4);
  for (int cycle = 0; cycle < 3; ++cycle) {
    std::vector<int32_t> got;
    for (int i = 0; i < 4; ++i) {
      int32_t a = GlobalData::getNextRandomIndex("tip");
      got.push_back(a);
      // The last index of a cycle is stored as -1: the cycle is used up.
      EXPECT_EQ(GlobalData::intByKey("tip", -99), i < 3 ? a : -1);
    }
    EXPECT_TRUE(isPermutation(got, 4)) << "cycle " << cycle;
  }
}

TEST_F(GlobalDataTest, RandomIndicesResumeAfterARestart) {
  // Restarts after different numbers of draws, on different sequences.
  for (int32_t seedValue = 1; seedValue <= 8; ++seedValue) {
    SCOPED_TRACE(seedValue);
    Prefs::close();
    GlobalData::resetRandomKeysForTest();
    Random::initState(seedValue);
    GlobalData::registerRandomKey("tip", 6);
    int32_t last = -1;
    for (int32_t i = 0; i <= seedValue % 5; ++i) last = GlobalData::getNextRandomIndex("tip");
    ASSERT_EQ(GlobalData::intByKey("tip", -99), last);

    GlobalData::resetRandomKeysForTest();  // the game restarts
    GlobalData::registerRandomKey("tip", 6);
    EXPECT_EQ(GlobalData::getNextRandomIndex("tip"), last);
    // The rest of the resumed cycle: distinct, in range, and it ends with -1.
    std::set<int32_t> rest{last};
    while (GlobalData::intByKey("tip", -99) != -1) {
      int32_t a = GlobalData::getNextRandomIndex("tip");
      EXPECT_TRUE(a >= 0 && a < 6);
      ASSERT_TRUE(rest.insert(a).second) << a << " handed out twice";
    }
    std::vector<int32_t> next;
    for (int i = 0; i < 6; ++i) next.push_back(GlobalData::getNextRandomIndex("tip"));
    EXPECT_TRUE(isPermutation(next, 6));
  }
}

TEST_F(GlobalDataTest, RandomIndicesStartAfreshOnAStoredValueTheyCannotUse) {
  struct Case {
    const char* what;
    void (*store)();
  };
  const Case cases[] = {
      {"used up", [] { GlobalData::setInt("tip", -1); }},
      {"out of range", [] { GlobalData::setInt("tip", 7); }},
      {"not an int", [] { GlobalData::setString("tip", "2"); }},
  };
  for (const Case& c : cases) {
    GlobalData::resetRandomKeysForTest();
    GlobalData::registerRandomKey("tip", 5);
    c.store();
    std::vector<int32_t> got;
    for (int i = 0; i < 5; ++i) got.push_back(GlobalData::getNextRandomIndex("tip"));
    EXPECT_TRUE(isPermutation(got, 5)) << c.what;
  }
}

TEST_F(GlobalDataTest, RandomIndexMisuseIsLoggedNotFatal) {
  {
    LogCapture log;
    EXPECT_EQ(GlobalData::getNextRandomIndex("nokey"), 0);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0], "Do you forget call GlobalData.RegisterRandomKey(nokey) first?");
    EXPECT_FALSE(GlobalData::hasKey("nokey"));
  }
  {
    LogCapture log;
    GlobalData::registerRandomKey("tip", 3);
    GlobalData::registerRandomKey("tip", 10);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(GlobalData::s_data.at("tip").count, 3);
    for (int i = 0; i < 9; ++i) EXPECT_LT(GlobalData::getNextRandomIndex("tip"), 3);
  }
  {
    LogCapture log;
    GlobalData::registerRandomKey("none", 0);
    EXPECT_EQ(GlobalData::getNextRandomIndex("none"), 0);
    EXPECT_EQ(log.lines().size(), 2u);
    EXPECT_FALSE(GlobalData::hasKey("none"));
  }
}

// A killed process keeps every coin it had finished adding.
TEST(GlobalDataCrashTest, SigkillNeverLosesAnAddedCoin) {
  TempDir dir;
  const std::string path = dir.file("prefs.db");
  for (int round = 1; round <= 5; ++round) {
    Prefs::close();  // no file connection may cross the fork
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      char ok = Prefs::open(path) && !Prefs::inMemory() ? '1' : 'F';
      if (ok == '1') GlobalData::addValue("coins", 1);
      if (write(fds[1], &ok, 1) != 1) _exit(1);
      for (;;) pause();
    }
    close(fds[1]);
    char got = 0;
    ASSERT_EQ(read(fds[0], &got, 1), 1);
    close(fds[0]);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_EQ(got, '1');
    ASSERT_TRUE(WIFSIGNALED(status));

    ASSERT_TRUE(Prefs::open(path));
    EXPECT_EQ(Prefs::getInt("coins", 0), round);
    Prefs::close();
  }
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".corrupt-"), std::string::npos);
}

// A child that keeps adding coins and reports each committed value is killed
// at random moments; every time the store opens cleanly with at least the
// last reported value.
TEST(GlobalDataCrashTest, SigkillAtRandomMomentsKeepsTheLastReportedCoin) {
  TempDir dir;
  const std::string path = dir.file("prefs.db");
  std::mt19937 rng(20261223);
  int32_t lastSeen = 0;
  for (int round = 0; round < 20; ++round) {
    Prefs::close();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      if (!Prefs::open(path) || Prefs::inMemory()) _exit(3);
      for (;;) {
        GlobalData::addValue("coins", 1);
        int32_t v = GlobalData::intByKey("coins", 0);
        if (write(fds[1], &v, sizeof v) != sizeof v) _exit(1);
      }
    }
    close(fds[1]);
    // Let it run for a random number of reported writes (sometimes none).
    int want = std::uniform_int_distribution<int>(0, 40)(rng);
    int32_t v = 0;
    for (int i = 0; i < want && read(fds[0], &v, sizeof v) == sizeof v; ++i) lastSeen = std::max(lastSeen, v);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // Values already in the pipe were committed before they were reported.
    while (read(fds[0], &v, sizeof v) == sizeof v) lastSeen = std::max(lastSeen, v);
    close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself: " << status;

    LogCapture log;
    ASSERT_TRUE(Prefs::open(path));
    EXPECT_FALSE(Prefs::inMemory());
    EXPECT_GE(Prefs::getInt("coins", 0), lastSeen) << "round " << round;
    EXPECT_FALSE(log.contains("corrupt")) << "round " << round;
    Prefs::close();
  }
  EXPECT_GT(lastSeen, 0);
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".corrupt-"), std::string::npos);
}

}  // namespace
