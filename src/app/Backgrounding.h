#pragma once

// The game going to the background (a hidden tab, a locked phone, another
// app) and coming back.
class Backgrounding {
 public:
  // Silences the sound and pauses play the way the player would: a tap on
  // the settings gear while it shows "pause" and its panel is closed. Where
  // nothing is in play (the menu, a start or end screen) only the sound stops.
  // True when it paused play.
  static bool hidden();
  // The sound comes back; play stays paused until the player resumes it.
  static void shown();
};
