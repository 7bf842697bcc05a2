#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// The preference store: typed int32 / float / string values by key in one
// SQLite file. Every write is its own committed transaction, so a value the
// game has shown is on disk even if the process is killed right after.
// A read-modify-write goes through update() or transaction(), which hold the
// file's write lock from the read to the commit, so two running copies never
// lose each other's changes.
//
// Reads always go to the database (there is no cache), so the store never
// claims a value the file does not hold, and a second running copy of the
// game sharing the file sees the same values.
//
// Until open() is called the store is an empty in-memory database.
class Prefs {
 public:
  using Value = std::variant<int32_t, float, std::string>;

  // Opens (or creates) the store at `path`, creating parent folders. A file
  // in use by another process is shared, never touched. An unreadable or
  // corrupt file is renamed to "<path>.corrupt-<unix time>" and a fresh store
  // is created at `path`. Returns false only when no file could be used and
  // the store fell back to memory.
  static bool open(const std::string& path);
  static void openDefault();
  // Back to an empty in-memory store.
  static void close();
  // The file in use, or an empty text while the store is in memory.
  static std::string path();
  static bool inMemory();
  // True when progress is not reaching the disk: the file asked for could not
  // be used (the store fell back to memory), or the last write failed.
  static bool notSaving();
  // $XDG_DATA_HOME/quartet/prefs.db, else $HOME/.local/share/quartet/prefs.db.
  static std::string defaultPath();
  // How long an operation waits for another process's lock (default 2000 ms).
  static void setBusyTimeoutMs(int ms);

  static bool hasKey(const std::string& key);
  // A key that is missing or holds another type reads as `def`.
  static int32_t getInt(const std::string& key, int32_t def);
  static float getFloat(const std::string& key, float def);
  static std::string getString(const std::string& key, const std::string& def);

  // Each returns whether the value is now stored; a failure is logged.
  static bool setInt(const std::string& key, int32_t val);
  static bool setFloat(const std::string& key, float val);
  static bool setString(const std::string& key, const std::string& val);
  static bool deleteKey(const std::string& key);
  static bool deleteAll();

  // The value under `key` with its type; empty when the key is missing (or
  // its row is unreadable).
  static std::optional<Value> get(const std::string& key);
  static bool set(const std::string& key, const Value& val);

  // Runs `body` inside one immediate transaction: the write lock is taken
  // before the first read, so no other process writes in between. Commits
  // when `body` returns true and every write in it succeeded, else rolls
  // everything back. Nested calls join the outer transaction. Returns whether
  // the changes were committed (failures are logged).
  static bool transaction(const std::function<bool()>& body);

  // One atomic read-modify-write of `key`: `change` gets the stored value
  // (empty when missing) and returns the value to store, or nothing to leave
  // the key as it is. Returns false only when the store failed.
  using Change = std::function<std::optional<Value>(const std::optional<Value>&)>;
  static bool update(const std::string& key, const Change& change);

  // Every key with its value, sorted by key.
  static std::vector<std::pair<std::string, Value>> all();
};
