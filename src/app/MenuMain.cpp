/*
 * Keeps the menu's labels in step with the stored values. readStore() copies coins, levels and the
 * saving state into members, and updateUI() takes its values from those members, so a read has to
 * come before a redraw. start() does both once; update() repeats the read on a timer and redraws
 * only after a change.
 */
#include "app/MenuMain.h"

#include <string>

#include "app/SceneButton.h"
#include "core/GlobalData.h"
#include "core/Lang.h"
#include "core/Utils.h"
#include "platform/base/Time.h"
#include "platform/prefs/Prefs.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Text.h"
#include "ui/PlayerNameButton.h"
#include "ui/SetButtons.h"

REGISTER_COMPONENT(MenuMain) {
  t.base<MainController>();
  t.field("coinsLabel", &MenuMain::coinsLabel);
  t.field("footer", &MenuMain::footer);
  t.field("notSavedBanner", &MenuMain::notSavedBanner);
}

void MenuMain::start() {
  // The settings panel's language button goes on to the next language.
  for (SetButtons* s : gameObject()->getComponentsInChildren<SetButtons>())
    s->setCallback([this](const std::string& name) {
      if (name == "btn_lang") changeLanguage();
    });
  readStore();
  updateUI();
}

void MenuMain::changeLanguage() {
  Lang::cycleLanguage();  // keyed labels re-read themselves; the built ones are built again
  // The poll redraws only when a stored value changes, and a new language changes none, so the
  // level labels need this explicit redraw.
  updateUI();
  for (PlayerNameButton* p : gameObject()->getComponentsInChildren<PlayerNameButton>(true)) p->refresh();
}

void MenuMain::update() {
  _waitTime -= Time::unscaledDeltaTime();
  if (_waitTime > 0) return;
  // Set to the full interval, not added to the remainder, so one long frame leads to one read and
  // not several in a row.
  _waitTime = 0.5f;
  const int coins = _coins;
  const auto levels = _levels;
  const bool notSaving = _notSaving;
  readStore();
  if (coins != _coins || levels != _levels || notSaving != _notSaving) updateUI();
}

void MenuMain::readStore() {
  _coins = GlobalData::intByKey(GlobalData::KEY_COINS, 0);
  _notSaving = Prefs::notSaving();
  // Emptied first, so a game whose card is gone does not keep an old entry.
  _levels.clear();
  for (SceneButton* b : gameObject()->getComponentsInChildren<SceneButton>())
    if (GlobalData::isGame(b->sceneName))
      _levels[b->sceneName] = GlobalData::intByKeyIn(b->sceneName, GlobalData::KEY_CURRENT_LEVEL, 0);
}

void MenuMain::updateUI() {
  if (Text* t = coinsLabel.get()) t->text = std::to_string(_coins);
  // A player must see, not only the log, that progress is being lost.
  if (SceneObject* b = notSavedBanner.get()) b->setActive(_notSaving);
  if (SceneObject* f = footer.get()) f->setActive(!_notSaving);
  for (SceneButton* b : gameObject()->getComponentsInChildren<SceneButton>()) {
    auto it = _levels.find(b->sceneName);
    SceneObject* title = it == _levels.end() ? nullptr : b->gameObject()->findChild("level/title");
    // The stored level counts from zero: 0 shows as level 1, 4 as level 5.
    if (Text* t = title ? title->getComponent<Text>() : nullptr) t->text = Lang::text("common.level", {{"level", int64_t{it->second} + 1}});
  }
}

void MenuMain::report(Json& out) const {
  out["coins"] = _coins;
  out["levels"] = _levels;
  out["not_saving"] = _notSaving;
}
