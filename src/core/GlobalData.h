#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <string>

// Everything that outlives a run of the game, over the preference store:
// defaults for missing keys, guarded read-modify-write updates, shuffled
// index cycles that survive a restart, and the island of a level.
class GlobalData {
 public:
  static constexpr int32_t APP_ID = 1;
  static constexpr int32_t MISSILE_MAX = 9;

  // Storage keys. Every stored value of the game lives under one of these
  // (plus the keys given to registerRandomKey); all are int32 and read with
  // default 0.
  //
  // Progress keys (scoped): each mini-game keeps its own, stored as
  // "<game>.<key>" for the game that is running ("balloongun.current_level").
  // Callers always pass the plain names below; the scope is applied beneath.
  static constexpr const char* KEY_CURRENT_LEVEL = "current_level";  // zero-based level to play
  // Upgrade levels: speed; balloon size (gun); workers and capacity (truck).
  static constexpr const char* KEY_SPEED_LEVEL = "speed_level";
  static constexpr const char* KEY_SIZE_LEVEL = "size_level";
  static constexpr const char* KEY_AMOUNT_LEVEL = "amount_level";
  static constexpr const char* KEY_CAPACITY_LEVEL = "capacity_level";
  // Stored progress is read within these ranges (a hand-edited 2147483647
  // would overflow every "level + 1"); a value outside is clamped with one
  // log line per key. Nothing is written back.
  static constexpr int32_t MAX_LEVEL = 100000;        // "current_level"
  static constexpr int32_t MAX_UPGRADE_LEVEL = 1000;  // the upgrade levels
  static constexpr const char* SCOPED_KEYS[] = {KEY_CURRENT_LEVEL, KEY_SPEED_LEVEL, KEY_SIZE_LEVEL,
                                                KEY_AMOUNT_LEVEL, KEY_CAPACITY_LEVEL};

  // Global keys (one for the whole game, whatever runs).
  static constexpr const char* KEY_COINS = "coins";  // the one coin balance
  // Settings switches: 0 = on, 1 = off.
  static constexpr const char* KEY_PLAY_SOUND = "play_sound";
  static constexpr const char* KEY_PHONE_VIBRATE = "phone_vibrate";
  static constexpr const char* KEY_PLAYER_NAME = "player_name";  // a text of at most 16 characters
  static constexpr const char* KEY_QUALITY = "quality";  // text "low" or "high"; unset: fit the device
  static constexpr const char* KEY_LANGUAGE = "language";  // text "en", "zh-Hans" or "es"; unset: the device's
  // Written only by resetData; the prefix is followed by slot 0 … MISSILE_MAX-1.
  static constexpr const char* KEY_GAME_LEVEL = "game_level";
  static constexpr const char* KEY_MISSILE_LEVEL = "missile_level";
  static constexpr const char* KEY_ROCKET_UNLOCK_PREFIX = "rocket_unlock_";

  class RandomIndexData {
   public:
    explicit RandomIndexData(int32_t n) : count(n) {}
    int32_t count;
    std::deque<int32_t> tmpList;  // indices left in this cycle, front first
  };

  // Registered random-index keys; process lifetime only, never stored.
  static std::map<std::string, RandomIndexData> s_data;

  // ---- Scope ----
  static bool isScopedKey(const std::string& key);
  static bool isGame(const std::string& name);
  // The running mini-game: the one given to setScope, else the running
  // scene's name when it is a game of the table (core/Games.h), else "" (the
  // menu, tests without a scene), where progress keys are stored bare.
  static std::string scope();
  // Overrides the scene's scope (tests, tools); "" goes back to the scene's.
  // A name that is not a game of the table is refused with a log line.
  static void setScope(const std::string& game);
  // The name `key` is stored under in `game`'s scope ("" = no scope).
  static std::string scopedKey(const std::string& game, const std::string& key);
  // Reads another game's value (the menu shows every game's level).
  static int32_t intByKeyIn(const std::string& game, const std::string& key, int32_t def);

  // Moves a store of the earlier layout (bare progress keys) to the scoped
  // one, in one transaction: every game scope without a value takes the bare
  // value, then the bare key goes. Running it again changes nothing.
  // Returns false when the store refused (nothing changed then).
  static bool migrateStore();

  // ---- Values (keys in the current scope) ----
  static void setInt(const std::string& key, int32_t val);
  static void setFloat(const std::string& key, float val);
  static void setString(const std::string& key, const std::string& val);
  static int32_t intByKey(const std::string& key, int32_t def);
  static float floatByKey(const std::string& key, float def);
  static std::string stringByKey(const std::string& key, const std::string& def);
  static bool hasKey(const std::string& key);
  static void deleteKey(const std::string& key);
  // Every key of every scope.
  static void deleteAll();

  // Each update below is one atomic read-modify-write of the store, so two
  // running copies sharing it never lose an update or pay twice.
  // stored + v (missing counts as 0); saturates at the int32 limits.
  static void addValue(const std::string& key, int32_t v);
  // Stores stored + v unless that is negative; false when nothing was stored
  // (also when the write itself failed, so a purchase is never granted for
  // coins still on disk).
  static bool addValueSafe(const std::string& key, int32_t v);
  // Stores val only if it is bigger than the stored value (missing = 0).
  static bool setIntIfBigger(const std::string& key, int32_t val);
  // A won level: `coins` credited and "current_level" one up in one
  // transaction, so no kill or leave between the two pays a level twice.
  static bool payLevelWon(int32_t coins);
  // An upgrade: `cost` coins off and `upgradeKey` one up in one transaction.
  // False, with nothing changed, when the coins do not cover it or the store
  // failed.
  static bool buyUpgrade(const std::string& upgradeKey, int32_t cost);
  // A settings switch: 1 if it was not 1, else 0. Returns the new value.
  static int32_t toggleSwitch(const std::string& key);

  static void registerRandomKey(const std::string& key, int32_t count);
  static int32_t getNextRandomIndex(const std::string& key);
  static int32_t getIslandIdByLevel(int32_t islandCount, int32_t level);
  static void resetData();

  // Forgets every registered key and the warnings already given, as a
  // restart of the game does.
  static void resetRandomKeysForTest();

 private:
  static std::string s_scope;  // set by setScope; "" = the scene's
  static std::string stored(const std::string& key) { return scopedKey(scope(), key); }
};
