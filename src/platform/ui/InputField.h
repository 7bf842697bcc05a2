#pragma once
#include <string>

#include "platform/base/Event.h"
#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class Graphic;
class Text;

// An editable line of text. A tap on it focuses it (a tap elsewhere ends the
// edit); while focused, typed characters are appended, Backspace removes the
// last character and Enter ends the edit and submits it. `textComponent` shows the text with
// a blinking caret; `placeholder` shows while the text is empty and unfocused.
// Keys come from the window's SDL text input events, or from typeText /
// pressKey (tests, demo players).
class InputField : public Component {
 public:
  enum class Key { Backspace, Enter };

  std::string text;
  Ref<Text> textComponent;
  Ref<Graphic> placeholder;
  // Most characters (code points) kept; 0 = no limit.
  int characterLimit = 0;
  bool interactable = true;

  Event<const std::string&> onValueChanged;
  Event<const std::string&> onEndEdit;
  // Enter: after onEndEdit, the line's owner confirms (a dialog's OK).
  Event<const std::string&> onSubmit;

  // Replaces the text (cut to the limit); onValueChanged when it changed.
  void setText(const std::string& t);
  bool isFocused() const;
  void activate();
  // Ends the edit: onEndEdit with the text.
  void deactivate();

  // Keyboard input for the focused field, if any.
  static void typeText(const std::string& utf8);
  static void pressKey(Key k);
  static InputField* focused();

  void start() override;
  void update() override;
  void onDisable() override;

 private:
  void refresh();
  static Ref<InputField>& focusRef();
};
