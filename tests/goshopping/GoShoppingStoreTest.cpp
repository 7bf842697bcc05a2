// What the truck reads from and writes to the store: purchases are whole or
// nothing, and levels from a hand-edited or corrupt store stay in range.
#include <sqlite3.h>

#include <climits>
#include <set>

#include "../platform/prefs/TempDir.h"
#include "GoShoppingTestKit.h"
#include "core/Lang.h"
#include "platform/base/Log.h"
#include "platform/prefs/Prefs.h"

namespace {

using M = GoShoppingMain;

class GoShoppingStoreTest : public GoShoppingFixture {};

// The level write of a purchase fails (a trigger stands in for a kill or a
// full disk right after the coins were taken): nothing is bought and no coin
// is lost.
TEST_F(GoShoppingStoreTest, APurchaseWhoseLevelCannotBeStoredCostsNothing) {
  TempDir dir;
  const std::string path = dir.file("prefs.db");
  ASSERT_TRUE(Prefs::open(path));
  GlobalData::setInt(GlobalData::KEY_CURRENT_LEVEL, 1);
  GlobalData::setInt(GlobalData::KEY_COINS, 100);
  GoShoppingMain* m = loadToReady();
  ASSERT_NE(m, nullptr);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TRIGGER no_upgrade BEFORE INSERT ON prefs WHEN NEW.key = 'goshopping.capacity_level' "
                         "BEGIN SELECT RAISE(ABORT, 'no space'); END;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  {
    LogCapture quiet;
    tapNamed("Canvas/normal/bottom/btn_upgrade_capacity", 2);
  }
  EXPECT_EQ(stored(GlobalData::KEY_COINS), 100) << "coins taken for nothing";
  EXPECT_EQ(stored(GlobalData::KEY_CAPACITY_LEVEL), 0);
  // Another upgrade still buys, coins and level together.
  tapNamed("Canvas/normal/bottom/btn_upgrade_amount", 2);
  EXPECT_EQ(stored(GlobalData::KEY_COINS), 0);
  EXPECT_EQ(stored(GlobalData::KEY_AMOUNT_LEVEL), 1);
}

// Stored values out of range, by class: each is held to its range with one
// log line, the street plays, and the store keeps what it held.
TEST_F(GoShoppingStoreTest, StoredLevelsOutOfRangeAreHeldToTheirRangeWithOneLine) {
  const struct {
    const char* key;
    int32_t value;
    int32_t used;
  } cases[] = {
      {GlobalData::KEY_AMOUNT_LEVEL, 1000000, ShoppingBus::MAX_UPGRADE_LEVEL},
      {GlobalData::KEY_AMOUNT_LEVEL, INT32_MAX, ShoppingBus::MAX_UPGRADE_LEVEL},
      {GlobalData::KEY_SPEED_LEVEL, INT32_MAX, ShoppingBus::MAX_UPGRADE_LEVEL},
      {GlobalData::KEY_CAPACITY_LEVEL, INT32_MIN, 0},
      {GlobalData::KEY_CAPACITY_LEVEL, -7, 0},
      {GlobalData::KEY_CURRENT_LEVEL, INT32_MAX, M::MAX_LEVEL},
      {GlobalData::KEY_CURRENT_LEVEL, INT32_MIN, 0},
  };
  std::set<std::string> told;
  for (auto c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(c.value));
    GlobalData::deleteAll();
    GlobalData::setInt(c.key, c.value);
    if (c.key != GlobalData::KEY_CURRENT_LEVEL) GlobalData::setInt(GlobalData::KEY_CURRENT_LEVEL, 1);
    GlobalData::setInt(GlobalData::KEY_COINS, 5000);
    LogCapture log;
    GoShoppingMain* m = loadToReady();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->_mode, M::MODE_READY);
    ShoppingBus& bus = *m->_bus;
    if (c.key == GlobalData::KEY_CURRENT_LEVEL) {
      EXPECT_EQ(m->_level, c.used);
      EXPECT_EQ(m->levelLabel->text, Lang::text("common.level", {{"level", int64_t{c.used} + 1}}));
    } else {
      EXPECT_EQ(ShoppingBus::storedUpgradeLevel(c.key), c.used);
      EXPECT_EQ(bus.maxWorkerAmount, ShoppingBus::workerAmountForLevel(
                                         ShoppingBus::storedUpgradeLevel(GlobalData::KEY_AMOUNT_LEVEL)));
      EXPECT_GE(bus.capacity, 100);
      EXPECT_LE(bus.capacity, 1000);
      EXPECT_GE(bus._createWorkerInterval, 0.001f);
      const std::string button = c.key == GlobalData::KEY_AMOUNT_LEVEL  ? "btn_upgrade_amount"
                                 : c.key == GlobalData::KEY_SPEED_LEVEL ? "btn_upgrade_speed"
                                                                        : "btn_upgrade_capacity";
      EXPECT_EQ(textOf(m->gameObject(), "normal/bottom/" + button + "/level"), "Lv." + std::to_string(c.used + 1));
      // At the top of the range a purchase is refused and costs nothing.
      if (c.used == ShoppingBus::MAX_UPGRADE_LEVEL) {
        tapNamed("Canvas/normal/bottom/" + button, 2);
        EXPECT_EQ(stored(GlobalData::KEY_COINS), 5000);
      }
    }
    // Said, and not per read: the store's wide range and the truck's narrower
    // one each speak at most once a key; the stored row is left as it was.
    EXPECT_LE(log.count("is outside"), 2);
    if (told.insert(c.key).second) {
      EXPECT_GE(log.count("is outside"), 1) << "the first bad value of a key is named";
    }
    EXPECT_EQ(Prefs::getInt(std::string("goshopping.") + c.key, 0), c.value) << "the store is left as it was";
  }
}

}  // namespace
