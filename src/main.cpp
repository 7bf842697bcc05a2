#include <csignal>
#include <string>
#include <vector>

#include "app/App.h"

int main(int argc, char** argv) {
  // Over a file-size limit a write fails and reports itself; the signal would
  // otherwise kill the game in the middle of play.
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  return App::run(args);
}
