/*
 * Checks how GlobalData stores numbers and text in Prefs: sums that stop at the int32 limits,
 * progress names scoped per game, migration of an older layout, payments stored whole, and index
 * cycles that survive a restart. Most cases run in one process on a fresh store and look at the
 * raw Prefs names to see what was really written. The concurrency and crash cases use a store file
 * in a temporary folder and fork children that open it themselves. There the parent closes Prefs
 * before the fork, reaps the children and then reopens the file to judge it. Scope and registered
 * random keys outlast a call, so setScope and registerRandomKey must come before the reads that
 * depend on them.
 */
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

#include "GameRun.h"
#include "SceneFixture.h"
#include "core/Games.h"
#include "core/GlobalData.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/prefs/Prefs.h"
#include "platform/prefs/StoreFault.h"
#include "platform/prefs/TempDir.h"

namespace {

// The lowest int32 is written as -kMax - 1 in the tables below: -kMax still fits, and one less is
// exactly the minimum, so nothing overflows on the way.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

class GlobalDataTest : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();  // a fresh in-memory store, random keys forgotten
    // A fixed seed makes the draws the same on each run, so a failing order can be reproduced.
    Random::initState(42);
  }

  // Sets or removes a key: std::nullopt = never written.
  static void seed(const std::string& key, std::optional<int32_t> v) {
    // Removing the key is not the same as storing 0: several tables expect hasKey() to stay false
    // after a refused write.
    if (v)
      GlobalData::setInt(key, *v);
    else
      GlobalData::deleteKey(key);
  }

  // True when v holds each of 0 to count - 1 exactly once. It sorts its own copy, so the caller's
  // draw order is untouched. {2, 0, 1} with count 3 sorts to {0, 1, 2} and passes; {0, 0, 2} fails
  // at i = 1.
  static bool isPermutation(std::vector<int32_t> v, int32_t count) {
    std::sort(v.begin(), v.end());
    // The size is compared before v[i] is read, so a vector that is too short is rejected without
    // reading past its end.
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
  // A slot number completes this prefix, as in rocket_unlock_0.
  EXPECT_STREQ(GlobalData::KEY_ROCKET_UNLOCK_PREFIX, "rocket_unlock_");
  // So are the scope names in front of the progress keys: a game may be
  // added to the table, none of these may go or change its name.
  for (const char* game : {"balloongun", "goshopping", "nogravityrace", "balloonrace", "template"})
    EXPECT_TRUE(GlobalData::isGame(game)) << game;
  // The vectors are compared element by element, so a changed order of SCOPED_KEYS fails here as
  // well as an added or missing name.
  std::vector<std::string> scoped(std::begin(GlobalData::SCOPED_KEYS), std::end(GlobalData::SCOPED_KEYS));
  EXPECT_EQ(scoped,
            (std::vector<std::string>{"current_level", "speed_level", "size_level", "amount_level", "capacity_level"}));
}

TEST_F(GlobalDataTest, ReadsGiveTheDefaultOnlyWhileTheKeyIsMissing) {
  // The read must not store the default it returns; the hasKey() check after it would show that.
  EXPECT_EQ(GlobalData::intByKey("coins", 7), 7);
  EXPECT_FALSE(GlobalData::hasKey("coins"));
  // A stored 0 is a value, not an absence, so the default 7 no longer applies.
  GlobalData::setInt("coins", 0);
  EXPECT_EQ(GlobalData::intByKey("coins", 7), 0);
  GlobalData::setFloat("f", 0.25f);
  GlobalData::setString("s", "hello");
  // 0.25 has an exact binary form, so a plain equality is enough after the round trip through the
  // store.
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

// A missing key counts as 0, and a sum beyond int32 stops at the limit instead of wrapping: kMax +
// 1 stays kMax, and the minimum minus 1 stays the minimum. Negative results are allowed here,
// unlike with addValueSafe.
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
    // The default -99 equals no expected result, so a key that was never written cannot pass as a
    // right one.
    EXPECT_EQ(GlobalData::intByKey("coins", -99), c.after) << c.stored.value_or(-1) << " + " << c.v;
  }
}

// A refused change leaves the store exactly as it was. 10 - 10 gives 0 and is allowed, 10 - 11
// would give -1 and is refused. kMax + 1 is refused too, where addValue would clamp it.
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
    // Presence is checked apart from the value, so a refusal that still wrote a 0 for a missing
    // key would be caught.
    EXPECT_EQ(GlobalData::hasKey("coins"), c.after.has_value());
    EXPECT_EQ(GlobalData::intByKey("coins", -99), c.after.value_or(-99));
  }
}

// The comparison is strict, and the return value says whether something was written. Against a
// stored 5, another 5 is refused and 6 is taken. From -5 to -2 counts as bigger, but -1 against a
// missing key does not, as missing means 0.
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

// Just a stored 1 turns to 0; a missing key, 0, and stray values such as 2 or -1 turn to 1. The
// result is returned as well as stored.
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
  // With a scope set, the level below is stored under the game's name, which lets the test see
  // that the reset reaches scoped keys and not just bare ones.
  GlobalData::setScope("balloongun");
  GlobalData::setInt("current_level", 4);
  GlobalData::resetData();
  EXPECT_FALSE(GlobalData::hasKey("current_level")) << "every scope is wiped";
  GlobalData::setScope("");
  EXPECT_EQ(GlobalData::intByKey("coins", -1), 0) << "the last step starts a fresh balance";
  EXPECT_FALSE(GlobalData::hasKey("name"));
  EXPECT_EQ(GlobalData::intByKey("game_level", -1), 29);
  EXPECT_EQ(GlobalData::intByKey("missile_level", -1), 0);
  for (int slot = 0; slot < 9; ++slot)
    EXPECT_EQ(GlobalData::intByKey("rocket_unlock_" + std::to_string(slot), -1), 1) << slot;
  // The slots are 0 to 8, so 9 is the first name that must not exist.
  EXPECT_FALSE(GlobalData::hasKey("rocket_unlock_9"));
  // Three single keys (coins, game_level, missile_level) and nine rocket slots make 12; a larger
  // count means the reset left or wrote something else.
  EXPECT_EQ(Prefs::all().size(), 12u);
}

// ---- Per-game scope ---------------------------------------------------------

TEST_F(GlobalDataTest, ProgressKeysLiveInTheRunningGamesScope) {
  for (const Games::Game& row : Games::all()) {
    const char* game = row.scene;
    SCOPED_TRACE(game);
    // The whole store is compared with an exact list below, so the keys of the previous game must
    // be gone before this one writes.
    Prefs::close();
    GlobalData::setScope(game);
    // The progress keys are written through different methods on purpose (setInt, addValue,
    // addValueSafe, setIntIfBigger), so one that skipped the scope would leave a bare name in the
    // listing.
    GlobalData::setInt(GlobalData::KEY_CURRENT_LEVEL, 3);
    GlobalData::addValue(GlobalData::KEY_SPEED_LEVEL, 2);
    EXPECT_TRUE(GlobalData::addValueSafe(GlobalData::KEY_SIZE_LEVEL, 1));
    EXPECT_TRUE(GlobalData::setIntIfBigger(GlobalData::KEY_AMOUNT_LEVEL, 5));
    GlobalData::setInt(GlobalData::KEY_CAPACITY_LEVEL, 6);
    // These three keys are global: although a scope is set, they must land under their bare names.
    GlobalData::addValue(GlobalData::KEY_COINS, 10);
    GlobalData::toggleSwitch(GlobalData::KEY_PLAY_SOUND);
    GlobalData::setInt(GlobalData::KEY_GAME_LEVEL, 1);

    const std::string g(game);
    std::vector<std::pair<std::string, int32_t>> expected = {
        {"coins", 10},
        {"game_level", 1},
        {g + ".amount_level", 5},
        {g + ".capacity_level", 6},
        {g + ".current_level", 3},
        {g + ".size_level", 1},
        {g + ".speed_level", 2},
        {"play_sound", 1},
    };
    // The game's name decides where its keys fall among the bare ones: "balloongun." sorts before
    // "coins", "nogravityrace." after "game_level". The stored list is not sorted here, so the
    // comparison relies on Prefs::all() giving its keys in order.
    std::sort(expected.begin(), expected.end());
    std::vector<std::pair<std::string, int32_t>> stored;
    // std::get throws if a value was stored as another type than int32, which fails the test too.
    for (auto& [k, v] : Prefs::all()) stored.emplace_back(k, std::get<int32_t>(v));
    EXPECT_EQ(stored, expected);
    // Reads go through the same scope; other scopes and the bare names are apart.
    EXPECT_EQ(GlobalData::intByKey(GlobalData::KEY_CURRENT_LEVEL, -1), 3);
    EXPECT_TRUE(GlobalData::hasKey(GlobalData::KEY_SPEED_LEVEL));
    EXPECT_EQ(GlobalData::intByKeyIn(game, GlobalData::KEY_CURRENT_LEVEL, -1), 3);
    // An empty game name means the bare key, which nothing has written, so the default comes back.
    EXPECT_EQ(GlobalData::intByKeyIn("", GlobalData::KEY_CURRENT_LEVEL, -1), -1);
    EXPECT_EQ(GlobalData::intByKeyIn(game, GlobalData::KEY_COINS, -1), 10) << "global keys ignore the scope";
    GlobalData::deleteKey(GlobalData::KEY_CURRENT_LEVEL);
    // Asks Prefs for the full stored name, which proves that deleteKey went through the scope as
    // the writes did.
    EXPECT_FALSE(Prefs::hasKey(g + ".current_level"));
    GlobalData::setScope("");
    EXPECT_EQ(GlobalData::intByKey(GlobalData::KEY_SPEED_LEVEL, -1), -1) << "outside a game the keys are bare";
  }
}

TEST_F(GlobalDataTest, GamesKeepTheirProgressApart) {
  GlobalData::setScope("nogravityrace");
  GlobalData::addValue(GlobalData::KEY_CURRENT_LEVEL, 1);
  GlobalData::setScope("balloongun");
  // Writing 0 here must not touch the 1 stored for nogravityrace; with a shared key the first
  // check below would read 0.
  GlobalData::setInt(GlobalData::KEY_CURRENT_LEVEL, 0);  // opening another game
  GlobalData::addValue(GlobalData::KEY_SPEED_LEVEL, 1);
  GlobalData::setScope("goshopping");
  GlobalData::addValue(GlobalData::KEY_SPEED_LEVEL, 3);
  EXPECT_EQ(GlobalData::intByKeyIn("nogravityrace", GlobalData::KEY_CURRENT_LEVEL, -1), 1);
  EXPECT_EQ(GlobalData::intByKeyIn("balloongun", GlobalData::KEY_SPEED_LEVEL, -1), 1);
  EXPECT_EQ(GlobalData::intByKeyIn("goshopping", GlobalData::KEY_SPEED_LEVEL, -1), 3);
}

TEST_F(GlobalDataTest, ScopeIsOnlyEverAMiniGame) {
  LogCapture log;
  // A name that is not a game is refused with one log line, and the scope stays empty.
  GlobalData::setScope("menu");
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(GlobalData::scope(), "");
  // The prefix is added just when both conditions hold: the key is a progress key and the game
  // name is not empty. The next two lines each break one of them.
  EXPECT_EQ(GlobalData::scopedKey("balloonrace", "current_level"), "balloonrace.current_level");
  EXPECT_EQ(GlobalData::scopedKey("balloonrace", "coins"), "coins");
  EXPECT_EQ(GlobalData::scopedKey("", "current_level"), "current_level");
}

// ---- Migration from the earlier layout --------------------------------------

TEST_F(GlobalDataTest, MigrationGivesEveryGameTheOldProgressOnce) {
  // Written through Prefs directly, so the names go in exactly as the older layout had them,
  // whatever the scope.
  Prefs::setInt("current_level", 4);
  Prefs::setInt("speed_level", 2);
  Prefs::setInt("balloongun.current_level", 7);  // already played since
  Prefs::setInt("coins", 90);
  Prefs::setInt("tip", 1);
  ASSERT_TRUE(GlobalData::migrateStore());

  // Kept to compare with the store after a second migration.
  auto after = Prefs::all();
  for (const Games::Game& g : Games::all()) {
    const char* game = g.scene;
    SCOPED_TRACE(game);
    // A value a game already has under its own name wins over the old shared one: balloongun keeps
    // its 7, the others receive the 4.
    EXPECT_EQ(GlobalData::intByKeyIn(game, "current_level", -1), std::string(game) == "balloongun" ? 7 : 4);
    EXPECT_EQ(GlobalData::intByKeyIn(game, "speed_level", -1), 2);
    EXPECT_FALSE(Prefs::hasKey(GlobalData::scopedKey(game, "size_level"))) << "nothing made up";
  }
  EXPECT_FALSE(Prefs::hasKey("current_level"));
  EXPECT_FALSE(Prefs::hasKey("speed_level"));
  EXPECT_EQ(Prefs::getInt("coins", 0), 90);
  EXPECT_EQ(Prefs::getInt("tip", 0), 1);

  // Idempotent, and a later store of the new layout is left alone.
  Prefs::setInt("nogravityrace.current_level", 9);
  ASSERT_TRUE(GlobalData::migrateStore());
  EXPECT_EQ(Prefs::getInt("nogravityrace.current_level", 0), 9);
  auto again = Prefs::all();
  // This key was changed on purpose between the two migrations, so it is left out of both sides;
  // everything else must be identical.
  std::erase_if(again, [](auto& kv) { return kv.first == "nogravityrace.current_level"; });
  std::erase_if(after, [](auto& kv) { return kv.first == "nogravityrace.current_level"; });
  EXPECT_EQ(again, after);
}

// The binary migrates a store of the earlier layout when it opens it, and its
// report shows the stored names as they are.
TEST(GlobalDataMigrationRunTest, TheGameMigratesAnOldStoreAtStartAndReportsTheScopedNames) {
  TempDir dir;
  const std::string path = dir.file("prefs.db");
  ASSERT_TRUE(Prefs::open(path));
  Prefs::setInt("current_level", 3);
  Prefs::setInt("coins", 12);
  // The store is closed before the game starts, so the run works on the finished file with no
  // connection of this process beside it.
  Prefs::close();
  const GameRun run = GameRun::command("--headless --scene menu --frames 3 --report --prefs " + path);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const Json& r = run.report;
  ASSERT_FALSE(r.is_discarded()) << run.out;
  EXPECT_FALSE(r["prefs"].contains("current_level"));
  for (const Games::Game& g : Games::all()) EXPECT_EQ(r["prefs"][std::string(g.scene) + ".current_level"], 3) << g.scene;
  EXPECT_EQ(r["prefs"]["coins"], 12);
}

// ---- Two running copies on one store -----------------------------------------

// Forks `n` children that each wait for the start signal and then run `work`
// against the store at `path`; returns their exit codes.
std::vector<int> runTogether(const std::string& path, int n, int (*work)()) {
  Prefs::close();  // no file connection may cross the fork
  // The pipe serves as a starting gate; no byte is ever written to it. A read on it returns 0 once
  // all copies of the write end are closed, which happens for the waiting children at the same
  // time.
  int go[2];
  if (pipe(go) != 0) return {};
  std::vector<pid_t> kids;
  for (int i = 0; i < n; ++i) {
    pid_t pid = fork();
    if (pid == 0) {
      // The child inherits the write end as well. If it kept it open, its own read below would
      // never see the end of the pipe.
      close(go[1]);
      // A store in memory would be private to each child, so the copies would not compete at all;
      // 100 tells this apart from the codes returned by work.
      if (!Prefs::open(path) || Prefs::inMemory()) _exit(100);
      char c;
      while (read(go[0], &c, 1) > 0) {}  // closed by the parent: all start at once
      // _exit ends the child without running the test program's exit handlers or flushing output
      // buffers copied from the parent.
      _exit(work());
    }
    kids.push_back(pid);
  }
  close(go[0]);
  // Closes the last write end and so releases the children.
  close(go[1]);
  std::vector<int> codes;
  for (pid_t pid : kids) {
    int status = 0;
    waitpid(pid, &status, 0);
    // 200 stands for a child that did not exit by itself, for instance one ended by a signal.
    codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 200);
  }
  return codes;
}

TEST(GlobalDataConcurrencyTest, TwoCopiesAddingCoinsLoseNone) {
  TempDir dir;
  const std::string path = dir.file("prefs.db");
  std::vector<int> codes = runTogether(path, 2, [] {
    // Two children with 1500 additions each must give 3000. If reading and writing back were
    // separate steps, both could read the same balance and one coin would vanish.
    for (int i = 0; i < 1500; ++i) GlobalData::addValue(GlobalData::KEY_COINS, 1);
    return 0;
  });
  EXPECT_EQ(codes, std::vector<int>({0, 0}));
  ASSERT_TRUE(Prefs::open(path));
  EXPECT_EQ(GlobalData::intByKey(GlobalData::KEY_COINS, 0), 3000);
  Prefs::close();
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".corrupt-"), std::string::npos) << e.path();
}

TEST(GlobalDataConcurrencyTest, TwoCopiesBuyingWithTheSameCoinsGetOneUpgrade) {
  TempDir dir;
  const std::string path = dir.file("prefs.db");
  // Whether the two purchases really overlap is up to the scheduler, so the race is run 20 times,
  // each from a balance of 100 and no upgrade.
  for (int trial = 0; trial < 20; ++trial) {
    SCOPED_TRACE(trial);
    ASSERT_TRUE(Prefs::open(path));
    GlobalData::deleteAll();
    GlobalData::setInt(GlobalData::KEY_COINS, 100);
    std::vector<int> codes = runTogether(path, 2, [] {
      GlobalData::setScope("goshopping");
      // The first child takes 100 - 100 = 0; for the second, 0 - 100 is below zero, so it is
      // refused and exits with 1 before raising the upgrade.
      if (!GlobalData::addValueSafe(GlobalData::KEY_COINS, -100)) return 1;
      GlobalData::addValue(GlobalData::KEY_SPEED_LEVEL, 1);
      return 0;
    });
    // runTogether returns an empty list when it cannot make its pipe.
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0), 1) << "exactly one purchase is granted";
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 1), 1);
    ASSERT_TRUE(Prefs::open(path));
    EXPECT_EQ(GlobalData::intByKey(GlobalData::KEY_COINS, -1), 0);
    // The scope was set in the children, and a fork shares no memory back, so the parent names the
    // game in the read.
    EXPECT_EQ(GlobalData::intByKeyIn("goshopping", GlobalData::KEY_SPEED_LEVEL, -1), 1);
    Prefs::close();
  }
}

// A win pays coins and level, a purchase takes coins and raises an upgrade:
// when the second write fails, the first is not kept either.
TEST_F(GlobalDataTest, PaidPairsAreStoredWholeOrNotAtAll) {
  // Every case starts from 100 coins, level 3 and no speed upgrade. A win of 15 that is stored
  // gives 115 and level 4; a purchase for 60 gives 40 and speed 1. Where a write fails or the
  // price is 101, all three values must be as at the start.
  struct Case {
    const char* name;
    // The name as stored, scope included; "none" matches no key written here, so those payments go
    // through.
    const char* failing;  // keys whose writes fail
    bool (*pay)();
    bool paid;
    int32_t coins, level, speed;
  } cases[] = {
      {"win", "nogravityrace.current_level", [] { return GlobalData::payLevelWon(15); }, false, 100, 3, 0},
      {"win, all stored", "none", [] { return GlobalData::payLevelWon(15); }, true, 115, 4, 0},
      {"purchase", "nogravityrace.speed_level", [] { return GlobalData::buyUpgrade(GlobalData::KEY_SPEED_LEVEL, 60); }, false, 100, 3, 0},
      {"purchase, all stored", "none", [] { return GlobalData::buyUpgrade(GlobalData::KEY_SPEED_LEVEL, 60); }, true, 40, 3, 1},
      {"purchase too dear", "none", [] { return GlobalData::buyUpgrade(GlobalData::KEY_SPEED_LEVEL, 101); }, false, 100, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_TRUE(Prefs::open(dir.file("prefs.db")));
    GlobalData::setScope("nogravityrace");
    GlobalData::setInt(GlobalData::KEY_COINS, 100);
    GlobalData::setInt(GlobalData::KEY_CURRENT_LEVEL, 3);
    // The fault is set up after the starting values, since the level's own first write would fail
    // otherwise.
    ASSERT_TRUE(failWritesOf(dir.file("prefs.db"), c.failing));
    {
      LogCapture quiet;
      EXPECT_EQ(c.pay(), c.paid);
    }
    EXPECT_EQ(GlobalData::intByKey(GlobalData::KEY_COINS, -1), c.coins);
    EXPECT_EQ(GlobalData::intByKey(GlobalData::KEY_CURRENT_LEVEL, -1), c.level);
    // The default is 0 because the speed key does not exist until a purchase succeeds.
    EXPECT_EQ(GlobalData::intByKey(GlobalData::KEY_SPEED_LEVEL, 0), c.speed);
    Prefs::close();
    GlobalData::setScope("");
  }
}

// Hand-edited progress outside its range reads clamped, with one line per
// key however often it is read; other keys and missing ones are as stored.
TEST_F(GlobalDataTest, StoredProgressReadsWithinItsRange) {
  struct Case {
    const char* key;
    int32_t stored, read;
    bool warned;
  } cases[] = {
      {GlobalData::KEY_CURRENT_LEVEL, kMax, GlobalData::MAX_LEVEL, true},
      {GlobalData::KEY_CURRENT_LEVEL, -5, 0, true},
      {GlobalData::KEY_CURRENT_LEVEL, 41, 41, false},
      {GlobalData::KEY_SPEED_LEVEL, kMax, GlobalData::MAX_UPGRADE_LEVEL, true},
      {GlobalData::KEY_CAPACITY_LEVEL, -kMax - 1, 0, true},
      {GlobalData::KEY_COINS, kMax, kMax, false},
  };
  GlobalData::setScope("balloongun");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(c.stored));
    GlobalData::resetRandomKeysForTest();  // forgets the warnings given
    GlobalData::setScope("balloongun");
    GlobalData::setInt(c.key, c.stored);
    LogCapture log;
    // Six reads through two methods must share a single warning per key. The coins case shows that
    // clamping is limited to progress keys: kMax is read back as stored.
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(GlobalData::intByKey(c.key, -1), c.read);
      EXPECT_EQ(GlobalData::intByKeyIn("balloongun", c.key, -1), c.read);
    }
    EXPECT_EQ(log.lines().size(), c.warned ? 1u : 0u);
  }
  GlobalData::deleteKey(GlobalData::KEY_CURRENT_LEVEL);
  // The caller's default is returned untouched: -1 comes back although a stored negative level
  // would read as 0.
  EXPECT_EQ(GlobalData::intByKey(GlobalData::KEY_CURRENT_LEVEL, -1), -1) << "a missing key reads as the default";
  GlobalData::setScope("");
}

// Coins at the limit: one warning, not one per credit.
TEST_F(GlobalDataTest, CreditsAtTheLimitWarnOnce) {
  GlobalData::setInt(GlobalData::KEY_COINS, kMax);
  LogCapture log;
  for (int i = 0; i < 5; ++i) GlobalData::addValue(GlobalData::KEY_COINS, 10);
  EXPECT_EQ(GlobalData::intByKey(GlobalData::KEY_COINS, 0), kMax);
  EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(GlobalDataTest, IslandsUseEveryIslandOncePerBlockAndLeaveTheGeneratorAlone) {
  // The generator is shared with the rest of the game, so working out an island must leave its
  // state exactly as it was.
  const Random::State before = Random::state();
  std::vector<int32_t> firstRun;
  for (int32_t level = 0; level < 40; ++level)
    firstRun.push_back(GlobalData::getIslandIdByLevel(5, level));
  EXPECT_EQ(Random::state(), before);

  std::set<std::vector<int32_t>> orders;
  // 40 levels on 5 islands make 8 blocks; block 2, for example, covers levels 10 to 14 and must
  // hold each island once.
  for (size_t block = 0; block < 8; ++block) {
    std::vector<int32_t> ids(firstRun.begin() + static_cast<long>(block * 5),
                             firstRun.begin() + static_cast<long>(block * 5 + 5));
    EXPECT_TRUE(isPermutation(ids, 5)) << "block " << block;
    orders.insert(ids);
  }
  // With one fixed order the set would hold a single entry. Two blocks may still agree by chance,
  // so more than one is all that is asked.
  EXPECT_GT(orders.size(), 1u);  // the order depends on the block

  // The same level gives the same island whatever was drawn in between.
  Random::initState(999);
  Random::range(0, 100);
  // Asking from the last level back to the first, after a new seed and a draw, shows that the
  // answer depends on the arguments and not on earlier calls.
  for (int32_t level = 39; level >= 0; --level)
    EXPECT_EQ(GlobalData::getIslandIdByLevel(5, level), firstRun[static_cast<size_t>(level)]);

  EXPECT_EQ(GlobalData::getIslandIdByLevel(1, 12345), 0);
}

TEST_F(GlobalDataTest, IslandsRejectImpossibleArguments) {
  struct Case {
    int32_t islands, level;
  };
  // No islands, a negative number of them and a negative level each give island 0 and one log
  // line.
  for (Case c : {Case{0, 3}, Case{-2, 3}, Case{5, -1}}) {
    LogCapture log;
    EXPECT_EQ(GlobalData::getIslandIdByLevel(c.islands, c.level), 0);
    EXPECT_EQ(log.lines().size(), 1u);
  }
}

TEST_F(GlobalDataTest, RandomIndicesCycleThroughEveryIndex) {
  // The key must be registered before the first draw, as its count sets the range: here 0 to 3.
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
    // Draws seedValue % 5 + 1 indices: one for seed 5, five for seed 4. That is at most five of
    // six, so the cycle is not used up and the store holds the last index instead of -1.
    for (int32_t i = 0; i <= seedValue % 5; ++i) last = GlobalData::getNextRandomIndex("tip");
    ASSERT_EQ(GlobalData::intByKey("tip", -99), last);

    // Forgets just what is in memory. The stored index stays, which is what a new process would
    // find.
    GlobalData::resetRandomKeysForTest();  // the game restarts
    GlobalData::registerRandomKey("tip", 6);
    // The first draw after the restart repeats the index handed out last, then the cycle goes on
    // from there.
    EXPECT_EQ(GlobalData::getNextRandomIndex("tip"), last);
    // The rest of the resumed cycle: distinct, in range, and it ends with -1.
    std::set<int32_t> rest{last};
    while (GlobalData::intByKey("tip", -99) != -1) {
      int32_t a = GlobalData::getNextRandomIndex("tip");
      EXPECT_TRUE(a >= 0 && a < 6);
      // An assertion rather than an expectation, because it also ends the loop: a repeated index
      // stops the test even if -1 never comes.
      ASSERT_TRUE(rest.insert(a).second) << a << " handed out twice";
    }
    std::vector<int32_t> next;
    for (int i = 0; i < 6; ++i) next.push_back(GlobalData::getNextRandomIndex("tip"));
    // Once the resumed cycle is used up, the next one must be complete again.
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
    // The value is stored after the registration and before the first draw, so that draw has to
    // cope with it. 7 lies outside 0 to 4, and "2" would be a usable index but has the wrong type.
    c.store();
    std::vector<int32_t> got;
    for (int i = 0; i < 5; ++i) got.push_back(GlobalData::getNextRandomIndex("tip"));
    EXPECT_TRUE(isPermutation(got, 5)) << c.what;
  }
}

TEST_F(GlobalDataTest, RandomIndexMisuseIsLoggedNotFatal) {
  {
    LogCapture log;
    // An unregistered key gives 0 and a log line, and nothing may be stored for it.
    EXPECT_EQ(GlobalData::getNextRandomIndex("nokey"), 0);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0], "Do you forget call GlobalData.RegisterRandomKey(nokey) first?");
    EXPECT_FALSE(GlobalData::hasKey("nokey"));
  }
  {
    LogCapture log;
    GlobalData::registerRandomKey("tip", 3);
    // The second registration is logged and ignored. The first count of 3 stays in force, so nine
    // draws, three cycles, never reach 3.
    GlobalData::registerRandomKey("tip", 10);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(GlobalData::s_data.at("tip").count, 3);
    for (int i = 0; i < 9; ++i) EXPECT_LT(GlobalData::getNextRandomIndex("tip"), 3);
  }
  {
    LogCapture log;
    GlobalData::registerRandomKey("none", 0);
    EXPECT_EQ(GlobalData::getNextRandomIndex("none"), 0);
    // One line comes from registering with a count of 0 and one from the draw, which still returns
    // 0 and stores nothing.
    EXPECT_EQ(log.lines().size(), 2u);
    EXPECT_FALSE(GlobalData::hasKey("none"));
  }
}

// A child on the store at `path` that does `step` over and over, writing
// each value it returns to a pipe once that value is committed (no value:
// the step failed, and so does the child). It is killed by SIGKILL once
// `reports` values have come, or at once when `reports` is 0; `lastSeen` is
// raised to the largest value reported, those still in the pipe included.
template <class Step>
::testing::AssertionResult killAfterReports(const std::string& path, int reports, int32_t& lastSeen, Step step) {
  Prefs::close();  // no file connection may cross the fork
  int fds[2];
  if (pipe(fds) != 0) return ::testing::AssertionFailure() << "no pipe";
  const pid_t pid = fork();
  if (pid < 0) return ::testing::AssertionFailure() << "no fork";
  if (pid == 0) {
    close(fds[0]);
    if (!Prefs::open(path) || Prefs::inMemory()) _exit(3);
    for (;;) {
      const std::optional<int32_t> v = step();
      if (!v) _exit(4);
      // Four bytes are far below the size up to which POSIX keeps pipe writes whole, so the parent
      // never sees half a value. If the pipe is full, the child waits here until it is killed.
      if (write(fds[1], &*v, sizeof *v) != sizeof *v) _exit(1);
    }
  }
  // The parent gives up its write end, so that its reads can reach the end of the pipe once the
  // child is dead.
  close(fds[1]);
  int32_t v = 0;
  // The count is tested before the read, so with 0 reports nothing is awaited. A child that ends
  // early closes the pipe, which ends the loop as well.
  for (int i = 0; i < reports && read(fds[0], &v, sizeof v) == sizeof v; ++i) lastSeen = std::max(lastSeen, v);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  // Values already in the pipe were committed before they were reported.
  while (read(fds[0], &v, sizeof v) == sizeof v) lastSeen = std::max(lastSeen, v);
  close(fds[0]);
  // A child that left through one of its own _exit calls was not killed, so the round proves
  // nothing and counts as failed.
  if (!WIFSIGNALED(status)) return ::testing::AssertionFailure() << "child ended by itself: " << status;
  return ::testing::AssertionSuccess();
}

// A killed process keeps every coin it had finished adding.
TEST(GlobalDataCrashTest, SigkillNeverLosesAnAddedCoin) {
  TempDir dir;
  const std::string path = dir.file("prefs.db");
  // All rounds use the same file, one coin each, so after round 3 the balance must be 3.
  for (int round = 1; round <= 5; ++round) {
    Prefs::close();  // no file connection may cross the fork
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      // A failed open is reported too, so the parent gets an answer instead of waiting for one.
      char ok = Prefs::open(path) && !Prefs::inMemory() ? '1' : 'F';
      if (ok == '1') GlobalData::addValue("coins", 1);
      // The report follows the return of addValue, and the child then just idles; the kill
      // therefore falls after the coin was added.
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
  // The fixed seed repeats the numbers of reports awaited; the exact moment of each kill still
  // varies with timing.
  std::mt19937 rng(20261223);
  int32_t lastSeen = 0;
  for (int round = 0; round < 20; ++round) {
    // Let it run for a random number of reported writes (sometimes none).
    const int want = std::uniform_int_distribution<int>(0, 40)(rng);
    ASSERT_TRUE(killAfterReports(path, want, lastSeen, [] {
      GlobalData::addValue("coins", 1);
      return std::optional<int32_t>(GlobalData::intByKey("coins", 0));
    }));

    LogCapture log;
    ASSERT_TRUE(Prefs::open(path));
    EXPECT_FALSE(Prefs::inMemory());
    // The store may be ahead of the reports: a child killed after adding coin 13 but before
    // reporting it leaves lastSeen at 12. The balance is not reset between rounds, so lastSeen
    // carries over.
    EXPECT_GE(Prefs::getInt("coins", 0), lastSeen) << "round " << round;
    EXPECT_FALSE(log.contains("corrupt")) << "round " << round;
    Prefs::close();
  }
  // Without any report the comparisons above would be against 0 and would prove nothing.
  EXPECT_GT(lastSeen, 0);
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".corrupt-"), std::string::npos);
}

// A thousand kills at random moments of a run that keeps winning levels:
// every time the store opens whole, with coins and level paid together (a
// level is never paid without its coins or twice) and nothing reported lost.
TEST(GlobalDataCrashLong, AThousandKillsNeitherLoseAWinNorPayOneTwice) {
  TempDir dir;
  const std::string path = dir.file("prefs.db");
  constexpr int32_t kCoinsPerWin = 10;
  std::mt19937 rng(28);
  int32_t lastSeen = 0;
  for (int round = 0; round < 1000; ++round) {
    const int want = std::uniform_int_distribution<int>(0, 3)(rng);
    ASSERT_TRUE(killAfterReports(path, want, lastSeen, [] {
      // The scope is set inside the step because the work happens in the child; the parent reads
      // the full stored name instead.
      GlobalData::setScope("nogravityrace");
      // An empty result makes the child exit by itself, which fails the round.
      if (!GlobalData::payLevelWon(kCoinsPerWin)) return std::optional<int32_t>();
      return std::optional<int32_t>(GlobalData::intByKey(GlobalData::KEY_CURRENT_LEVEL, 0));
    }));

    ASSERT_TRUE(Prefs::open(path));
    const int32_t level = Prefs::getInt("nogravityrace.current_level", 0);
    // At level 7 there must be 70 coins. A kill between two separate writes would leave, say, 70
    // coins at level 6.
    ASSERT_EQ(Prefs::getInt("coins", 0), kCoinsPerWin * level) << "round " << round << ": a level paid without its coins";
    ASSERT_GE(level, lastSeen) << "round " << round;
  }
  Prefs::close();
  // The rounds await 1.5 reports on average, about 1500 in all, so 100 is a low bar that just
  // shows wins were really made.
  EXPECT_GT(lastSeen, 100);
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".corrupt-"), std::string::npos);
}

}  // namespace
