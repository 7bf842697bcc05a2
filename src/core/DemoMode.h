#pragma once

// Whether a demo player drives the game (--autoplay).
class DemoMode {
 public:
  static bool enabled() { return s_enabled; }
  static void setEnabled(bool on) { s_enabled = on; }

 private:
  static inline bool s_enabled = false;
};
