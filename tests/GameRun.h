#pragma once
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

// The game binary run headless as a person would run it, on a store of its
// own in a fresh folder: its exit status and the report line it printed.
struct GameRun {
  int status = -1;     // exit status, -1 when it did not exit normally
  std::string out;     // standard output
  nlohmann::json report;  // the last line of `out` as JSON, or discarded

  // `program`: the command that starts the game (another copy of it, say).
  static GameRun headless(const std::string& args, const std::string& program = QUARTET_BINARY) {
    char tmpl[] = "/tmp/quartet_run_XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string cmd = program + " --headless --report " + args + " --prefs " + dir +
                            "/prefs.db 2>/dev/null";
    GameRun r;
    if (FILE* p = popen(cmd.c_str(), "r")) {
      std::array<char, 4096> buf{};
      while (size_t n = fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
      const int st = pclose(p);
      r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    const size_t nl = r.out.size() < 2 ? std::string::npos : r.out.find_last_of('\n', r.out.size() - 2);
    r.report = nlohmann::json::parse(r.out.substr(nl == std::string::npos ? 0 : nl + 1), nullptr, false);
    return r;
  }
};
