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
  static constexpr const char* KEY_CURRENT_LEVEL = "current_level";  // zero-based level to play
  static constexpr const char* KEY_COINS = "coins";                  // coin balance
  // Upgrade levels: speed; balloon size (gun); workers and capacity (truck).
  static constexpr const char* KEY_SPEED_LEVEL = "speed_level";
  static constexpr const char* KEY_SIZE_LEVEL = "size_level";
  static constexpr const char* KEY_AMOUNT_LEVEL = "amount_level";
  static constexpr const char* KEY_CAPACITY_LEVEL = "capacity_level";
  // Settings switches: 0 = on, 1 = off.
  static constexpr const char* KEY_PLAY_SOUND = "play_sound";
  static constexpr const char* KEY_PHONE_VIBRATE = "phone_vibrate";
  static constexpr const char* KEY_PLAYER_NAME = "player_name";  // a text of at most 16 characters
  // Written only by resetData; the prefix is followed by slot 0 … MISSILE_MAX-1.
  static constexpr const char* KEY_GAME_LEVEL = "game_level";
  static constexpr const char* KEY_MISSILE_LEVEL = "missile_level";
  static constexpr const char* KEY_ROCKET_UNLOCK_PREFIX = "rocket_unlock_";

  class RandomIndexData {
   public:
    explicit RandomIndexData(int32_t count) : count(count) {}
    int32_t count;
    std::deque<int32_t> tmpList;  // indices left in this cycle, front first
  };

  // Registered random-index keys; process lifetime only, never stored.
  static std::map<std::string, RandomIndexData> s_data;

  static void setInt(const std::string& key, int32_t val);
  static void setFloat(const std::string& key, float val);
  static void setString(const std::string& key, const std::string& val);
  static int32_t intByKey(const std::string& key, int32_t def);
  static float floatByKey(const std::string& key, float def);
  static std::string stringByKey(const std::string& key, const std::string& def);
  static bool hasKey(const std::string& key);
  static void deleteKey(const std::string& key);
  static void deleteAll();

  // stored + v (missing counts as 0); saturates at the int32 limits.
  static void addValue(const std::string& key, int32_t v);
  // Stores stored + v unless that is negative; false when nothing was stored
  // (also when the write itself failed, so a purchase is never granted for
  // coins still on disk).
  static bool addValueSafe(const std::string& key, int32_t v);
  // Stores val only if it is bigger than the stored value (missing = 0).
  static bool setIntIfBigger(const std::string& key, int32_t val);
  // A settings switch: 1 if it was not 1, else 0. Returns the new value.
  static int32_t toggleSwitch(const std::string& key);

  static void registerRandomKey(const std::string& key, int32_t count);
  static int32_t getNextRandomIndex(const std::string& key);
  static int32_t getIslandIdByLevel(int32_t islandCount, int32_t level);
  static void resetData();

  // Forgets every registered key, as a restart of the game does.
  static void resetRandomKeysForTest();
};
