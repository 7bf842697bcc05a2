#pragma once
#include <string>

#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class Text;

// The player's name on a button: `label` shows the stored name (or
// `emptyText` while there is none); a click opens an input dialog, and "OK"
// stores the trimmed text, cut to MAX_LENGTH characters, under
// "player_name". An empty entry keeps the old name.
class PlayerNameButton : public Component {
 public:
  static constexpr int MAX_LENGTH = 16;

  Ref<Text> label;
  std::string emptyText = "menu.your_name";  // the text key shown without a name

  // What a click does (also for tests).
  void openDialog();
  void refresh();
  // `text` without surrounding spaces, cut to `maxChars` code points.
  static std::string cleanName(const std::string& text, int maxChars);

  void awake() override;
  void start() override;
  void onDestroy() override;

 private:
  int m_listener = 0;
};
