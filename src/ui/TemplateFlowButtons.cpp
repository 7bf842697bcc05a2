/*
 * Drives the template scene from XXXMain's `_mode`. lateUpdate() compares the mode with the one it
 * saw last and, on a change, updates the panels, the pause and the progress bar. win() and lose()
 * do not touch those panels: they give their feedback and write `_waitTime` and `_mode`, and
 * lateUpdate() picks the change up. The settings panel reports its buttons by name to
 * onSettingsButton().
 */
#include "ui/TemplateFlowButtons.h"

#include <string>

#include "core/GlobalData.h"
#include "core/Lang.h"
#include "core/LevelFlow.h"
#include "core/Utils.h"
#include "core/XXXMain.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "ui/SetButtons.h"
#include "ui/XProgress.h"

REGISTER_COMPONENT(TemplateFlowButtons) {
  t.field("main", &TemplateFlowButtons::main);
  t.field("playPanel", &TemplateFlowButtons::playPanel);
  t.field("hud", &TemplateFlowButtons::hud);
  t.field("setButtons", &TemplateFlowButtons::setButtons);
  t.field("progress", &TemplateFlowButtons::progress);
  t.field("coinTarget", &TemplateFlowButtons::coinTarget);
  t.field("pausedLabel", &TemplateFlowButtons::pausedLabel);
  t.field("winCoins", &TemplateFlowButtons::winCoins);
  t.field("winWait", &TemplateFlowButtons::winWait);
  t.field("stampStay", &TemplateFlowButtons::stampStay);
  t.field("loseWait", &TemplateFlowButtons::loseWait);
}

void TemplateFlowButtons::awake() {
  Button::routeClicks(*this, [this](SceneObject* b) { onBtnClicked(b); });
}

void TemplateFlowButtons::start() {
  if (!main) main = getComponent<XXXMain>();
  if (SetButtons* s = setButtons.get()) {
    Ref<TemplateFlowButtons> self(this);
    s->setCallback([self](const std::string& name) {
      if (TemplateFlowButtons* t = self.get()) t->onSettingsButton(name);
    });
  }
}

void TemplateFlowButtons::lateUpdate() {
  XXXMain* m = main.get();
  // m_lastMode starts at -1000, so the first mode seen counts as a change.
  if (!m || m->_mode == m_lastMode) return;
  const bool playing = m->_mode == XXXMain::MODE_PLAYING;
  const bool wasPlaying = m_lastMode == XXXMain::MODE_PLAYING;
  m_lastMode = m->_mode;
  if (SceneObject* p = playPanel.get()) p->setActive(playing);
  if (SceneObject* h = hud.get())
    h->setActive(playing || m->_mode == XXXMain::MODE_WON || m->_mode == XXXMain::MODE_LOST);
  // Runs only on entering or leaving play. showPauseButton() folds the settings panel without
  // calling the owner back, so the pause must be lifted here or it would outlast the panel.
  if (playing != wasPlaying) {
    if (SetButtons* s = setButtons.get()) s->showPauseButton(playing);
    setPaused(false);
  }
  if (playing)
    if (XProgress* bar = progress.get()) bar->setProgress(0, false);
}

void TemplateFlowButtons::onBtnClicked(SceneObject* btn) {
  if (!btn) return;
  XXXMain* m = main.get();
  // win() and lose() change the mode at once, so a second click finds play over and cannot pay the
  // coins again.
  if (!m || m->_mode != XXXMain::MODE_PLAYING) return;
  if (btn->name == "btn_win")
    win(btn);
  else if (btn->name == "btn_lose")
    lose();
}

void TemplateFlowButtons::setPaused(bool paused) {
  if (XXXMain* m = main.get()) m->setPaused(paused);
  if (SceneObject* l = pausedLabel.get()) l->setActive(paused);
}

void TemplateFlowButtons::win(SceneObject* btn) {
  // Used unchecked here and in lose(): onBtnClicked() has already made sure that `main` is set.
  XXXMain* m = main.get();
  Utils::showSealText(Lang::text("common.level_completed_stamp"), 0.25f, stampStay);
  Utils::playAudio("audio/cheer");
  // "+5" rises where the coins leave from.
  glm::vec3 at = btn->transform().localPosition() + glm::vec3(0, 140, 0);
  // `at` is in the space of the button's parent, 140 above the button, while the tip is placed in
  // canvas space, so it goes through world space. A button at (100, -200) starts from (100, -60)
  // before the conversion.
  if (SceneObject* parent = btn->parent())
    if (SceneObject* canvas = Utils::getCanvasObject())
      at = canvas->transform().inverseTransformPoint(parent->transform().transformPoint(at));
  Utils::tipText(glm::vec3(at.x, at.y, 0), "+" + std::to_string(winCoins), 1.2f, 0.1f, "ffd23f", "sprites/coin");
  if (XProgress* bar = progress.get()) bar->setProgress(1, true);
  // Credited now: the coins shown as won are the player's even if the scene
  // is left before they land. The flight is only the picture.
  LevelFlow::payWin(winCoins);
  if (SceneObject* target = coinTarget.get())
    Utils::coinsFlyToPosition(winCoins, btn->transform().position(), target->transform().position(),
                              [](int32_t) { Utils::playAudio("audio/coin"); }, 1.2f, 220.0f);
  // The level logic's way to end a level: an optional wait, then the order.
  m->_waitTime = winWait;
  m->_mode = XXXMain::MODE_WON;
}

void TemplateFlowButtons::lose() {
  XXXMain* m = main.get();
  Utils::tipText(Lang::text("template.oops"), 1.0f, 0.0f, "ff4d4d");
  m->_waitTime = loseWait;
  m->_mode = XXXMain::MODE_LOST;
}

void TemplateFlowButtons::onSettingsButton(const std::string& name) {
  XXXMain* m = main.get();
  SetButtons* s = setButtons.get();
  if (!m || !s) return;
  // SetButtons flips its open flag before reporting, so the flag already says whether the panel is
  // open now. Sound and vibration need no branch, as SetButtons has toggled them itself.
  if (name == "btn_set") {
    // The gear pauses play while the panel is open.
    if (m->_mode == XXXMain::MODE_PLAYING) setPaused(s->_isSetButtonShown);
  } else if (name == "btn_restart") {
    // A restart from the open panel begins paused, and folding the panel does not lift that.
    setPaused(false);
    if (XProgress* bar = progress.get()) bar->setProgress(0, false);
    m->onBtnClicked(s->gameObject()->findChild("btn_restart"));
  }
}
