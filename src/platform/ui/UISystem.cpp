/*
 * Drives the UI once a frame: layout first, then the pointer. A press remembers the button, input
 * field and scroll area under it; moving far enough turns it into a drag, which drops the button
 * and field; a release fires whichever of them is still held and still under the pointer. Typed
 * text takes another path, from an SDL event watch straight to the input fields.
 */
#include "platform/ui/UISystem.h"

#include <SDL.h>

#include "platform/input/Input.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/UI.h"
#include "platform/ui/UIRenderer.h"

namespace {

// Climbs from the graphic hit to the nearest enabled T, so a press on a button's label finds the
// button. One that is not interactable ends the search with null and still shields those above it.
template <class T>
T* interactableIn(Graphic* hit) {
  if (!hit) return nullptr;
  for (SceneObject* o = hit->gameObject(); o; o = o->parent())
    if (T* t = o->getComponent<T>(); t && t->isActiveAndEnabled()) return t->interactable ? t : nullptr;
  return nullptr;
}

ScrollRect* scrollIn(Graphic* hit) {
  if (!hit) return nullptr;
  for (SceneObject* o = hit->gameObject(); o; o = o->parent())
    if (auto* s = o->getComponent<ScrollRect>(); s && s->isActiveAndEnabled()) return s;
  return nullptr;
}

// SDL ignores what an event watch returns, so the events still reach the queue.
int keyboardWatch(void*, SDL_Event* e) {
  if (e->type == SDL_TEXTINPUT) {
    InputField::typeText(e->text.text);
  } else if (e->type == SDL_KEYDOWN) {
    SDL_Keycode k = e->key.keysym.sym;
    if (k == SDLK_BACKSPACE) InputField::pressKey(InputField::Key::Backspace);
    if (k == SDLK_RETURN || k == SDLK_KP_ENTER) InputField::pressKey(InputField::Key::Enter);
  }
  return 0;
}

}  // namespace

UISystem& UISystem::instance() {
  static UISystem s;
  return s;
}

void UISystem::ensureInstalled() {
  static bool done = false;
  if (done) return;
  done = true;
  Engine::instance().addSystem(&instance());
  UIRenderer::install();
  Input::setTargetResolver([](const std::string& path) { return UI::screenPointOf(path); });
}

// In pixels: 1.2% of the screen height, about 13 at 1080, and 8 for screens lower than about 667.
float UISystem::dragThreshold() { return std::max(8.0f, 0.012f * static_cast<float>(Screen::height())); }

void UISystem::layoutAll() {
  for (Canvas* c : Canvas::sortedForDrawing()) RectLayout::syncTree(c->gameObject());
}

void UISystem::installKeyboard() {
  // Text events exist only with a window; the watch sees them as SDL queues them.
  if (m_keyboard || !SDL_WasInit(SDL_INIT_VIDEO)) return;
  SDL_AddEventWatch(keyboardWatch, nullptr);
  m_keyboard = true;
}

// Layout comes before the pointer so that the ray cast tests this frame's rectangles.
void UISystem::beginFrame() {
  installKeyboard();
  layoutAll();
  handlePointer();
}

void UISystem::handlePointer() {
  glm::vec2 pos(Input::mousePosition());
  if (Input::getMouseButtonDown(0)) {
    Graphic* hit = UI::raycast(pos);
    m_downPos = pos;
    m_pressed = interactableIn<Button>(hit);
    m_pressedField = interactableIn<InputField>(hit);
    m_scroll = scrollIn(hit);
    InputField* focus = InputField::focused();
    if (focus && focus != m_pressedField.get()) focus->deactivate();
  }

  // The release frame counts too: a quick flick that passes the threshold only there is still a
  // drag and presses nothing.
  if (Input::getMouseButton(0) || Input::getMouseButtonUp(0)) {
    if (ScrollRect* s = m_scroll.get()) {
      if (!s->dragging() && glm::distance(pos, m_downPos) > dragThreshold()) {
        // Starts from where the press landed, not from where the threshold was passed.
        s->beginDrag(m_downPos);
        // A drag is not a tap.
        if (Button* b = m_pressed.get()) b->setPointerState(false, false);
        m_pressed.reset();
        m_pressedField.reset();
      }
      if (s->dragging()) s->drag(pos);
    }
  }

  if (Button* b = m_pressed.get()) {
    if (Input::getMouseButton(0)) {
      // Sliding off the button keeps it held but no longer under the pointer; sliding back
      // restores that.
      b->setPointerState(true, interactableIn<Button>(UI::raycast(pos)) == b);
    }
  }

  if (Input::getMouseButtonUp(0)) {
    Graphic* hit = UI::raycast(pos);
    Button* b = m_pressed.get();
    InputField* f = m_pressedField.get();
    if (ScrollRect* s = m_scroll.get(); s && s->dragging()) s->endDrag();
    // The press is forgotten before the button or field is told, so nothing of it is left over for
    // what they set off.
    m_pressed.reset();
    m_pressedField.reset();
    m_scroll.reset();
    if (b) {
      b->setPointerState(false, false);
      if (interactableIn<Button>(hit) == b) b->press();
    }
    if (f && interactableIn<InputField>(hit) == f) f->activate();
  }
}

void UISystem::lateFrame() { layoutAll(); }

void UISystem::sceneCleared() {
  m_pressed.reset();
  m_pressedField.reset();
  m_scroll.reset();
  RectLayout::forgetAll();
}
