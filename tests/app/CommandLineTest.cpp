#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include <sys/stat.h>

#include "GameRun.h"
#include "app/CommandLine.h"
#include "core/Games.h"
#include "platform/prefs/Prefs.h"

namespace {

std::string tempDir() {
  // Made on the first call and kept for the whole process, so files written by one helper are
  // found by the next. mkdtemp fills in the X's in place, hence the writable array.
  static std::string d = [] {
    char tmpl[] = "/tmp/quartet_cli_XXXXXX";
    return std::string(mkdtemp(tmpl));
  }();
  return d;
}

std::string writeFile(const std::string& name, const std::string& text) {
  std::string f = tempDir() + "/" + name;
  // The unnamed stream closes at the end of this statement, so the text is written out before a
  // child process opens the file.
  std::ofstream(f) << text;
  return f;
}

// Starts with a space so that it can be appended to other arguments, and keeps these runs on a
// store of their own.
std::string prefsArg() { return " --prefs " + tempDir() + "/prefs.db"; }

// A FIFO nobody writes to: reading or writing it would wait for ever.
std::string fifo(const std::string& name) {
  std::string f = tempDir() + "/" + name;
  std::filesystem::remove(f);
  EXPECT_EQ(mkfifo(f.c_str(), 0600), 0);
  return f;
}

// A file of `bytes` that takes no disk (a hole).
std::string sparse(const std::string& name, uintmax_t bytes) {
  std::string f = writeFile(name, "1 down 1 1\n");
  std::filesystem::resize_file(f, bytes);
  return f;
}

// The window-frame script runs every scene --list-scenes prints: each must
// be the table's, open, and be the one the usage offers.
TEST(CommandLineTest, ListedScenesAreTheTablesAndEachOpens) {
  GameRun list = GameRun::command("--list-scenes");
  ASSERT_EQ(list.status, 0) << list.err;
  std::string expected;
  for (const std::string& s : Games::scenes()) expected += s + "\n";
  EXPECT_EQ(list.out, expected);
  const std::string usage = CommandLine::usage();
  const std::string offered = usage.substr(0, usage.find(']'));
  for (const std::string& s : Games::scenes()) {
    EXPECT_NE(offered.find(s), std::string::npos) << s << " is not in the usage";
    GameRun r = GameRun::command("--headless --scene " + s + " --frames 2" + prefsArg());
    EXPECT_EQ(r.status, 0) << s << ": " << r.err;
  }
}

TEST(CommandLineTest, ReportIsOneJsonLineWithControllerAndPrefs) {
  GameRun r = GameRun::command("--headless --scene demo --frames 30 --report" + prefsArg());
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["scene"], "demo");
  EXPECT_EQ(j["frames"], 30);
  EXPECT_NEAR(j["game_time"].get<double>(), 0.5, 1e-4);
  EXPECT_EQ(j["controller"]["type"], "DemoMain");
  EXPECT_TRUE(j["prefs"].is_object());
}

// The language: --lang for the run, else the stored one, else the system's
// (LANGUAGE / LANG, which SDL reads), else English; the report names it.
TEST(CommandLineTest, TheLanguageComesFromTheCommandLineTheStoreOrTheSystem) {
  const std::string store = tempDir() + "/lang.db";
  std::filesystem::remove(store);
  auto language = [&](const char* languages, const char* lang, const std::string& args) {
    setenv("LANGUAGE", languages, 1);
    setenv("LANG", lang, 1);
    GameRun r = GameRun::command("--headless --frames 2 --report --prefs " + store + " " + args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.status == 0 ? nlohmann::json::parse(r.out)["language"].get<std::string>() : std::string();
  };
  const char* was[] = {std::getenv("LANGUAGE"), std::getenv("LANG"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES")};
  const std::string saved[] = {was[0] ? was[0] : "", was[1] ? was[1] : "", was[2] ? was[2] : "", was[3] ? was[3] : ""};
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  EXPECT_EQ(language("", "C", ""), "en");
  EXPECT_EQ(language("", "es_MX.UTF-8", ""), "es");
  EXPECT_EQ(language("fr:zh_CN", "fr_FR.UTF-8", ""), "zh-Hans") << "the first language the game has";
  EXPECT_EQ(language("", "es_ES.UTF-8", "--lang zh-Hans"), "zh-Hans");
  Prefs::open(store);
  Prefs::setString("language", "es");
  Prefs::close();
  EXPECT_EQ(language("", "zh_CN.UTF-8", ""), "es");
  EXPECT_EQ(language("", "zh_CN.UTF-8", "--lang en"), "en");
  const char* names[] = {"LANGUAGE", "LANG", "LC_ALL", "LC_MESSAGES"};
  for (int i = 0; i < 4; ++i) {
    if (was[i]) setenv(names[i], saved[i].c_str(), 1);
    else unsetenv(names[i]);
  }
}

TEST(CommandLineTest, BadArgumentsGetAClearMessageAndStatusTwo) {
  std::string badScript = writeFile("bad.txt", "10 down 5 5\n12 jump 4 4\n");
  struct Case {
    std::string args, fragment;
  } cases[] = {
      {"--frames 0", "--frames"},
      {"--frames ten", "--frames"},
      {"--dt -1", "--dt"},
      {"--seed 99999999999", "--seed"},
      {"--window 12x", "--window"},
      {"--scene ../etc", "not a scene name"},
      {"--scene nosuch", "no scene \"nosuch\""},
      {"--bogus", "unknown argument \"--bogus\""},
      {"--quality medium", "--quality needs low or high"},
      {"--quality", "--quality needs low or high"},
      {"--lang fr", "--lang needs en, zh-Hans or es"},
      {"--lang zh", "--lang needs en, zh-Hans or es"},
      {"--lang", "--lang needs en, zh-Hans or es"},
      {"--input " + badScript, "line 2: unknown event \"jump\""},
      {"--input /nonexistent/script", "cannot read input script"},
      {"--screenshot-frame 3", "--screenshot"},
      {"--input " + tempDir(), "cannot read input script"},
      {"--input " + writeFile("seed.txt", "seed 1e20\n"), "line 1: expected \"seed N\""},
      {"--input " + writeFile("frame.txt", "1e20 down 1 1\n"), "line 1: a line starts with a frame number"},
      {"--input " + writeFile("point.txt", "3 down 1e300 1\n"), "line 1: expected a screen point"},
      {"--input " + writeFile("dt.txt", "1 dt 1e-300\n"), "line 1: expected \"N dt SECONDS\""},
      // A script's dt takes the range --dt takes.
      {"--input " + writeFile("dt_tiny.txt", "1 dt 1e-45\n"), "line 1: expected \"N dt SECONDS\""},
      {"--dt 1e-45", "--dt needs a time step"},
      {"--dt 0.0000001", "--dt needs a time step"},
      // Only regular files are read, and at most so much of them.
      {"--input /dev/zero", "cannot read input script \"/dev/zero\": not a regular file"},
      {"--input " + fifo("script.fifo"), "script.fifo\": not a regular file"},
      {"--input " + sparse("huge.txt", 17u << 20), "huge.txt\": larger than 16 MB"},
      {"--record " + fifo("record.fifo"), "record.fifo\": not a regular file"},
  };
  for (auto& c : cases) {
    GameRun r = GameRun::command("--headless " + c.args + prefsArg());
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(r.err.find(c.fragment), std::string::npos) << c.args << " -> " << r.err;
    EXPECT_TRUE(r.out.empty()) << c.args;
  }
}

// What a bad line echoes is quoted and cut: no forged second line, no
// terminal codes, no megabyte message.
TEST(CommandLineTest, EchoedInputIsEscapedAndCut) {
  struct Case {
    const char* name;
    std::string line, shows;
  } cases[] = {
      {"escape codes", "3 ju\x1b[31mmp 1 1\n", "ju\\x1b[31mmp"},
      {"a NUL byte", std::string("3 down 1 1 1\0x\n", 15), "1 1 1\\x00x"},
      {"a megabyte line", "3 jump " + std::string(1 << 20, '7') + "\n", "777..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameRun r = GameRun::command("--headless --input " + writeFile("echo.txt", c.line) + prefsArg());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.err.find('\0'), std::string::npos);
    EXPECT_LT(r.err.size(), 600u);
    EXPECT_NE(r.err.find(c.shows), std::string::npos) << r.err;
  }
  // An argument with a newline and a colour code (the shell's printf makes it).
  GameRun arg = GameRun::command("--headless \"$(printf -- '--x\\033[31m\\ny')\"" + prefsArg());
  EXPECT_EQ(arg.status, 2);
  EXPECT_NE(arg.err.find("unknown argument \"--x\\x1b[31m\\ny\""), std::string::npos) << arg.err;
}

// A script may list its frames in any order; each event still plays at its
// frame.
TEST(CommandLineTest, ScriptEventsPlayAtTheirFramesInAnyOrder) {
  std::string script = writeFile("shuffled.txt", "20 up 150 260\n10 down 100 200\n30 tap 300 400\n15 move 120 220\n");
  GameRun r = GameRun::command("--headless --scene demo --frames 40 --report --input " + script + prefsArg());
  ASSERT_EQ(r.status, 0) << r.err;
  auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["controller"]["presses"], 2);
  EXPECT_EQ(j["controller"]["releases"], 2);
}

// An output asked for that cannot be written, or a scene that does not
// build, fails the run with one line instead of passing for a success.
TEST(CommandLineTest, OutputsThatCannotBeWrittenAndScenesThatDoNotLoadFailTheRun) {
  const std::string assets = tempDir() + "/broken_assets";
  std::filesystem::create_directories(assets + "/scenes");
  std::ofstream(assets + "/scenes/broken.json") << R"({"objects": [{"name": "a", "components": [{"type": "NoSuchThing"}]}]})";
  struct Case {
    std::string args, fragment;
  } cases[] = {
      {"--scene demo --frames 5 --record /dev/full", "could not write the record file /dev/full"},
      {"--scene broken --frames 5 --assets " + assets, "the scene \"broken\" did not load"},
  };
  for (const Case& c : cases) {
    GameRun r = GameRun::command("--headless " + c.args + prefsArg());
    EXPECT_EQ(r.status, 1) << c.args << ": " << r.err;
    EXPECT_NE(r.err.find(c.fragment), std::string::npos) << c.args << ": " << r.err;
  }
  GameRun shot = GameRun::command("--headless --scene demo --frames 2 --screenshot /dev/full" + prefsArg());
  if (shot.err.find("none will be written") != std::string::npos) GTEST_SKIP() << "no renderer here";
  EXPECT_EQ(shot.status, 1) << shot.err;
  EXPECT_NE(shot.err.find("could not write /dev/full"), std::string::npos) << shot.err;
}

TEST(CommandLineTest, RecordedRunReplaysExactly) {
  std::string script = writeFile("play.txt",
                                 "# a drag and two taps\n"
                                 "5 dt 0.02\n"
                                 "10 down 100 200\n"
                                 "11 move 150 260\n"
                                 "12 move 170 300\n"
                                 "14 up 170 300\n"
                                 "20 tap 300 400\n"
                                 "21 tap 310 410\n"
                                 "30 dt 0.01\n");
  std::string rec = tempDir() + "/rec.txt";
  GameRun a = GameRun::command("--headless --scene demo --frames 40 --report --input " + script + " --record " + rec +
                    prefsArg());
  ASSERT_EQ(a.status, 0) << a.err;
  auto ja = nlohmann::json::parse(a.out);
  EXPECT_EQ(ja["controller"]["presses"], 3);
  EXPECT_EQ(ja["controller"]["releases"], 3);
  // 4 frames of 1/60, 25 of 0.02, 11 of 0.01.
  EXPECT_NEAR(ja["game_time"].get<double>(), 4 / 60.0 + 25 * 0.02 + 11 * 0.01, 1e-4);
  GameRun b = GameRun::command("--headless --scene demo --frames 40 --report --input " + rec + prefsArg());
  ASSERT_EQ(b.status, 0) << b.err;
  auto jb = nlohmann::json::parse(b.out);
  EXPECT_EQ(ja["controller"], jb["controller"]);
  EXPECT_EQ(ja["game_time"], jb["game_time"]);
}

// Outputs that were asked for and cannot be made fail the run; damage the
// game cannot mend is shown, never fatal.
TEST(CommandLineTest, FailuresAreReportedAndDamageIsSurvived) {
  GameRun shot = GameRun::command("--headless --scene demo --frames 2 --screenshot /nonexistent/dir/x.png" + prefsArg());
  if (shot.err.find("none will be written") != std::string::npos) GTEST_SKIP() << "no renderer here";
  EXPECT_NE(shot.status, 0) << shot.err;
  EXPECT_NE(shot.err.find("could not write the screenshot"), std::string::npos) << shot.err;

  // A hand-edited store with bytes that are not UTF-8 still reports.
  std::string db = tempDir() + "/latin1.db";
  Prefs::open(db);
  Prefs::setString("name\xff", "caf\xe9");
  Prefs::close();
  GameRun rep = GameRun::command("--headless --scene demo --frames 1 --report --prefs " + db);
  ASSERT_EQ(rep.status, 0) << rep.err;
  auto j = nlohmann::json::parse(rep.out);
  EXPECT_EQ(j["prefs"].size(), 1u);

  // Past a file-size limit writes fail and say so; the game plays on.
  GameRun capped = GameRun::command("--headless --scene demo --frames 30 --prefs " + tempDir() + "/limited.db",
                                    RunOptions().capFilesAt(512));
  EXPECT_EQ(capped.signal, 0) << "killed by signal " << capped.signal;

  // A disk that fills up during play: one line for the store, not one a write.
  GameRun full = GameRun::command(
      "--headless --scene balloongun --autoplay --frames 2000 --prefs " + tempDir() + "/full.db",
      RunOptions().capFilesAt(24 * 512));
  EXPECT_EQ(full.status, 0);
  std::istringstream errs(full.err);
  int storeLines = 0;
  for (std::string line; std::getline(errs, line);)
    if (line.find("prefs:") != std::string::npos) ++storeLines;
  EXPECT_EQ(storeLines, 1) << full.err;  // the cap was met, and said so once
}

// A player sees that progress is not kept, not only the log.
TEST(CommandLineTest, TheMenuSaysWhenProgressIsNotBeingSaved) {
  struct Case {
    std::string prefs;
    bool notSaving;
  } cases[] = {{tempDir() + "/fine.db", false}, {writeFile("not_a_folder", "x") + "/prefs.db", true}};
  for (const Case& c : cases) {
    GameRun r = GameRun::command("--headless --scene menu --frames 40 --report --prefs " + c.prefs);
    ASSERT_EQ(r.status, 0) << r.err;
    auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["controller"]["not_saving"], c.notSaving) << c.prefs;
  }
}

}  // namespace
