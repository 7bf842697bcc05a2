/*
 * Installs the build through the shell, then runs the installed program and judges it by exit
 * status, JSON report and error output. The order matters: the installed files are checked at the
 * first prefix, then the prefix is moved, and after that only the moved copy is run. All output
 * goes under one TempDir. The other test checks the desktop entry with an outside tool.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "GameRun.h"
#include "core/Games.h"
#include "platform/prefs/TempDir.h"

// The game as a player installs it: `cmake --install` into a prefix, the
// prefix moved somewhere else, and the program started from a third folder
// with no --assets and no $QUARTET_ASSETS must still play from its own copy.

namespace fs = std::filesystem;

namespace {

// std::system returns a wait status, not the exit code, so it has to be unpacked. A command that
// did not exit normally gives -1, which cannot pass for success.
int sh(const std::string& cmd) {
  const int st = std::system(cmd.c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST(InstallTest, AMovedInstallPlaysEveryGameFromItsOwnContent) {
  TempDir dir;
  const fs::path first = fs::path(dir.path()) / "first", moved = fs::path(dir.path()) / "elsewhere" / "quartet";
  ASSERT_EQ(sh(std::string(QUARTET_CMAKE_COMMAND) + " --install " + QUARTET_BUILD_DIR + " --prefix " + first.string() +
               " > " + dir.file("install.log") + " 2>&1"),
            0)
      << TempDir::read(dir.file("install.log"));

  const fs::path share = first / "share";
  for (const fs::path& p : {first / "bin" / "quartet", share / "quartet" / "scenes" / "menu.json",
                            share / "applications" / "quartet.desktop", share / "man" / "man6" / "quartet.6.gz"})
    EXPECT_TRUE(fs::is_regular_file(p)) << p << " is not installed";
  for (int n : {16, 32, 48, 64, 128, 192, 256, 512}) {
    const std::string size = std::to_string(n) + "x" + std::to_string(n);
    EXPECT_TRUE(fs::is_regular_file(share / "icons" / "hicolor" / size / "apps" / "quartet.png")) << size;
  }

  fs::create_directories(moved.parent_path());
  // A rename leaves nothing at the first prefix, so a program that remembered its install path
  // would find no content there.
  fs::rename(first, moved);
  fs::create_directories(fs::path(dir.path()) / "cwd");
  // The working folder is empty, so content cannot be picked up by a relative path, and env -u
  // drops the variable for this command only.
  const std::string program =
      "cd " + dir.path() + "/cwd && env -u QUARTET_ASSETS " + (moved / "bin" / "quartet").string();

  for (const Games::Game& g : Games::all()) {
    const char* game = g.scene;
    GameRun run = GameRun::headless(std::string("--scene ") + game + " --frames 300", program);
    EXPECT_EQ(run.status, 0) << game << ": " << run.out;
    ASSERT_TRUE(run.report.is_object()) << game << ": " << run.out;
    EXPECT_EQ(run.report["scene"], game);
    EXPECT_EQ(run.report["frames"], 300) << game;
    EXPECT_TRUE(run.report["controller"].is_object()) << game << ": no game controller ran";
  }

  // The build's source tree is there too; the moved copy must be the one read.
  const GameRun missing = GameRun::command("--headless --scene no_such_scene --prefs " + dir.file("p.db"), RunOptions().from(program));
  // The game runs above could also pass on the source tree's content. An unknown scene makes the
  // program name the folder it searched, which tells the copies apart.
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find((moved / "share" / "quartet" / "scenes").string()), std::string::npos) << missing.err;
}

TEST(InstallTest, TheMenuEntryIsValid) {
  if (sh("command -v desktop-file-validate > /dev/null") != 0) GTEST_SKIP() << "desktop-file-validate is not installed";
  TempDir dir;
  EXPECT_EQ(sh(std::string("desktop-file-validate ") + QUARTET_SOURCE_DIR + "/packaging/quartet.desktop > " +
               dir.file("log.txt") + " 2>&1"),
            0)
      << TempDir::read(dir.file("log.txt"));
}

}  // namespace
