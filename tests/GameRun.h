#pragma once
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "FileSizeCap.h"
#include "platform/prefs/TempDir.h"

// How a run is started, where it is not the plain binary with its output kept.
struct RunOptions {
  // The command that starts the game (another copy of it, or one behind
  // `timeout`, say); the shell reads it with the arguments.
  std::string program = QUARTET_BINARY;
  // Where standard output goes instead of the run's `out` (/dev/full, say).
  std::string stdoutTo;
  // A cap on the size of every file the game writes, as a full disk has.
  rlim_t fileSizeCap = RLIM_INFINITY;

  RunOptions& from(const std::string& p) { program = p; return *this; }
  RunOptions& stdoutInto(const std::string& file) { stdoutTo = file; return *this; }
  RunOptions& capFilesAt(rlim_t bytes) { fileSizeCap = bytes; return *this; }
};

// The game binary run as a person would run it from a shell: its exit
// status, what it printed and the report line.
struct GameRun {
  int status = -1;        // exit status, -1 when it did not exit normally
  int signal = 0;         // the signal that ended it, if one did
  std::string out, err;   // standard output and standard error
  nlohmann::json report;  // the last line of `out` as JSON, or discarded

  // `args` as a shell reads them, so they may quote and substitute.
  static GameRun command(const std::string& args, const RunOptions& o = RunOptions()) {
    TempDir dir;
    std::string cmd = o.program + " " + args + " 2>" + dir.file("err.txt");
    if (!o.stdoutTo.empty()) cmd += " >" + o.stdoutTo;
    GameRun r;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return r;
    const pid_t pid = fork();
    if (pid == 0) {
      close(pipeFds[0]);
      dup2(pipeFds[1], STDOUT_FILENO);
      close(pipeFds[1]);
      if (o.fileSizeCap != RLIM_INFINITY) capFileSize(o.fileSizeCap);
      execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(pipeFds[1]);
    std::array<char, 4096> buf{};
    for (ssize_t n; (n = read(pipeFds[0], buf.data(), buf.size())) != 0;)
      if (n > 0) r.out.append(buf.data(), static_cast<size_t>(n));
      else if (errno != EINTR) break;
    close(pipeFds[0]);
    int st = 0;
    if (pid > 0 && waitpid(pid, &st, 0) == pid) {
      r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
      r.signal = WIFSIGNALED(st) ? WTERMSIG(st) : 0;
    }
    r.err = TempDir::read(dir.file("err.txt"));
    const size_t nl = r.out.size() < 2 ? std::string::npos : r.out.find_last_of('\n', r.out.size() - 2);
    r.report = nlohmann::json::parse(r.out.substr(nl == std::string::npos ? 0 : nl + 1), nullptr, false);
    return r;
  }

  // Headless with a report, on a store of its own in a fresh folder.
  static GameRun headless(const std::string& args, const std::string& program = QUARTET_BINARY) {
    TempDir dir;
    return command("--headless --report " + args + " --prefs " + dir.file("prefs.db"), RunOptions().from(program));
  }
};
