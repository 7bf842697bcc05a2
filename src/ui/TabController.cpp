/*
 * Pairs tab buttons with views once, in init, and from then on works on that list by index. A
 * click on a tab, by the player or from code through Button::click, reaches onTabClicked, which
 * resets all the pairs, marks the chosen one and then tells the owner. setItemState makes all the
 * visible changes to a pair, so the look of a tab depends on its arguments alone.
 */
#include "ui/TabController.h"

#include <string>

#include "platform/render/Texture.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

REGISTER_COMPONENT(TabController) {
  t.field("tab_sprites", &TabController::tab_sprites);
  t.field("normal_color", &TabController::normal_color);
  t.field("selected_color", &TabController::selected_color);
}

namespace {
// The direct child of that name (inactive ones too).
SceneObject* directChild(SceneObject* parent, const std::string& name) {
  for (SceneObject* c : parent->children())
    if (c->name == name) return c;
  return nullptr;
}
}  // namespace

void TabController::awake() { init(); }

void TabController::init() {
  // Running twice would list the pairs again and add a second click listener to each button.
  if (_initialized) return;
  _initialized = true;
  Ref<TabController> self(this);
  for (int i = 0; i < MAX_TABS; ++i) {
    SceneObject* tab = directChild(gameObject(), "tab_" + std::to_string(i));
    SceneObject* view = directChild(gameObject(), "view_" + std::to_string(i));
    Button* b = tab ? tab->getComponent<Button>() : nullptr;
    // The first incomplete pair ends the search, so the numbers must run from 0 without a gap:
    // with pairs 0, 1 and 3, only 0 and 1 are used. This also keeps an index in _infos equal to
    // the number in the names.
    if (!b || !view) break;
    _infos.push_back({Ref<Button>(b), Ref<SceneObject>(view)});
    b->onClick.add([self, i] {
      if (TabController* t = self.get()) t->onTabClicked(i);
    });
  }
}

Button* TabController::getButton(int index) const {
  // Before init the list is empty, so any index gives null.
  if (index < 0 || index >= static_cast<int>(_infos.size())) return nullptr;
  return _infos[static_cast<size_t>(index)].tab.get();
}

SceneObject* TabController::getView(int index) const {
  if (index < 0 || index >= static_cast<int>(_infos.size())) return nullptr;
  return _infos[static_cast<size_t>(index)].view.get();
}

void TabController::onTabClicked(int idx) {
  // Set before the item callbacks run, so they can already read the new selection.
  _currentSelected = idx;
  // The chosen tab is reset too and then selected, so with three live tabs _onItemUpdate is called
  // four times, the last time with selected = true.
  for (int i = 0; i < static_cast<int>(_infos.size()); ++i) setItemState(i, 0, false);
  setItemState(idx, 1, true);
  if (_onItemClicked) _onItemClicked(this, idx);
}

// `idx` must be a valid index into _infos; `sprite` is 0 or 1.
void TabController::setItemState(int idx, int sprite, bool shown) {
  const ItemInfo& info = _infos[static_cast<size_t>(idx)];
  Button* tab = info.tab.get();
  SceneObject* view = info.view.get();
  if (!tab) return;
  SceneObject* to = tab->gameObject();
  if (Image* img = to->getComponent<Image>(); img && tab_sprites.size() == 2)
    img->sprite = tab_sprites[static_cast<size_t>(sprite)];
  if (view) view->setActive(shown);
  const Color& c = shown ? selected_color : normal_color;
  if (SceneObject* title = directChild(to, "title"))
    if (Text* t = title->getComponent<Text>()) t->color = c;
  if (SceneObject* icon = directChild(to, "icon"))
    if (Image* i = icon->getComponent<Image>()) i->color = c;
  if (_onItemUpdate) _onItemUpdate(this, tab, view, idx, shown);
}
