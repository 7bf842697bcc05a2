#pragma once
#include <string>
#include <vector>

// The browser build's run: the same setup as App::run, then one frame per
// browser animation frame (emscripten_set_main_loop) instead of a loop, since
// the page must get control back between frames. The store lives on IDBFS.
class WebApp {
 public:
  // Starts the game; returns at once, the frames follow from the browser.
  static int run(const std::vector<std::string>& args);
  // Where the store lives: a folder the page mounts on IndexedDB.
  static constexpr const char* kStorePath = "/store/prefs.db";
};
