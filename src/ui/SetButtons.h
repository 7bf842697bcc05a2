#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/Component.h"

// The settings panel: the gear "btn_set" pops the buttons "btn_sound" and
// "btn_restart" out and back with a staggered real-time animation (so it
// works while the game is paused), "btn_sound" and "btn_shake" toggle the
// stored switches and show their "yes" / "no" icons, and every pressed button
// is reported to the owner by name.
class SetButtons : public Component {
 public:
  using Callback = std::function<void(const std::string&)>;

  // The pop-out buttons of a game's panel, in the order they appear.
  static constexpr const char* POP_OUT_BUTTONS[] = {"btn_sound", "btn_restart", "btn_home"};
  static constexpr float STAGGER = 0.05f;   // seconds of real time between buttons
  static constexpr float POP_TIME = 0.1f;   // length of each button's tween

  // ---- Settings (content) ----
  // The buttons the gear pops out, in order (the menu has no restart and
  // pops the vibration switch out instead).
  std::vector<std::string> popOutNames{std::begin(POP_OUT_BUTTONS), std::end(POP_OUT_BUTTONS)};

  bool _isSetButtonShown = false;
  Callback _callback;

  void setCallback(Callback callback) { _callback = std::move(callback); }
  // The gear shows "pause" during play and "set" otherwise; closes the panel.
  void showPauseButton(bool show);
  void onBtnClicked(SceneObject* btn);
  void updateSetButtons();
  void updateOptionButton(const std::string& btn, bool check);
  void showSetButtons(bool show, bool animated);
  // Shows or hides the pop-out buttons under `parent` one after another in
  // real time, on routines hosted by `host`; steps for which `current()`
  // turns false (a newer call) are dropped.
  static void popOutButtons(Component* host, SceneObject* parent, bool show, bool animated,
                            std::function<bool()> current);
  static void popOutButtons(Component* host, SceneObject* parent, const std::vector<std::string>& names,
                            bool show, bool animated, std::function<bool()> current);

  // The sound and vibration switches, for every settings panel of the game:
  // "btn_sound" toggles "play_sound", "btn_shake" toggles "phone_vibrate",
  // and the icons under `panel` follow. False (nothing done) for other names.
  static bool toggleOptionButton(SceneObject* panel, const std::string& name);
  // Each option button under `panel` shows "yes" when its switch is on.
  static void showOptionButtons(SceneObject* panel);

  void awake() override;
  void start() override;

 private:
  // Bumped by every showSetButtons, so a staggered step or tween completion
  // of an older call never reopens (or closes) the panel behind a newer one.
  int m_generation = 0;
};
