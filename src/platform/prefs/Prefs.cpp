#include "platform/prefs/Prefs.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <set>
#include <string_view>
#include <type_traits>

#include "platform/base/Log.h"
#include "platform/scene/Engine.h"

namespace fs = std::filesystem;

#ifdef __EMSCRIPTEN__
// The page copies the store to IndexedDB after each committed write.
extern "C" void quartet_store_committed();
#endif

namespace {

// The kind column keeps the type a value was written with, so an int never
// reads back as a float and a text that looks like a number stays a text.
enum Kind : int { KIND_INT = 0, KIND_FLOAT = 1, KIND_STRING = 2 };

struct Store {
  sqlite3* db = nullptr;
  std::string path;  // empty while in memory
  bool schemaReady = false;
  bool warnedNotReady = false;
  int txnDepth = 0;       // nesting of Prefs::transaction
  bool txnFailed = false;  // a write inside the open transaction failed
  int failedWrites = 0;    // in a row; only the first is logged (a full disk fails every write)
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* put = nullptr;
  sqlite3_stmt* has = nullptr;
  sqlite3_stmt* del = nullptr;
  sqlite3_stmt* delAll = nullptr;
  sqlite3_stmt* list = nullptr;
};

Store g_store;
int g_busyMs = 2000;

// IF NOT EXISTS: two copies starting on a fresh file both see no table; the
// second must not take the first one's table for a broken file.
const char* const kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)";

// ---------------------------------------------------------------------------
// Connection and statements

void finalizeStatements(Store& s) {
  for (sqlite3_stmt** st : {&s.get, &s.put, &s.has, &s.del, &s.delAll, &s.list}) {
    sqlite3_finalize(*st);
    *st = nullptr;
  }
}

// Set when a file was asked for and the store had to fall back to memory.
bool g_fellBack = false;
// Set when the file could only be opened for reading.
bool g_readOnly = false;
// Keys whose unreadable row was already logged (once per open store).
std::set<std::string> g_unreadableSaid;

// A failing disk fails every operation, and a nearly full one fails and
// works by turns: a failure is logged at most once a minute (the first at
// once), the rest counted, and "works again" is said only after a logged
// failure, so the log holds at most two lines a minute.
using Clock = std::chrono::steady_clock;
constexpr auto kFailureLogEvery = std::chrono::seconds(60);
Clock::time_point g_lastFailureLine{};
bool g_failureLogged = false;   // a failure line was ever written (this process)
bool g_saidFailing = false;     // one since the last "works again"
int g_unlogged = 0;             // failures since the last failure line

void noteStoreFailed(const std::string& line) {
  ++g_store.failedWrites;
  const Clock::time_point now = Clock::now();
  if (g_failureLogged && now - g_lastFailureLine < kFailureLogEvery) {
    ++g_unlogged;
    return;
  }
  Log::error(line + (g_unlogged ? " (" + std::to_string(g_unlogged) + " more failures since the last line)" : "") +
             " (further failures within a minute are counted, not logged)");
  g_lastFailureLine = now;
  g_failureLogged = g_saidFailing = true;
  g_unlogged = 0;
}
void noteStoreWorks() {
  if (g_store.failedWrites == 0) return;
  if (g_saidFailing) Log::info("prefs: writing works again");
  g_saidFailing = false;
  g_store.failedWrites = 0;
}

void closeStore() {
  // A store opened afresh logs its own first failure.
  g_failureLogged = g_saidFailing = false;
  g_unlogged = 0;
  g_unreadableSaid.clear();
  finalizeStatements(g_store);
  if (g_store.db) sqlite3_close_v2(g_store.db);
  g_store = Store{};
}

int primary(int rc) { return rc & 0xff; }

// Makes sure the table exists and every statement compiles against it. A
// table with the wrong columns fails to compile (SQLITE_ERROR).
int prepareSchema(Store& s) {
  finalizeStatements(s);
  sqlite3_stmt* probe = nullptr;
  int rc = sqlite3_prepare_v2(s.db,
                              "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'prefs'",
                              -1, &probe, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(probe);
  bool exists = rc == SQLITE_ROW;
  sqlite3_finalize(probe);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return rc;
  if (!exists) {
    rc = sqlite3_exec(s.db, kCreateTable, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
  }
  struct Def {
    sqlite3_stmt** st;
    const char* sql;
  };
  const Def defs[] = {
      {&s.get, "SELECT kind, value FROM prefs WHERE key = ?1"},
      {&s.put,
       "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3) "
       "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value"},
      {&s.has, "SELECT 1 FROM prefs WHERE key = ?1"},
      {&s.del, "DELETE FROM prefs WHERE key = ?1"},
      {&s.delAll, "DELETE FROM prefs"},
      {&s.list, "SELECT key, kind, value FROM prefs ORDER BY key"},
  };
  for (const Def& d : defs) {
    rc = sqlite3_prepare_v3(s.db, d.sql, -1, SQLITE_PREPARE_PERSISTENT, d.st, nullptr);
    if (rc != SQLITE_OK) {
      finalizeStatements(s);
      return rc;
    }
  }
  s.schemaReady = true;
  return SQLITE_OK;
}

void openMemory() {
  closeStore();
  if (sqlite3_open(":memory:", &g_store.db) != SQLITE_OK) {
    Log::error(std::string("prefs: cannot create an in-memory store: ") +
               sqlite3_errmsg(g_store.db));
    sqlite3_close_v2(g_store.db);
    g_store.db = nullptr;
    return;
  }
  prepareSchema(g_store);
}

// True when the store can run statements. A shared file whose lock was held
// at open time gets its table checked again here.
// `why` receives the reason when it is not.
bool ready(std::string* why = nullptr) {
  if (!g_store.db) openMemory();
  if (!g_store.db) {
    if (why) *why = "no usable store";
    return false;
  }
  if (g_store.schemaReady) return true;
  if (prepareSchema(g_store) == SQLITE_OK) return true;
  if (why) *why = sqlite3_errmsg(g_store.db);
  return false;
}

// Reads of a store that is not ready give defaults; say so once per open.
bool readyToRead() {
  std::string why;
  if (ready(&why)) return true;
  if (!g_store.warnedNotReady) {
    g_store.warnedNotReady = true;
    noteStoreFailed("prefs: cannot read " +
               (g_store.path.empty() ? std::string("the store") : g_store.path) + ": " + why);
  }
  return false;
}

// A failed write inside an implicit transaction may leave that transaction
// open; roll it back so later reads on this connection see only what the
// file holds. Inside Prefs::transaction the whole transaction is marked
// failed instead and rolled back as one when it ends.
void dropOpenTransaction() {
  if (g_store.txnDepth > 0) {
    g_store.txnFailed = true;
    return;
  }
  if (g_store.db && !sqlite3_get_autocommit(g_store.db))
    sqlite3_exec(g_store.db, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Inside a transaction that already failed nothing more is written: SQLite
// may have rolled it back itself, and a later write would then commit alone.
bool refuseInFailedTransaction(const std::string& what) {
  if (g_store.txnDepth == 0 || !g_store.txnFailed) return false;
  noteStoreFailed("prefs: could not " + what + ": an earlier write of this transaction failed");
  return true;
}

// Runs a prepared write statement; `what` names it in the log line.
bool runWrite(sqlite3_stmt* st, const std::string& what) {
  if (refuseInFailedTransaction(what)) {
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return false;
  }
  int rc = sqlite3_step(st);
  std::string msg = rc == SQLITE_DONE ? "" : sqlite3_errmsg(g_store.db);
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  if (rc == SQLITE_DONE) {
    noteStoreWorks();
#ifdef __EMSCRIPTEN__
    if (g_store.txnDepth == 0 && !g_store.path.empty()) quartet_store_committed();
#endif
    return true;
  }
  dropOpenTransaction();
  noteStoreFailed("prefs: could not " + what + ": " + msg);
  return false;
}

template <typename Bind>
bool put(const std::string& key, int kind, Bind bindValue) {
  std::string why;
  if (!ready(&why)) {
    noteStoreFailed("prefs: could not store \"" + key + "\": " + why);
    return false;
  }
  sqlite3_stmt* st = g_store.put;
  sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(st, 2, kind);
  bindValue(st);
  return runWrite(st, "store \"" + key + "\"");
}

// Looks a key up; calls `onRow` with the statement positioned on its row.
template <typename T, typename F>
T readValue(const std::string& key, T def, F onRow) {
  if (!readyToRead()) return def;
  sqlite3_stmt* st = g_store.get;
  sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  int rc = sqlite3_step(st);
  T out = def;
  if (rc == SQLITE_ROW) {
    out = onRow(st, def);
  } else if (rc != SQLITE_DONE) {
    noteStoreFailed("prefs: could not read \"" + key + "\": " + sqlite3_errmsg(g_store.db));
    // A change computed from a value that could not be read must not commit.
    if (g_store.txnDepth > 0) g_store.txnFailed = true;
  }
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  return out;
}

// Decodes a row (kind column, value column) into a Value; false when the
// row does not hold what its kind says (a hand-edited file).
bool decode(sqlite3_stmt* st, int kindCol, Prefs::Value& out) {
  int kind = sqlite3_column_int(st, kindCol);
  int valCol = kindCol + 1;
  int type = sqlite3_column_type(st, valCol);
  switch (kind) {
    case KIND_INT: {
      if (type != SQLITE_INTEGER) return false;
      sqlite3_int64 v = sqlite3_column_int64(st, valCol);
      if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return false;
      out = static_cast<int32_t>(v);
      return true;
    }
    case KIND_FLOAT:
      if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return false;
      out = static_cast<float>(sqlite3_column_double(st, valCol));
      return true;
    case KIND_STRING: {
      if (type != SQLITE_TEXT) return false;
      const unsigned char* text = sqlite3_column_text(st, valCol);
      int n = sqlite3_column_bytes(st, valCol);
      out = text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(n))
                 : std::string();
      return true;
    }
    default:
      return false;
  }
}

// A row that does not hold what its kind says (coins 9e18, 'abc' or a blob
// written by hand) reads as the default; one line per key says so.
bool decodeNamed(sqlite3_stmt* st, int kindCol, const std::string& key, Prefs::Value& out) {
  if (decode(st, kindCol, out)) return true;
  if (g_unreadableSaid.insert(key).second) {
    const unsigned char* t = sqlite3_column_text(st, kindCol + 1);
    const int type = sqlite3_column_type(st, kindCol + 1);
    const std::string shown = type == SQLITE_BLOB ? "a blob" : type == SQLITE_NULL ? "nothing"
                                                           : "\"" + Log::printable(t ? reinterpret_cast<const char*>(t) : "", 40) + "\"";
    const int kind = sqlite3_column_int(st, kindCol);
    const char* as = kind == KIND_INT ? "a 32-bit whole number" : kind == KIND_FLOAT ? "a number" : kind == KIND_STRING ? "a text" : "any kind we know";
    Log::warning("prefs: stored \"" + Log::printable(key, 80) + "\" holds " + shown + ", which cannot be read as " + as +
                 "; it reads as the default until it is written");
  }
  return false;
}

// ---------------------------------------------------------------------------
// Opening a file

enum class Outcome {
  Ok,       // ready
  Shared,   // another process holds a lock; kept, checked again on first use
  Corrupt,  // not ours to read: move it aside
  Foreign,  // a sound database, but not a store of ours (other tables, triggers): move it aside
  Unusable  // cannot be used, but nothing says the file is bad: leave it alone
};

struct Attempt {
  Outcome outcome = Outcome::Unusable;
  std::string reason;
  sqlite3* db = nullptr;
};

Outcome classify(int rc) {
  switch (primary(rc)) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return Outcome::Shared;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return Outcome::Corrupt;
    default:
      return Outcome::Unusable;
  }
}

// SQLite says "cannot open" for many reasons; only a file we may not read
// counts as bad. Anything else (no free descriptors, a folder we cannot
// write) leaves the file where it is.
bool fileIsUnreadable(const std::string& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return false;
  }
  return errno == EACCES || errno == EPERM;
}

// The schema a store of ours has: the table prefs as kCreateTable makes it
// (SQLite keeps it without "IF NOT EXISTS") and its primary-key index.
bool onlyOurSchema(sqlite3* db, std::string& what) {
  static const std::string ourTable =
      "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT type, name, sql FROM sqlite_master", -1, &st, nullptr) != SQLITE_OK)
    return true;  // the reads that follow report what is wrong
  bool ours = true;
  while (ours && sqlite3_step(st) == SQLITE_ROW) {
    auto text = [st](int i) {
      const unsigned char* t = sqlite3_column_text(st, i);
      return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    };
    const std::string type = text(0), name = text(1), sql = text(2);
    if (type == "table" && name == "prefs" && sql == ourTable) continue;
    if (type == "index" && name == "sqlite_autoindex_prefs_1" && sqlite3_column_type(st, 2) == SQLITE_NULL) continue;
    ours = false;
    what = "not a store of ours: it holds the " + type + " \"" + Log::printable(name, 60) + "\"";
  }
  sqlite3_finalize(st);
  return ours;
}

Attempt tryOpen(const std::string& path) {
  Attempt a;
  auto fail = [&a](int rc, const std::string& why) {
    a.outcome = classify(rc);
    a.reason = why;
    sqlite3_close_v2(a.db);
    a.db = nullptr;
    return a;
  };

  int rc =
      sqlite3_open_v2(path.c_str(), &a.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    std::string why = a.db ? sqlite3_errmsg(a.db) : "out of memory";
    Attempt r = fail(rc, why);
    if (primary(rc) == SQLITE_CANTOPEN && fileIsUnreadable(path)) {
      r.outcome = Outcome::Corrupt;
      r.reason = "unreadable";
    }
    return r;
  }
  sqlite3_extended_result_codes(a.db, 1);
  sqlite3_busy_timeout(a.db, g_busyMs);

  sqlite3_stmt* check = nullptr;
  rc = sqlite3_prepare_v2(a.db, "PRAGMA quick_check", -1, &check, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(check);
    if (rc == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(check, 0);
      std::string first = t ? reinterpret_cast<const char*>(t) : "";
      if (first != "ok") {
        sqlite3_finalize(check);
        return fail(SQLITE_CORRUPT, "integrity check: " + first);
      }
      rc = SQLITE_OK;
    }
  }
  std::string checkMsg = sqlite3_errmsg(a.db);
  sqlite3_finalize(check);
  if (rc != SQLITE_OK && rc != SQLITE_DONE) {
    if (classify(rc) == Outcome::Shared) {
      a.outcome = Outcome::Shared;
      a.reason = checkMsg;
      return a;
    }
    if (primary(rc) == SQLITE_CANTOPEN && fileIsUnreadable(path))
      return fail(SQLITE_CORRUPT, "unreadable");
    return fail(rc, checkMsg);
  }

  // Anything beside our one table (another program's tables, a trigger that
  // would run on our writes, a view) makes the file someone else's.
  if (std::string what; !onlyOurSchema(a.db, what)) {
    Attempt r = fail(SQLITE_CORRUPT, what);
    r.outcome = Outcome::Foreign;
    return r;
  }

  // The table is checked on a scratch Store so a failure leaves g_store alone.
  Store probe;
  probe.db = a.db;
  rc = prepareSchema(probe);
  finalizeStatements(probe);
  if (rc != SQLITE_OK) {
    std::string why = sqlite3_errmsg(a.db);
    if (classify(rc) == Outcome::Shared) {
      a.outcome = Outcome::Shared;
      a.reason = why;
      return a;
    }
    // A prefs table we cannot read or write with our statements.
    if (primary(rc) == SQLITE_ERROR) return fail(SQLITE_CORRUPT, "unusable table: " + why);
    return fail(rc, why);
  }

  // WAL keeps readers and the writer of two running copies out of each
  // other's way. NORMAL sync in WAL still survives a killed process; only
  // an OS crash could drop the last commits, never corrupt the file.
  std::string mode;
  sqlite3_stmt* jm = nullptr;
  if (sqlite3_prepare_v2(a.db, "PRAGMA journal_mode = WAL", -1, &jm, nullptr) == SQLITE_OK &&
      sqlite3_step(jm) == SQLITE_ROW) {
    const unsigned char* t = sqlite3_column_text(jm, 0);
    mode = t ? reinterpret_cast<const char*>(t) : "";
  }
  sqlite3_finalize(jm);
  sqlite3_exec(a.db, mode == "wal" ? "PRAGMA synchronous = NORMAL" : "PRAGMA synchronous = FULL",
               nullptr, nullptr, nullptr);
  a.outcome = Outcome::Ok;
  return a;
}

// A read-only connection to an existing store of ours, or null. Without
// room for the WAL's index file plain read-only fails; "immutable" then
// reads the main file alone (the last commits in a WAL file may be missed).
sqlite3* openReadOnly(const std::string& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return nullptr;
  std::string uri = "file:";
  for (char c : fs::absolute(path, ec).string()) {
    if (c == '?' || c == '#' || c == '%') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      uri += hex;
    } else {
      uri += c;
    }
  }
  for (const char* mode : {"?mode=ro", "?immutable=1"}) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((uri + mode).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
      sqlite3_extended_result_codes(db, 1);
      sqlite3_busy_timeout(db, g_busyMs);
      std::string what;
      sqlite3_stmt* st = nullptr;
      const int rc = sqlite3_prepare_v2(db, "SELECT kind, value FROM prefs LIMIT 1", -1, &st, nullptr) == SQLITE_OK
                         ? sqlite3_step(st)
                         : SQLITE_ERROR;
      const bool reads = rc == SQLITE_ROW || rc == SQLITE_DONE;
      sqlite3_finalize(st);
      if (reads && onlyOurSchema(db, what)) return db;
    }
    sqlite3_close_v2(db);
  }
  return nullptr;
}

// rename() that never replaces an existing file.
int renameNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return 0;
  }
  if (errno == EEXIST) return -1;
  std::error_code ec;
  if (fs::exists(to, ec)) {
    errno = EEXIST;
    return -1;
  }
  return std::rename(from.c_str(), to.c_str());
}

// Moves a bad file (and the journal files that belong to it) to
// "<path>.corrupt-<unix time>", adding "-1", "-2", ... until the name is free.
bool moveAside(const std::string& path, std::string& aside, std::string& err) {
  const std::string stamp =
      path + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
  for (int i = 0; i < 1000; ++i) {
    std::string candidate = i == 0 ? stamp : stamp + "-" + std::to_string(i);
    if (renameNoReplace(path, candidate) == 0) {
      aside = candidate;
      for (const char* suffix : {"-wal", "-journal", "-shm"}) {
        std::error_code ec;
        if (!fs::exists(path + suffix, ec)) continue;
        if (renameNoReplace(path + suffix, candidate + suffix) != 0)
          Log::warning("prefs: could not move " + path + suffix +
                       " aside: " + std::strerror(errno));
      }
      return true;
    }
    if (errno != EEXIST) {
      err = std::strerror(errno);
      return false;
    }
  }
  err = "no free name";
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Prefs

bool Prefs::open(const std::string& path) {
  closeStore();
  g_fellBack = g_readOnly = false;
  if (path.empty()) {
    Log::error("prefs: empty store path; keeping values in memory for this run");
    openMemory();
    g_fellBack = true;
    return false;
  }
  fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) Log::warning("prefs: cannot create folder " + parent.string() + ": " + ec.message());
  }

  Attempt a = tryOpen(path);
  if (a.outcome == Outcome::Corrupt || a.outcome == Outcome::Foreign) {
    const bool foreign = a.outcome == Outcome::Foreign;
    std::string aside, err;
    if (moveAside(path, aside, err)) {
      Log::warning("prefs: " + path + (foreign ? " is " : " is unreadable or corrupt (") + a.reason +
                   (foreign ? "" : ")") + "; moved it to " + aside + " and started an empty store");
      a = tryOpen(path);
      if (a.outcome == Outcome::Corrupt || a.outcome == Outcome::Foreign) a.outcome = Outcome::Unusable;
    } else {
      a.outcome = Outcome::Unusable;
      a.reason += "; could not move it aside: " + err;
    }
  }

  if (a.outcome == Outcome::Ok || a.outcome == Outcome::Shared) {
    g_store.db = a.db;
    g_store.path = path;
    if (a.outcome == Outcome::Ok) {
      prepareSchema(g_store);
    } else {
      Log::warning("prefs: " + path + " is locked by another process (" + a.reason +
                   "); sharing it");
    }
    return true;
  }
  // A store that cannot be written (a full disk, a read-only file system)
  // still holds the player's progress: shown, with nothing saved.
  if (sqlite3* ro = openReadOnly(path)) {
    g_store.db = ro;
    g_store.path = path;
    g_readOnly = true;
    Log::error("prefs: cannot write " + path + " (" + a.reason +
               "); opened it read-only: progress is shown but not saved this run");
    prepareSchema(g_store);
    return true;
  }
  Log::error("prefs: cannot use " + path + " (" + a.reason +
             "); keeping values in memory for this run");
  openMemory();
  g_fellBack = true;
  return false;
}

void Prefs::openDefault() { open(defaultPath()); }

void Prefs::close() {
  closeStore();
  g_fellBack = g_readOnly = false;
}

bool Prefs::notSaving() { return g_fellBack || g_readOnly || g_store.failedWrites > 0; }

std::string Prefs::path() { return g_store.path; }

bool Prefs::inMemory() { return g_store.path.empty(); }

std::string Prefs::defaultPath() {
  // XDG says a relative XDG_DATA_HOME is to be ignored.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/quartet/prefs.db";
  const char* home = std::getenv("HOME");
  std::string base = home && home[0] ? home : "";
  if (base.empty()) {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) base = pw->pw_dir;
  }
  if (base.empty()) base = ".";
  return base + "/.local/share/quartet/prefs.db";
}

void Prefs::setBusyTimeoutMs(int ms) {
  g_busyMs = ms < 0 ? 0 : ms;
  if (g_store.db) sqlite3_busy_timeout(g_store.db, g_busyMs);
}

bool Prefs::hasKey(const std::string& key) {
  if (!readyToRead()) return false;
  sqlite3_stmt* st = g_store.has;
  sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  int rc = sqlite3_step(st);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE)
    noteStoreFailed("prefs: could not read \"" + key + "\": " + sqlite3_errmsg(g_store.db));
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  return rc == SQLITE_ROW;
}

int32_t Prefs::getInt(const std::string& key, int32_t def) {
  return readValue(key, def, [&key](sqlite3_stmt* st, int32_t d) {
    Value v;
    return decodeNamed(st, 0, key, v) && std::holds_alternative<int32_t>(v) ? std::get<int32_t>(v) : d;
  });
}

float Prefs::getFloat(const std::string& key, float def) {
  return readValue(key, def, [&key](sqlite3_stmt* st, float d) {
    Value v;
    return decodeNamed(st, 0, key, v) && std::holds_alternative<float>(v) ? std::get<float>(v) : d;
  });
}

std::string Prefs::getString(const std::string& key, const std::string& def) {
  return readValue(key, def, [&key](sqlite3_stmt* st, const std::string& d) {
    Value v;
    return decodeNamed(st, 0, key, v) && std::holds_alternative<std::string>(v) ? std::get<std::string>(v)
                                                                      : d;
  });
}

bool Prefs::setInt(const std::string& key, int32_t val) {
  return put(key, KIND_INT, [val](sqlite3_stmt* st) { sqlite3_bind_int(st, 3, val); });
}

bool Prefs::setFloat(const std::string& key, float val) {
  // SQLite turns NaN into NULL; refuse it rather than store a hole.
  if (std::isnan(val)) {
    Log::error("prefs: could not store \"" + key + "\": not a number");
    return false;
  }
  return put(key, KIND_FLOAT,
             [val](sqlite3_stmt* st) { sqlite3_bind_double(st, 3, static_cast<double>(val)); });
}

bool Prefs::setString(const std::string& key, const std::string& val) {
  return put(key, KIND_STRING, [&val](sqlite3_stmt* st) {
    sqlite3_bind_text(st, 3, val.data(), static_cast<int>(val.size()), SQLITE_TRANSIENT);
  });
}

bool Prefs::deleteKey(const std::string& key) {
  std::string why;
  if (!ready(&why)) {
    noteStoreFailed("prefs: could not delete \"" + key + "\": " + why);
    return false;
  }
  sqlite3_bind_text(g_store.del, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  return runWrite(g_store.del, "delete \"" + key + "\"");
}

bool Prefs::deleteAll() {
  std::string why;
  if (!ready(&why)) {
    noteStoreFailed("prefs: could not delete all keys: " + why);
    return false;
  }
  return runWrite(g_store.delAll, "delete all keys");
}

std::vector<std::pair<std::string, Prefs::Value>> Prefs::all() {
  std::vector<std::pair<std::string, Value>> out;
  if (!readyToRead()) return out;
  sqlite3_stmt* st = g_store.list;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const unsigned char* k = sqlite3_column_text(st, 0);
    int n = sqlite3_column_bytes(st, 0);
    Value v;
    const std::string key = k ? std::string(reinterpret_cast<const char*>(k), static_cast<size_t>(n)) : std::string();
    if (k && decodeNamed(st, 1, key, v)) out.emplace_back(key, v);
  }
  if (rc != SQLITE_DONE)
    noteStoreFailed(std::string("prefs: could not list keys: ") + sqlite3_errmsg(g_store.db));
  sqlite3_reset(st);
  return out;
}

std::optional<Prefs::Value> Prefs::get(const std::string& key) {
  return readValue(key, std::optional<Value>(), [&key](sqlite3_stmt* st, const std::optional<Value>& d) {
    Value v;
    return decodeNamed(st, 0, key, v) ? std::optional<Value>(v) : d;
  });
}

bool Prefs::set(const std::string& key, const Value& val) {
  return std::visit(
      [&key](auto&& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, int32_t>)
          return setInt(key, x);
        else if constexpr (std::is_same_v<T, float>)
          return setFloat(key, x);
        else
          return setString(key, x);
      },
      val);
}

namespace {

bool execTxn(const char* sql, const char* what) {
  int rc = sqlite3_exec(g_store.db, sql, nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    if (std::string_view(sql).starts_with("COMMIT")) noteStoreWorks();  // a begin proves nothing yet
    return true;
  }
  noteStoreFailed(std::string("prefs: could not ") + what + ": " + sqlite3_errmsg(g_store.db));
  return false;
}

}  // namespace

bool Prefs::transaction(const std::function<bool()>& body) {
  std::string why;
  if (!ready(&why)) {
    noteStoreFailed("prefs: could not start a transaction: " + why);
    return false;
  }
  if (g_store.txnDepth > 0) {
    // Joins the outer transaction; a refusal here fails the whole of it.
    ++g_store.txnDepth;
    bool ok = body();
    --g_store.txnDepth;
    if (!ok) g_store.txnFailed = true;
    return ok && !g_store.txnFailed;
  }
  // IMMEDIATE takes the write lock now (waiting up to the busy timeout), so
  // what the body reads cannot change before it commits.
  if (!execTxn("BEGIN IMMEDIATE", "start a transaction")) {
    dropOpenTransaction();
    return false;
  }
  g_store.txnDepth = 1;
  g_store.txnFailed = false;
  bool ok = body();
  g_store.txnDepth = 0;
  ok = ok && !g_store.txnFailed;
  g_store.txnFailed = false;
  if (ok && execTxn("COMMIT", "commit")) {
#ifdef __EMSCRIPTEN__
    if (!g_store.path.empty()) quartet_store_committed();
#endif
    return true;
  }
  if (!sqlite3_get_autocommit(g_store.db)) sqlite3_exec(g_store.db, "ROLLBACK", nullptr, nullptr, nullptr);
  return false;
}

bool Prefs::update(const std::string& key, const Change& change) {
  return transaction([&] {
    std::optional<Value> next = change(get(key));
    return !next || set(key, *next);
  });
}

namespace {
// Closed: the store is an empty one in memory again.
const bool g_resetRegistered = [] {
  Engine::addProcessReset([] {
    Prefs::close();
    Prefs::setBusyTimeoutMs(2000);
  });
  return true;
}();
}  // namespace
