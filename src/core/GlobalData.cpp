#include "core/GlobalData.h"

#include <limits>
#include <vector>

#include "core/Utils.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/prefs/Prefs.h"

std::map<std::string, GlobalData::RandomIndexData> GlobalData::s_data;

// ---- Plain access ---------------------------------------------------------

void GlobalData::setInt(const std::string& key, int32_t val) { Prefs::setInt(key, val); }
void GlobalData::setFloat(const std::string& key, float val) { Prefs::setFloat(key, val); }
void GlobalData::setString(const std::string& key, const std::string& val) {
  Prefs::setString(key, val);
}
int32_t GlobalData::intByKey(const std::string& key, int32_t def) {
  return Prefs::getInt(key, def);
}
float GlobalData::floatByKey(const std::string& key, float def) {
  return Prefs::getFloat(key, def);
}
std::string GlobalData::stringByKey(const std::string& key, const std::string& def) {
  return Prefs::getString(key, def);
}
bool GlobalData::hasKey(const std::string& key) { return Prefs::hasKey(key); }
void GlobalData::deleteKey(const std::string& key) { Prefs::deleteKey(key); }
void GlobalData::deleteAll() { Prefs::deleteAll(); }

// ---- Updates ----------------------------------------------------------------

void GlobalData::addValue(const std::string& key, int32_t v) {
  int64_t sum = static_cast<int64_t>(intByKey(key, 0)) + v;
  constexpr int64_t lo = std::numeric_limits<int32_t>::min();
  constexpr int64_t hi = std::numeric_limits<int32_t>::max();
  if (sum < lo || sum > hi) {
    Log::warning("GlobalData.addValue(" + key + "): result out of range, kept at the limit");
    sum = sum < lo ? lo : hi;
  }
  Prefs::setInt(key, static_cast<int32_t>(sum));
}

bool GlobalData::addValueSafe(const std::string& key, int32_t v) {
  int64_t sum = static_cast<int64_t>(intByKey(key, 0)) + v;
  if (sum < 0) return false;
  if (sum > std::numeric_limits<int32_t>::max()) {
    Log::warning("GlobalData.addValueSafe(" + key + "): result out of range, nothing stored");
    return false;
  }
  return Prefs::setInt(key, static_cast<int32_t>(sum));
}

bool GlobalData::setIntIfBigger(const std::string& key, int32_t val) {
  if (intByKey(key, 0) >= val) return false;
  return Prefs::setInt(key, val);
}

int32_t GlobalData::toggleSwitch(const std::string& key) {
  int32_t next = intByKey(key, 0) != 1 ? 1 : 0;
  Prefs::setInt(key, next);
  return intByKey(key, 0);
}

// ---- Random index cycles --------------------------------------------------

void GlobalData::registerRandomKey(const std::string& key, int32_t count) {
  if (s_data.count(key)) {
    Log::error("GlobalData.registerRandomKey(" + key +
               ") called twice; keeping the first registration");
    return;
  }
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
    if (r >= 0 && r < d.count)
      while (d.tmpList.front() != r) d.tmpList.pop_front();
  }
  int32_t a = d.tmpList.front();
  d.tmpList.pop_front();
  Prefs::setInt(key, d.tmpList.empty() ? -1 : a);
  return a;
}

void GlobalData::resetRandomKeysForTest() { s_data.clear(); }

// ---- Islands ----------------------------------------------------------------

int32_t GlobalData::getIslandIdByLevel(int32_t islandCount, int32_t level) {
  if (islandCount < 1 || level < 0) {
    Log::error("GlobalData.getIslandIdByLevel(" + std::to_string(islandCount) + ", " +
               std::to_string(level) + "): needs islandCount >= 1 and level >= 0");
    return 0;
  }
  // Drawn off the record: the game's own random sequence is left as it was.
  Random::State saved = Random::state();
  Random::initState(static_cast<int32_t>(static_cast<int64_t>(level / islandCount) + 1230));
  std::vector<int32_t> islands;
  for (int32_t i = 0; i < islandCount; ++i) islands.push_back(i);
  islands = Utils::randomList(islands, 1);
  Random::setState(saved);
  return islands[static_cast<size_t>(level % islandCount)];
}

// ---- Reset ------------------------------------------------------------------

void GlobalData::resetData() {
  deleteAll();
  setInt(KEY_GAME_LEVEL, 29);
  setInt(KEY_MISSILE_LEVEL, 0);
  for (int32_t slot = 0; slot < MISSILE_MAX; ++slot)
    setInt(KEY_ROCKET_UNLOCK_PREFIX + std::to_string(slot), 1);
}
