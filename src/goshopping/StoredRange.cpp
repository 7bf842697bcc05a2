/*
 * Reads one integer from the store, with 0 as the fallback, and limits it to the caller's range,
 * remembering until the process ends which bad values were already reported.
 */
#include "goshopping/StoredRange.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "core/GlobalData.h"
#include "platform/base/Log.h"

int32_t storedInRange(const char* key, int32_t lo, int32_t hi) {
  const int32_t v = GlobalData::intByKey(key, 0);
  if (v >= lo && v <= hi) return v;
  // With a range of 0 to 50, 70 becomes 50 and -3 becomes 0.
  const int32_t used = std::clamp(v, lo, hi);
  static std::set<std::pair<std::string, int32_t>> s_told;
  if (s_told.insert({key, v}).second)
    Log::warning("goshopping: the stored \"" + std::string(key) + "\" " + std::to_string(v) + " is outside " +
                 std::to_string(lo) + "-" + std::to_string(hi) + "; " + std::to_string(used) + " is used");
  return used;
}
