/*
 * Keeps the game's lasting progress in Prefs, with a separate entry per mini-game for the scoped
 * keys, and hands out shuffled indices. The scope is the one set by hand or else the open scene,
 * and scopedKey joins it to the key. Scoped integers are clamped when read, while counters change
 * inside Prefs::update. The index cycles live in s_data, so registerRandomKey has to run before
 * getNextRandomIndex.
 */
#include "core/GlobalData.h"

#include <limits>
#include <set>
#include <vector>

#include "core/Games.h"
#include "core/Utils.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/prefs/Prefs.h"
#include "platform/scene/Engine.h"

std::map<std::string, GlobalData::RandomIndexData> GlobalData::s_data;
std::string GlobalData::s_scope;

namespace {

// The stored int, or 0 for a missing key or one holding another type (as
// intByKey with default 0 reads it).
int64_t storedInt(const std::optional<Prefs::Value>& v) {
  // The wider return type lets callers add to the result without overflow: 2147483647 + 1 still
  // fits and can be checked against the limits.
  return v && std::holds_alternative<int32_t>(*v) ? std::get<int32_t>(*v) : 0;
}

// One line per key and cause, however often the value is read or credited.
std::set<std::string> g_said;
bool firstTime(const std::string& what) { return g_said.insert(what).second; }

// A stored progress value within its range; `def` only for a missing key.
int32_t progressValue(const std::string& stored, const std::string& key, int32_t def) {
  std::optional<Prefs::Value> v = Prefs::get(stored);
  if (!v || !std::holds_alternative<int32_t>(*v)) return Prefs::getInt(stored, def);
  // The bare key picks the range, while the stored name finds the entry. Clamping affects only the
  // returned value: a stored -3 reads as 0 and stays -3 in the store.
  const int32_t hi = key == GlobalData::KEY_CURRENT_LEVEL ? GlobalData::MAX_LEVEL : GlobalData::MAX_UPGRADE_LEVEL;
  const int32_t x = std::get<int32_t>(*v);
  if (x >= 0 && x <= hi) return x;
  const int32_t clamped = x < 0 ? 0 : hi;
  if (firstTime("range " + stored))
    Log::warning("GlobalData: stored \"" + stored + "\" = " + std::to_string(x) + " is outside 0 to " +
                 std::to_string(hi) + "; read as " + std::to_string(clamped));
  return clamped;
}

}  // namespace

// ---- Scope --------------------------------------------------------------------

bool GlobalData::isScopedKey(const std::string& key) {
  for (const char* k : SCOPED_KEYS)
    if (key == k) return true;
  return false;
}

bool GlobalData::isGame(const std::string& name) {
  return Games::find(name) != nullptr;
}

std::string GlobalData::scope() {
  // A scope set by hand wins over the open scene. A scene without a row in Games, such as the
  // menu, gives an empty scope, with which scopedKey leaves keys bare.
  if (!s_scope.empty()) return s_scope;
  const std::string& scene = Engine::instance().sceneName();
  return isGame(scene) ? scene : std::string();
}

void GlobalData::setScope(const std::string& game) {
  if (!game.empty() && !isGame(game)) {
    Log::error("GlobalData.setScope(" + game + "): not a mini-game; keeping the scene's scope");
    // A wrong name also drops a scope set earlier, so the scene decides again.
    s_scope.clear();
    return;
  }
  s_scope = game;
}

std::string GlobalData::scopedKey(const std::string& game, const std::string& key) {
  // For game "balloongun" a scoped key k becomes "balloongun.k"; other keys are shared by all
  // games.
  return !game.empty() && isScopedKey(key) ? game + "." + key : key;
}

int32_t GlobalData::intByKeyIn(const std::string& game, const std::string& key, int32_t def) {
  if (isScopedKey(key)) return progressValue(scopedKey(game, key), key, def);
  return Prefs::getInt(scopedKey(game, key), def);
}

// Gives every game in the table its own copy of each old bare value, then deletes the bare entry,
// so a later run does not move it again.
bool GlobalData::migrateStore() {
  bool moved = false;
  bool ok = Prefs::transaction([&moved] {
    for (const char* key : SCOPED_KEYS) {
      std::optional<Prefs::Value> old = Prefs::get(key);
      if (!old) {
        // A bare key whose row cannot be read is left for a later look.
        if (Prefs::hasKey(key)) Log::warning(std::string("GlobalData: stored \"") + key + "\" is unreadable; left as it is");
        continue;
      }
      for (const Games::Game& game : Games::all()) {
        const std::string k = scopedKey(game.scene, key);
        // A game that already has its own value keeps it, so the bare value does not overwrite
        // that progress.
        if (!Prefs::hasKey(k) && !Prefs::set(k, *old)) return false;
      }
      if (!Prefs::deleteKey(key)) return false;
      moved = true;
    }
    return true;
  });
  if (ok && moved) Log::info("GlobalData: moved the stored progress to one scope per mini-game");
  return ok;
}

// ---- Plain access ---------------------------------------------------------

void GlobalData::setInt(const std::string& key, int32_t val) { Prefs::setInt(stored(key), val); }
void GlobalData::setFloat(const std::string& key, float val) { Prefs::setFloat(stored(key), val); }
void GlobalData::setString(const std::string& key, const std::string& val) {
  Prefs::setString(stored(key), val);
}
int32_t GlobalData::intByKey(const std::string& key, int32_t def) {
  if (isScopedKey(key)) return progressValue(stored(key), key, def);
  return Prefs::getInt(stored(key), def);
}
float GlobalData::floatByKey(const std::string& key, float def) {
  return Prefs::getFloat(stored(key), def);
}
std::string GlobalData::stringByKey(const std::string& key, const std::string& def) {
  return Prefs::getString(stored(key), def);
}
bool GlobalData::hasKey(const std::string& key) { return Prefs::hasKey(stored(key)); }
void GlobalData::deleteKey(const std::string& key) { Prefs::deleteKey(stored(key)); }
void GlobalData::deleteAll() { Prefs::deleteAll(); }

// ---- Updates ----------------------------------------------------------------
// Each computes the new value from the one read inside Prefs::update, so the
// read and the write are one transaction.

void GlobalData::addValue(const std::string& key, int32_t v) {
  // A missing entry, or one of another type, counts as 0. A sum past either int32 limit is held at
  // that limit, whereas addValueSafe refuses it.
  const std::string k = stored(key);
  Prefs::update(k, [&](const std::optional<Prefs::Value>& cur) -> std::optional<Prefs::Value> {
    int64_t sum = storedInt(cur) + v;
    constexpr int64_t lo = std::numeric_limits<int32_t>::min();
    constexpr int64_t hi = std::numeric_limits<int32_t>::max();
    if (sum < lo || sum > hi) {
      if (firstTime("limit " + k)) Log::warning("GlobalData.addValue(" + k + "): result out of range, kept at the limit");
      sum = sum < lo ? lo : hi;
    }
    return static_cast<int32_t>(sum);
  });
}

bool GlobalData::addValueSafe(const std::string& key, int32_t v) {
  const std::string k = stored(key);
  bool granted = false;
  bool ok = Prefs::update(k, [&](const std::optional<Prefs::Value>& cur) -> std::optional<Prefs::Value> {
    int64_t sum = storedInt(cur) + v;
    // Refuses a result below zero, which is what makes this usable for paying: 50 coins and a
    // price of 80 give -30, so granted stays false.
    if (sum < 0) return std::nullopt;
    if (sum > std::numeric_limits<int32_t>::max()) {
      if (firstTime("limit " + k)) Log::warning("GlobalData.addValueSafe(" + k + "): result out of range, nothing stored");
      return std::nullopt;
    }
    granted = true;
    return static_cast<int32_t>(sum);
  });
  return ok && granted;
}

bool GlobalData::setIntIfBigger(const std::string& key, int32_t val) {
  bool bigger = false;
  bool ok = Prefs::update(stored(key), [&](const std::optional<Prefs::Value>& cur) -> std::optional<Prefs::Value> {
    // An equal value is not written. A missing entry counts as 0, so a val of 0 or less is not
    // stored there and the result is false.
    if (storedInt(cur) >= val) return std::nullopt;
    bigger = true;
    return val;
  });
  return ok && bigger;
}

bool GlobalData::payLevelWon(int32_t coins) {
  // One transaction holds both steps, so the coins and the level are credited together.
  return Prefs::transaction([coins] {
    addValue(KEY_COINS, coins);
    addValue(KEY_CURRENT_LEVEL, 1);
    return true;
  });
}

bool GlobalData::buyUpgrade(const std::string& upgradeKey, int32_t cost) {
  return Prefs::transaction([&] {
    // Payment comes first: when the coins fall short, the upgrade is not added.
    if (!addValueSafe(KEY_COINS, -cost)) return false;
    addValue(upgradeKey, 1);
    return true;
  });
}

int32_t GlobalData::toggleSwitch(const std::string& key) {
  const std::string k = stored(key);
  Prefs::update(k, [](const std::optional<Prefs::Value>& cur) -> std::optional<Prefs::Value> {
    // A switch that holds another type reads as 0 (on), as intByKey reads it.
    bool wasOne = cur && std::holds_alternative<int32_t>(*cur) && std::get<int32_t>(*cur) == 1;
    // Only a stored 1 turns into 0; any other value, or none, turns into 1.
    return wasOne ? 0 : 1;
  });
  // Read back from the store, so the caller gets what it holds and not what the update meant to
  // write.
  return Prefs::getInt(k, 0);
}

// ---- Random index cycles --------------------------------------------------

void GlobalData::registerRandomKey(const std::string& key, int32_t count) {
  if (s_data.count(key)) {
    Log::error("GlobalData.registerRandomKey(" + key +
               ") called twice; keeping the first registration");
    return;
  }
  // The bad count is still registered, so getNextRandomIndex reports it as such and not as a
  // forgotten registration.
  if (count < 1) Log::error("GlobalData.registerRandomKey(" + key + "): count must be at least 1");
  s_data.emplace(key, RandomIndexData(count));
}

int32_t GlobalData::getNextRandomIndex(const std::string& key) {
  auto it = s_data.find(key);
  if (it == s_data.end()) {
    Log::error("Do you forget call GlobalData.RegisterRandomKey(" + key + ") first?");
    return 0;
  }
  RandomIndexData& d = it->second;
  if (d.count < 1) {
    Log::error("GlobalData.getNextRandomIndex(" + key + "): no indices to hand out (count < 1)");
    return 0;
  }
  if (d.tmpList.empty()) {
    std::vector<int32_t> order;
    for (int32_t i = 0; i < d.count; ++i) order.push_back(i);
    order = Utils::randomList(order, 1);
    d.tmpList.assign(order.begin(), order.end());
    // After a restart, continue the cycle from the index handed out last. A
    // stored index outside the range (the count changed) starts afresh.
    int32_t r = intByKey(key, -1);
    // Drops what stands before the stored index, which is then handed out once more: with count 4,
    // stored 2 and order 3, 0, 2, 1 the calls give 2, 1 and then a fresh shuffle. Without the
    // range test the loop would run past the end of the list looking for an index it does not
    // hold.
    if (r >= 0 && r < d.count)
      while (d.tmpList.front() != r) d.tmpList.pop_front();
  }
  int32_t a = d.tmpList.front();
  d.tmpList.pop_front();
  // -1 marks a finished cycle, so the next refill uses the whole shuffled list.
  setInt(key, d.tmpList.empty() ? -1 : a);
  return a;
}

void GlobalData::resetRandomKeysForTest() {
  s_data.clear();
  g_said.clear();
}

// ---- Islands ----------------------------------------------------------------

int32_t GlobalData::getIslandIdByLevel(int32_t islandCount, int32_t level) {
  if (islandCount < 1 || level < 0) {
    Log::error("GlobalData.getIslandIdByLevel(" + std::to_string(islandCount) + ", " +
               std::to_string(level) + "): needs islandCount >= 1 and level >= 0");
    return 0;
  }
  // Drawn off the record: the game's own random sequence is left as it was.
  Random::State saved = Random::state();
  // Each block of islandCount levels gets its own order, fixed by the block number: with 5
  // islands, level 12 lies in block 2, seed 1232, and takes entry 2 of that order. The sum is made
  // in 64 bits because a huge level could pass the int32 limit.
  Random::initState(static_cast<int32_t>(static_cast<int64_t>(level / islandCount) + 1230));
  std::vector<int32_t> islands;
  for (int32_t i = 0; i < islandCount; ++i) islands.push_back(i);
  islands = Utils::randomList(islands, 1);
  Random::setState(saved);
  return islands[static_cast<size_t>(level % islandCount)];
}

// ---- Reset ------------------------------------------------------------------

void GlobalData::resetData() {
  // Must come first, as it would wipe the starting values written below.
  deleteAll();
  setInt(KEY_GAME_LEVEL, 29);
  setInt(KEY_MISSILE_LEVEL, 0);
  for (int32_t slot = 0; slot < MISSILE_MAX; ++slot)
    setInt(KEY_ROCKET_UNLOCK_PREFIX + std::to_string(slot), 1);
  setInt(KEY_COINS, 0);
  setInt(std::string(KEY_ROCKET_UNLOCK_PREFIX) + "0", 1);
}
