#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// The preference store: typed int32 / float / string values by key in one
// SQLite file. Every write is its own committed transaction, so a value the
// game has shown is on disk even if the process is killed right after.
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

  // Every key with its value, sorted by key.
  static std::vector<std::pair<std::string, Value>> all();
};
