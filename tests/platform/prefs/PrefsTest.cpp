#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>

#include "FileSizeCap.h"
#include "SceneFixture.h"
#include "platform/base/Log.h"
#include "platform/prefs/Prefs.h"
#include "platform/prefs/TempDir.h"

namespace fs = std::filesystem;

namespace {

class PrefsTest : public SceneFixture {
 protected:
  // The two parent folders do not exist yet, so a plain open must create them. Tests that place a
  // file at this path first have to make the folders themselves.
  void SetUp() override {
    SceneFixture::SetUp();
    store = dir.file("nested/folder/prefs.db");
  }

  // Files next to the store whose name marks them as moved aside.
  std::vector<std::string> asideFiles() const {
    // The error_code overload turns a folder that cannot be opened into an empty list instead of
    // an exception. Directory order is unspecified, so callers should not rely on the order of the
    // result.
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path(store).parent_path(), ec)) {
      std::string name = e.path().filename().string();
      // SQLite keeps companion files beside a database under these suffixes. Skipping them makes
      // one moved store count once, even if its companions moved with it.
      if (name.find(".corrupt-") != std::string::npos && name.find("-wal") == std::string::npos &&
          name.find("-shm") == std::string::npos && name.find("-journal") == std::string::npos)
        out.push_back(e.path().string());
    }
    return out;
  }

  // The store with one coin in it, opened in a child process on a nearly
  // full disk (no file may grow past 64 KiB). `child` runs there, given the
  // cap the child had so it can give the room back; it returns 0 when all it
  // checked held, else a number saying which check failed.
  void onANearlyFullDisk(const std::function<int(rlim_t room)>& child) {
    ASSERT_TRUE(Prefs::open(store));
    Prefs::setInt("coins", 1);
    Prefs::close();
    EXPECT_EXIT(
        {
          failWritesPastTheCap();
          if (!Prefs::open(store)) _exit(10);
          const rlim_t room = capFileSize(64 * 1024);
          _exit(child(room));
        },
        ::testing::ExitedWithCode(0), "");
  }

  // A second connection, as another running copy of the game would hold.
  static sqlite3* rawOpen(const std::string& path) {
    // The caller owns the handle and must pass it to sqlite3_close. SQLite creates a missing file
    // here, but not a missing folder.
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    return db;
  }
  static void exec(sqlite3* db, const char* sql) {
    // SQLite allocates the message only on failure. It must be released with sqlite3_free, which
    // accepts null, so the success path needs no check.
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK)
        << sql << ": " << (err ? err : "");
    sqlite3_free(err);
  }

  TempDir dir;
  std::string store;
};

TEST_F(PrefsTest, StartsAsAnEmptyInMemoryStore) {
  // Closing drops whatever store was open before, which leaves the in-memory state with an empty
  // path that the next checks expect.
  Prefs::close();
  EXPECT_TRUE(Prefs::inMemory());
  EXPECT_EQ(Prefs::path(), "");
  EXPECT_TRUE(Prefs::all().empty());
  EXPECT_TRUE(Prefs::setInt("coins", 3));
  EXPECT_EQ(Prefs::getInt("coins", 0), 3);
  // Closing forgets the in-memory values.
  Prefs::close();
  EXPECT_FALSE(Prefs::hasKey("coins"));
}

TEST_F(PrefsTest, ReopenKeepsTypedValues) {
  // The explicit length keeps the zero byte and the "b" after it; built from the bare literal, the
  // string would end at "a".
  const std::string withNul("a\0b", 3);
  ASSERT_TRUE(Prefs::open(store));
  EXPECT_EQ(Prefs::path(), store);
  EXPECT_FALSE(Prefs::inMemory());
  EXPECT_TRUE(Prefs::setInt("int_min", std::numeric_limits<int32_t>::min()));
  EXPECT_TRUE(Prefs::setInt("int_max", std::numeric_limits<int32_t>::max()));
  EXPECT_TRUE(Prefs::setInt("zero", 0));
  EXPECT_TRUE(Prefs::setFloat("float", 0.1f));
  // A float without a fraction must come back as a float and not as the integer 2; the table
  // further down checks both readings.
  EXPECT_TRUE(Prefs::setFloat("whole_float", 2.0f));
  EXPECT_TRUE(Prefs::setFloat("inf", std::numeric_limits<float>::infinity()));
  // Text made of digits must stay text, though SQLite could convert it in a column with numeric
  // affinity.
  EXPECT_TRUE(Prefs::setString("digits", "12"));
  EXPECT_TRUE(Prefs::setString("empty", ""));
  EXPECT_TRUE(Prefs::setString("nul", withNul));
  EXPECT_TRUE(Prefs::setString("utf8", "\xE4\xBD\xA0\xE5\xA5\xBD"));
  EXPECT_TRUE(Prefs::setString("retyped", "text first"));
  // Writing an existing key with another type replaces both the value and its type, so after the
  // reopen this key reads as the int 5.
  EXPECT_TRUE(Prefs::setInt("retyped", 5));
  EXPECT_TRUE(Prefs::setInt("gone", 1));
  EXPECT_TRUE(Prefs::deleteKey("gone"));
  Prefs::close();

  ASSERT_TRUE(Prefs::open(store));
  EXPECT_EQ(Prefs::getInt("int_min", 1), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(Prefs::getInt("int_max", 1), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(Prefs::getInt("zero", 7), 0);
  EXPECT_EQ(Prefs::getFloat("float", 0.0f), 0.1f);
  EXPECT_EQ(Prefs::getFloat("whole_float", 0.0f), 2.0f);
  EXPECT_TRUE(std::isinf(Prefs::getFloat("inf", 0.0f)));
  EXPECT_EQ(Prefs::getString("digits", "-"), "12");
  EXPECT_EQ(Prefs::getString("empty", "-"), "");
  EXPECT_EQ(Prefs::getString("nul", "-"), withNul);
  EXPECT_EQ(Prefs::getString("utf8", "-"), "\xE4\xBD\xA0\xE5\xA5\xBD");
  EXPECT_EQ(Prefs::getInt("retyped", 0), 5);
  EXPECT_FALSE(Prefs::hasKey("gone"));

  // A value of another type reads as the default.
  struct Case {
    const char* key;
    int32_t asInt;
    float asFloat;
    const char* asString;
  };
  // For example, "whole_float" holds 2.0f: getFloat returns 2.0f, while getInt and getString
  // return their defaults, -1 and "-". No conversion happens between types.
  const Case cases[] = {
      {"digits", -1, -1.0f, "12"},
      {"whole_float", -1, 2.0f, "-"},
      {"zero", 0, -1.0f, "-"},
      {"missing", -1, -1.0f, "-"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Prefs::getInt(c.key, -1), c.asInt) << c.key;
    EXPECT_EQ(Prefs::getFloat(c.key, -1.0f), c.asFloat) << c.key;
    EXPECT_EQ(Prefs::getString(c.key, "-"), c.asString) << c.key;
  }

  auto all = Prefs::all();
  // Twelve keys were written and "gone" was deleted, which leaves 11. The lookups of "missing"
  // must not have added a row.
  ASSERT_EQ(all.size(), 11u);
  // The strict comparison checks two things at once: keys come back in ascending order, and no key
  // appears twice.
  for (size_t i = 1; i < all.size(); ++i) EXPECT_LT(all[i - 1].first, all[i].first);
  EXPECT_EQ(all.front().first, "digits");
  EXPECT_EQ(std::get<std::string>(all.front().second), "12");

  // The reopen proves that the rows were removed from the file and not just from the running
  // store.
  EXPECT_TRUE(Prefs::deleteAll());
  Prefs::close();
  ASSERT_TRUE(Prefs::open(store));
  EXPECT_TRUE(Prefs::all().empty());
}

// SQLite turns a bound NaN into NULL, which could not be read back as a float, so the store has to
// refuse it. The earlier 1.5 must survive the refused write.
TEST_F(PrefsTest, NanIsRefusedAndLeavesTheOldValue) {
  ASSERT_TRUE(Prefs::open(store));
  Prefs::setFloat("f", 1.5f);
  LogCapture log;
  EXPECT_FALSE(Prefs::setFloat("f", std::nanf("")));
  EXPECT_EQ(log.count("could not store \"f\""), 1);
  EXPECT_EQ(Prefs::getFloat("f", 0.0f), 1.5f);
}

TEST_F(PrefsTest, HandEditedRowsReadAsDefaults) {
  ASSERT_TRUE(Prefs::open(store));
  Prefs::setInt("good", 4);
  Prefs::close();
  sqlite3* db = rawOpen(store);
  exec(db,
       "INSERT INTO prefs VALUES ('text_as_int', 0, 'abc'), ('too_big', 0, 4294967296), "
       "('odd_kind', 9, 1), ('null_string', 2, NULL), ('coins_9e18', 0, 9e18), ('a_blob', 0, x'00ff')");
  sqlite3_close(db);

  ASSERT_TRUE(Prefs::open(store));
  LogCapture log;
  for (int twice = 0; twice < 2; ++twice) {
    EXPECT_EQ(Prefs::getInt("text_as_int", -1), -1);
    EXPECT_EQ(Prefs::getInt("too_big", -1), -1);
    EXPECT_EQ(Prefs::getInt("odd_kind", -1), -1);
    EXPECT_EQ(Prefs::getString("null_string", "-"), "-");
    EXPECT_EQ(Prefs::getInt("coins_9e18", -1), -1);
    EXPECT_EQ(Prefs::getInt("a_blob", -1), -1);
  }
  auto all = Prefs::all();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].first, "good");
  EXPECT_TRUE(asideFiles().empty());
  // One line per key, naming it, however often it is read.
  EXPECT_EQ(log.lines().size(), 6u);
  for (const char* key : {"text_as_int", "too_big", "odd_kind", "null_string", "coins_9e18", "a_blob"})
    EXPECT_EQ(log.count(std::string("stored \"") + key + "\""), 1) << key;
}

// SQLite treats a zero-length file as a valid empty database, so there is nothing to rescue and
// nothing to log.
TEST_F(PrefsTest, EmptyFileIsUsedAsIs) {
  fs::create_directories(fs::path(store).parent_path());
  TempDir::write(store, "");
  LogCapture log;
  ASSERT_TRUE(Prefs::open(store));
  EXPECT_TRUE(log.lines().empty());
  EXPECT_TRUE(asideFiles().empty());
  EXPECT_TRUE(Prefs::setInt("coins", 1));
}

// Every way a file can be unusable as a store; each is moved aside intact.
struct BadFile {
  // The name also becomes part of the generated test name, where GoogleTest accepts only letters,
  // digits and underscores.
  const char* name;
  // Writes the bad file at the given path; the folder must already exist.
  void (*make)(const std::string& path);
};

// GoogleTest finds this overload by argument lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const BadFile& f, std::ostream* os) { *os << f.name; }

void writeGarbage(const std::string& path) {
  std::string bytes;
  // The pattern is fixed, so each run sees the same bytes. It starts with 11, 48, 85, which does
  // not match the text that opens an SQLite file, and it is longer than the 100-byte database
  // header.
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>((i * 37 + 11) % 256);
  TempDir::write(path, bytes);
}

// The result is a healthy database whose "prefs" table has the wrong columns, so the trouble lies
// in the schema and not in the file format.
void writeWrongTable(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db,
               "CREATE TABLE prefs (name TEXT, n INTEGER); INSERT INTO prefs VALUES ('coins', 3);",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// Builds a table with the key, kind and value columns, fills it, and then damages it on disk. The
// header and schema stay readable, so the damage shows up only when the data pages are read.
void writeDamagedPages(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db,
               "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)",
               nullptr, nullptr, nullptr);
  // 400 rows with 200 characters each make about 80,000 bytes of values, enough to spread the
  // table over many pages.
  sqlite3_exec(db,
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
               "INSERT INTO prefs SELECT 'key' || i, 2, printf('%.200c', 'x') FROM n",
               nullptr, nullptr, nullptr);
  // The connection must be closed before the file is read as plain bytes, so that the finished
  // pages are on disk and no handle is left on them.
  sqlite3_close(db);
  // Scribble over the b-tree pages after the schema page.
  std::string bytes = TempDir::read(path);
  // With 4096-byte pages, the start offset spares the first page and the first 8 bytes of the
  // second. From there on every third byte is overwritten.
  for (size_t i = 4096 + 8; i < bytes.size(); i += 3) bytes[i] = static_cast<char>(0xA5);
  TempDir::write(path, bytes);
}

// Someone else's database, or ours with something added: a trigger would
// run on our writes (one doubled coins, one with a recursive CTE hung the
// first write), another table is another program's data.
void writeOurs(const std::string& path, const char* extra) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "INSERT INTO prefs VALUES ('coins', 0, 100)", nullptr, nullptr, nullptr);
  sqlite3_exec(db, extra, nullptr, nullptr, nullptr);
  sqlite3_close(db);
}
void writeWithTrigger(const std::string& path) {
  writeOurs(path,
            "CREATE TRIGGER twice AFTER UPDATE ON prefs WHEN NEW.key = 'coins' "
            "BEGIN UPDATE prefs SET value = value * 2 WHERE key = 'other'; END");
}
void writeWithOtherTable(const std::string& path) { writeOurs(path, "CREATE TABLE invoices (id INTEGER, total REAL)"); }
void writeWithView(const std::string& path) { writeOurs(path, "CREATE VIEW rich AS SELECT * FROM prefs WHERE value > 10"); }

class PrefsBadFileTest : public PrefsTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(PrefsBadFileTest, IsMovedAsideAndPlayGoesOnEmpty) {
  fs::create_directories(fs::path(store).parent_path());
  GetParam().make(store);
  // The bytes are taken before open touches the file, for the comparison below. The check for
  // emptiness matters because the writers ignore SQLite errors, and an empty file would be
  // accepted as a store.
  const std::string original = TempDir::read(store);
  ASSERT_FALSE(original.empty());

  LogCapture log;
  ASSERT_TRUE(Prefs::open(store));
  auto aside = asideFiles();
  ASSERT_EQ(aside.size(), 1u);
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(aside[0].rfind(store + ".corrupt-", 0), 0u) << aside[0];
  EXPECT_EQ(TempDir::read(aside[0]), original);
  ASSERT_EQ(log.lines().size(), 1u);
  // The space after the path matters: the moved file's name begins with the same path, and without
  // the space it alone would satisfy this check.
  EXPECT_NE(log.lines()[0].find(store + " "), std::string::npos) << log.lines()[0];
  EXPECT_NE(log.lines()[0].find(aside[0]), std::string::npos) << log.lines()[0];

  EXPECT_EQ(Prefs::path(), store);
  EXPECT_TRUE(Prefs::all().empty());
  // The replacement must be a working store on disk. After the reopen its value is still there,
  // and the count of moved files stays at one.
  EXPECT_TRUE(Prefs::setInt("coins", 9));
  Prefs::close();
  ASSERT_TRUE(Prefs::open(store));
  EXPECT_EQ(Prefs::getInt("coins", 0), 9);
  EXPECT_EQ(asideFiles().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, PrefsBadFileTest,
                         ::testing::Values(BadFile{"garbage", writeGarbage},
                                           BadFile{"wrong_table", writeWrongTable},
                                           BadFile{"damaged_pages", writeDamagedPages},
                                           BadFile{"trigger", writeWithTrigger},
                                           BadFile{"other_table", writeWithOtherTable},
                                           BadFile{"view", writeWithView}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(PrefsTest, MovingAsideNeverOverwritesAnEarlierCopy) {
  fs::create_directories(fs::path(store).parent_path());
  // Earlier copies under every name this second (and the next few) could use.
  long long now = static_cast<long long>(std::time(nullptr));
  // The suffix is a time in whole seconds. Occupying this second and the next two keeps the clash
  // certain even if the clock ticks before open runs.
  for (long long t = now; t < now + 3; ++t)
    TempDir::write(store + ".corrupt-" + std::to_string(t), "older");
  writeGarbage(store);
  const std::string garbage = TempDir::read(store);

  ASSERT_TRUE(Prefs::open(store));
  int older = 0, moved = 0;
  // The new file's name is not known in advance, so the files are told apart by content: three
  // still read "older" and one holds the garbage.
  for (const auto& f : asideFiles()) {
    std::string bytes = TempDir::read(f);
    if (bytes == "older") ++older;
    if (bytes == garbage) ++moved;
  }
  EXPECT_EQ(older, 3);
  EXPECT_EQ(moved, 1);

  // A second bad file in a row gets a name of its own as well.
  Prefs::close();
  writeGarbage(store);
  ASSERT_TRUE(Prefs::open(store));
  // Three earlier copies plus two moved stores make five.
  EXPECT_EQ(asideFiles().size(), 5u);
}

TEST_F(PrefsTest, UnreadableFileIsMovedAside) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  ASSERT_TRUE(Prefs::open(store));
  Prefs::setInt("coins", 4);
  Prefs::close();
  // Mode 0 denies even the owner, but renaming a file needs rights on its folder and not on the
  // file, so it can still be moved aside.
  ASSERT_EQ(chmod(store.c_str(), 0), 0);
  ASSERT_TRUE(Prefs::open(store));
  EXPECT_EQ(asideFiles().size(), 1u);
  EXPECT_FALSE(Prefs::hasKey("coins"));
}

TEST_F(PrefsTest, FileInUseByAnotherCopyIsShared) {
  ASSERT_TRUE(Prefs::open(store));
  Prefs::setInt("coins", 5);
  Prefs::close();

  // The other copy is in the middle of a write.
  sqlite3* other = rawOpen(store);
  // BEGIN IMMEDIATE takes the write lock at once but still lets others read, so the store must
  // open normally and see the last committed state.
  exec(other, "BEGIN IMMEDIATE");
  exec(other, "INSERT INTO prefs VALUES ('other', 0, 3)");

  LogCapture log;
  ASSERT_TRUE(Prefs::open(store));
  EXPECT_TRUE(asideFiles().empty());
  EXPECT_EQ(Prefs::getInt("coins", 0), 5);
  EXPECT_FALSE(Prefs::hasKey("other"));
  exec(other, "COMMIT");
  // The new row shows up without a reopen, so reads have to follow the file and not a copy taken
  // at open.
  EXPECT_EQ(Prefs::getInt("other", 0), 3);

  // And it sees our writes at once.
  EXPECT_TRUE(Prefs::setInt("coins", 6));
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(other, "SELECT value FROM prefs WHERE key = 'coins'", -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 6);
  // The statement has to be finalized first, because sqlite3_close refuses to close a connection
  // that still has one.
  sqlite3_finalize(st);
  sqlite3_close(other);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(PrefsTest, FileLockedExclusivelyIsKeptAndUsedOnceFree) {
  ASSERT_TRUE(Prefs::open(store));
  Prefs::setInt("coins", 5);
  Prefs::close();

  // A copy that holds the file locked in rollback-journal mode, where even
  // readers must wait.
  sqlite3* other = rawOpen(store);
  // SQLite can leave write-ahead logging only while no other connection has the file open, which
  // is why Prefs was closed above.
  exec(other, "PRAGMA journal_mode = DELETE");
  exec(other, "BEGIN EXCLUSIVE");
  exec(other, "INSERT INTO prefs VALUES ('other', 0, 3)");

  // A short wait keeps the test quick, since the lock is not released until the test itself
  // commits.
  Prefs::setBusyTimeoutMs(50);
  LogCapture log;
  // Open succeeds although nothing can be read yet. A locked file is not a bad file, so it must be
  // neither moved aside nor replaced by memory.
  ASSERT_TRUE(Prefs::open(store));
  EXPECT_TRUE(asideFiles().empty());
  EXPECT_TRUE(log.contains("locked by another process"))
      << (log.lines().empty() ? "" : log.lines()[0]);
  // A write that cannot get the lock fails out loud and claims nothing.
  log.clear();
  EXPECT_FALSE(Prefs::setInt("coins", 6));
  EXPECT_EQ(log.lines().size(), 1u);

  exec(other, "COMMIT");
  sqlite3_close(other);
  // The same open store recovers once the lock is gone: 5 shows that the refused write of 6 left
  // no trace, and 3 is the other copy's row.
  EXPECT_EQ(Prefs::getInt("coins", 0), 5);
  EXPECT_EQ(Prefs::getInt("other", 0), 3);
  EXPECT_TRUE(Prefs::setInt("coins", 7));
  Prefs::close();
  ASSERT_TRUE(Prefs::open(store));
  EXPECT_EQ(Prefs::getInt("coins", 0), 7);
}

// A write the disk refuses for want of room is kept in memory: it reads
// back, the run says it is not saving, and the next write once there is room
// puts it on the disk.
TEST_F(PrefsTest, AWriteTheDiskRefusesIsKeptAndWrittenOnceThereIsRoom) {
  onANearlyFullDisk([&](rlim_t room) {
    LogCapture log;
    if (!Prefs::setString("big", std::string(1 << 20, 'x'))) return 11;
    if (log.count("could not store \"big\"") != 1) return 12;
    if (!Prefs::hasKey("big") || Prefs::getString("big", "").size() != 1u << 20) return 13;
    if (!Prefs::notSaving()) return 14;
    if (Prefs::getInt("coins", 0) != 1) return 15;
    capFileSize(room);  // room again
    if (!Prefs::setInt("coins", 2)) return 16;
    if (Prefs::notSaving()) return 17;
    return 0;
  });

  ASSERT_TRUE(Prefs::open(store));
  EXPECT_EQ(Prefs::getString("big", "").size(), 1u << 20);
  EXPECT_EQ(Prefs::getInt("coins", 0), 2);
}

// A disk that fails and works by turns (nearly full): at most a failure line
// and a "works again" line, not one pair for every turn.
TEST_F(PrefsTest, ADiskFailingByTurnsLogsAtMostTwoLines) {
  onANearlyFullDisk([&](rlim_t) {
    LogCapture log;
    for (int i = 0; i < 10; ++i) {
      if (!Prefs::setString("big", std::string(1 << 20, 'x'))) return 11;  // kept in memory
      if (!Prefs::setInt("coins", i)) return 30 + i;  // (the WAL grows a page a commit: 10 fit)
    }
    if (log.lines().size() != 2) return 20 + static_cast<int>(std::min<size_t>(log.lines().size(), 50));
    if (!log.contains("could not store \"big\"") || !log.contains("writing works again")) return 13;
    return 0;
  });
}

// A store that cannot be written at start (a full disk) is read, so the
// player's progress shows, and the run says it is not saving.
TEST_F(PrefsTest, AStoreThatCannotBeWrittenAtStartIsReadOnly) {
  ASSERT_TRUE(Prefs::open(store));
  Prefs::setInt("coins", 423);
  Prefs::close();
  const std::string before = TempDir::read(store);
  EXPECT_EXIT(
      {
        failWritesPastTheCap();
        capFileSize(0);  // not a byte more may be written
        LogCapture log;
        if (!Prefs::open(store)) _exit(10);
        if (Prefs::getInt("coins", 0) != 423) _exit(11);
        if (!Prefs::notSaving()) _exit(12);
        if (!log.contains("opened it read-only")) _exit(13);
        // Kept for the run, never on the disk.
        if (!Prefs::setInt("coins", 424) || Prefs::getInt("coins", 0) != 424) _exit(14);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(asideFiles().empty());
  EXPECT_EQ(TempDir::read(store), before);
}

TEST_F(PrefsTest, FallsBackToMemoryWhenNoFileCanBeMade) {
  // A regular file stands where a folder would be needed, so the store's path cannot be created,
  // whoever runs the test.
  TempDir::write(dir.file("plainfile"), "x");
  LogCapture log;
  EXPECT_FALSE(Prefs::open(dir.file("plainfile/prefs.db")));
  EXPECT_TRUE(log.contains("keeping values in memory"));
  EXPECT_TRUE(Prefs::inMemory());
  EXPECT_TRUE(Prefs::setInt("coins", 2));
  EXPECT_EQ(Prefs::getInt("coins", 0), 2);
  EXPECT_EQ(TempDir::read(dir.file("plainfile")), "x");
}

// Sets or unsets an environment variable for the length of a scope and puts the earlier state back
// at the end, including the state of not being set.
class EnvVar {
 public:
  // An empty optional removes the variable, which differs from setting it to an empty string. The
  // old value is copied before the change because setenv may invalidate the pointer from getenv.
  EnvVar(const char* name, std::optional<std::string> value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~EnvVar() {
    if (m_old)
      setenv(m_name, m_old->c_str(), 1);
    else
      unsetenv(m_name);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; string literals do.
  const char* m_name;
  std::optional<std::string> m_old;
};

TEST_F(PrefsTest, DefaultPathFollowsXdgThenHome) {
  struct Case {
    std::optional<std::string> xdg;
    std::string expected;
  };
  // Only an absolute XDG_DATA_HOME is used. Unset, empty and relative values all fall back to
  // .local/share under HOME.
  const Case cases[] = {
      {dir.file("xdg"), dir.file("xdg/quartet/prefs.db")},
      {std::nullopt, dir.file("home/.local/share/quartet/prefs.db")},
      {std::string(""), dir.file("home/.local/share/quartet/prefs.db")},
      {std::string("relative/xdg"), dir.file("home/.local/share/quartet/prefs.db")},
  };
  EnvVar home("HOME", dir.file("home"));
  for (const Case& c : cases) {
    EnvVar xdg("XDG_DATA_HOME", c.xdg);
    EXPECT_EQ(Prefs::defaultPath(), c.expected) << c.xdg.value_or("(unset)");
  }

  // The variable points into the temporary folder before openDefault runs, so the test does not
  // create a store in the user's real data folder.
  EnvVar xdg("XDG_DATA_HOME", dir.file("xdg"));
  Prefs::openDefault();
  EXPECT_EQ(Prefs::path(), dir.file("xdg/quartet/prefs.db"));
  EXPECT_TRUE(fs::exists(Prefs::path()));
}

TEST_F(PrefsTest, UpdateReadsAndWritesOneKeyAsOneStep) {
  ASSERT_TRUE(Prefs::open(store));
  auto plusOne = [](const std::optional<Prefs::Value>& v) -> std::optional<Prefs::Value> {
    // A missing key counts as 0, so the two updates give 1 and then 2. std::get throws if the key
    // holds another type.
    return (v ? std::get<int32_t>(*v) : 0) + 1;
  };
  EXPECT_TRUE(Prefs::update("n", plusOne));
  EXPECT_TRUE(Prefs::update("n", plusOne));
  EXPECT_EQ(Prefs::getInt("n", 0), 2);
  // Returning nothing leaves the key as it is (missing stays missing).
  auto leave = [](const std::optional<Prefs::Value>&) -> std::optional<Prefs::Value> { return std::nullopt; };
  EXPECT_TRUE(Prefs::update("n", leave));
  EXPECT_TRUE(Prefs::update("absent", leave));
  EXPECT_EQ(Prefs::getInt("n", 0), 2);
  EXPECT_FALSE(Prefs::hasKey("absent"));
  // Values keep their type through get / set.
  EXPECT_TRUE(Prefs::set("s", Prefs::Value(std::string("7"))));
  EXPECT_TRUE(Prefs::set("f", Prefs::Value(0.5f)));
  EXPECT_EQ(Prefs::get("s"), Prefs::Value(std::string("7")));
  EXPECT_EQ(Prefs::get("f"), Prefs::Value(0.5f));
  EXPECT_EQ(Prefs::get("nope"), std::nullopt);
}

TEST_F(PrefsTest, TransactionCommitsAllOrNothing) {
  ASSERT_TRUE(Prefs::open(store));
  Prefs::setInt("a", 1);
  // The body refuses: its writes (a nested transaction's too) are undone.
  EXPECT_FALSE(Prefs::transaction([] {
    Prefs::setInt("a", 2);
    // The inner transaction succeeds by itself, yet "b" must vanish too, because its fate depends
    // on the outer one.
    Prefs::transaction([] { return Prefs::setInt("b", 2); });
    return false;
  }));
  EXPECT_EQ(Prefs::getInt("a", 0), 1);
  EXPECT_FALSE(Prefs::hasKey("b"));
  // A nested refusal fails the outer transaction as well.
  EXPECT_FALSE(Prefs::transaction([] {
    Prefs::setInt("a", 3);
    // The body ignores this false and returns true, so the outer failure can only come from the
    // nested refusal.
    Prefs::transaction([] { return false; });
    return true;
  }));
  EXPECT_EQ(Prefs::getInt("a", 0), 1);
  EXPECT_TRUE(Prefs::transaction([] { return Prefs::setInt("a", 4) && Prefs::setInt("b", 4); }));
  Prefs::close();
  ASSERT_TRUE(Prefs::open(store));
  EXPECT_EQ(Prefs::getInt("a", 0), 4);
  EXPECT_EQ(Prefs::getInt("b", 0), 4);
}

// A write that fails inside a transaction takes the earlier ones with it.
// A transaction the disk refuses is kept whole in memory (all of it reads
// back, none of it is on the disk) and goes to the disk whole at the next try.
TEST_F(PrefsTest, ATransactionTheDiskRefusesIsKeptWhole) {
  onANearlyFullDisk([&](rlim_t room) {
    LogCapture log;
    bool committed = Prefs::transaction([] {
      Prefs::setInt("coins", 2);
      Prefs::setString("big", std::string(1 << 20, 'x'));
      Prefs::setInt("after", 1);  // after the refusal: kept with the rest
      return true;
    });
    if (!committed) return 11;
    if (Prefs::getInt("coins", 0) != 2 || !Prefs::hasKey("big") || Prefs::getInt("after", 0) != 1) return 12;
    if (log.lines().empty()) return 14;
    // Nothing of it reached the file yet.
    sqlite3* other = nullptr;
    sqlite3_open(store.c_str(), &other);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(other, "SELECT value FROM prefs WHERE key = 'coins'", -1, &st, nullptr);
    const int onDisk = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    sqlite3_close(other);
    if (onDisk != 1) return 15;
    capFileSize(room);
    Prefs::close();  // the last try writes it
    return 0;
  });
  ASSERT_TRUE(Prefs::open(store));
  EXPECT_EQ(Prefs::getInt("coins", 0), 2);
  EXPECT_EQ(Prefs::getInt("after", 0), 1);
  EXPECT_TRUE(Prefs::hasKey("big"));
}

TEST_F(PrefsTest, UpdateWhileAnotherCopyHoldsTheWriteLockFailsOutLoud) {
  ASSERT_TRUE(Prefs::open(store));
  Prefs::setInt("coins", 5);
  sqlite3* other = rawOpen(store);
  exec(other, "BEGIN IMMEDIATE");
  Prefs::setBusyTimeoutMs(50);
  LogCapture log;
  // Records whether the callback ran. Its result of 0 would also show up as a changed "coins"
  // value if it were written.
  bool called = false;
  EXPECT_FALSE(Prefs::update("coins", [&](const std::optional<Prefs::Value>&) -> std::optional<Prefs::Value> {
    called = true;
    return 0;
  }));
  EXPECT_FALSE(called) << "nothing is read before the lock is held";
  EXPECT_EQ(log.lines().size(), 1u);
  exec(other, "COMMIT");
  sqlite3_close(other);
  EXPECT_EQ(Prefs::getInt("coins", 0), 5);
  // The same open store can update again once the lock is released, so the failure leaves nothing
  // behind.
  EXPECT_TRUE(Prefs::update("coins", [](const std::optional<Prefs::Value>&) -> std::optional<Prefs::Value> { return 6; }));
  EXPECT_EQ(Prefs::getInt("coins", 0), 6);
}

}  // namespace
