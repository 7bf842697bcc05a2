/*
 * Keeps a single focused field for the whole program in one static reference, and sends typed
 * characters and keys to it. Typing and Backspace both build a complete new string and pass it to
 * setText, which stores it, redraws and reports the change. activate and deactivate move the
 * focus, while refresh derives the visible label and placeholder from the text and focus.
 */
#include "platform/ui/InputField.h"

#include <SDL.h>

#include <cmath>

#include "platform/base/Time.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Font.h"
#include "platform/ui/Text.h"

#ifdef __EMSCRIPTEN__
// The page's visually hidden text box takes the focus with the field, so a
// phone's on-screen keyboard opens; what is typed comes back as the whole text.
extern "C" void quartet_text_focus(int on, const char* text, int limit);
#define QUARTET_TEXT_FOCUS(on, f) quartet_text_focus(on, (f).text.c_str(), (f).characterLimit)
#else
#define QUARTET_TEXT_FOCUS(on, f) ((void)0)
#endif

REGISTER_COMPONENT(InputField) {
  t.field("text", &InputField::text);
  t.field("textComponent", &InputField::textComponent);
  t.field("placeholder", &InputField::placeholder);
  t.field("characterLimit", &InputField::characterLimit);
  t.field("interactable", &InputField::interactable);
}

Ref<InputField>& InputField::focusRef() {
  static Ref<InputField> f;
  return f;
}

InputField* InputField::focused() { return focusRef().get(); }
bool InputField::isFocused() const { return focused() == this; }

void InputField::setText(const std::string& t) {
  std::string v = t;
  if (characterLimit > 0) {
    auto cps = Font::decodeUtf8(v);
    // Counted in code points, so a cut never splits a multi-byte character: "añbc" with limit 3
    // becomes "añb". Typing at the end of a full field yields the old text again, so no event
    // fires.
    if (static_cast<int>(cps.size()) > characterLimit) {
      cps.resize(static_cast<size_t>(characterLimit));
      v = Font::encodeUtf8(cps);
    }
  }
  if (v == text) return;
  text = v;
  refresh();
  onValueChanged.invoke(text);
}

void InputField::activate() {
  if (!interactable || !isActiveAndEnabled() || isFocused()) return;
  // Must run before the focus moves: deactivate returns early on an unfocused field, and the old
  // one would miss its onEndEdit.
  if (InputField* other = focused()) other->deactivate();
  focusRef() = Ref<InputField>(this);
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StartTextInput();
  QUARTET_TEXT_FOCUS(1, *this);
  refresh();
}

void InputField::deactivate() {
  if (!isFocused()) return;
  // Cleared first, so refresh drops the caret and an onEndEdit handler that calls deactivate again
  // returns at once.
  focusRef().reset();
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
  QUARTET_TEXT_FOCUS(0, *this);
  refresh();
  onEndEdit.invoke(text);
}

void InputField::typeText(const std::string& utf8) {
  InputField* f = focused();
  if (!f || utf8.empty()) return;
  std::string clean;
  // The unsigned cast keeps UTF-8 bytes from 0x80 up, which are negative where char is signed.
  for (char c : utf8)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) clean += c;  // one line: no control characters
  f->setText(f->text + clean);
}

void InputField::pressKey(Key k) {
  InputField* f = focused();
  if (!f) return;
  if (k == Key::Enter) {
    // Fetched again after deactivate, because an onEndEdit handler may have destroyed the field.
    Ref<InputField> self(f);
    f->deactivate();
    if (InputField* g = self.get()) g->onSubmit.invoke(g->text);
    return;
  }
  auto cps = Font::decodeUtf8(f->text);
  if (cps.empty()) return;
  cps.pop_back();
  f->setText(Font::encodeUtf8(cps));
}

void InputField::start() { refresh(); }

void InputField::update() {
  if (isFocused()) refresh();  // the caret blinks
}

void InputField::onDisable() {
  if (isFocused()) deactivate();
}

void InputField::refresh() {
  bool focus = isFocused();
  if (Text* t = textComponent.get()) {
    // Shown in the first half of each second: on at 3.2, off at 3.7.
    bool caretOn = focus && std::fmod(Time::unscaledTime(), 1.0) < 0.5;
    t->text = text + (caretOn ? "|" : "");
  }
  if (Graphic* p = placeholder.get()) p->setEnabled(text.empty() && !focus);
}
