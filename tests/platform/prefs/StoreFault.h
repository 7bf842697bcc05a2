#pragma once
#include <sqlite3.h>

#include <string>

// Makes every later write of the keys matching `likePattern` (SQL LIKE) fail
// in the store file at `path`, through a second connection, as a full disk
// would fail the second write of a pair. The store may be open meanwhile.
inline bool failWritesOf(const std::string& path, const std::string& likePattern) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(db);
    return false;
  }
  sqlite3_busy_timeout(db, 2000);
  const std::string when = " ON prefs WHEN NEW.key LIKE '" + likePattern + "' BEGIN SELECT RAISE(ABORT, 'refused'); END;";
  const std::string sql = "CREATE TRIGGER fail_insert BEFORE INSERT" + when + "CREATE TRIGGER fail_update BEFORE UPDATE" + when;
  const bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close_v2(db);
  return ok;
}
