/*
 * Pays a win, plays its clip and lets a first screen show either the toolkit hint or its own card.
 * Both show functions set the hint before calling followFirstHint, which derives the card's state
 * from it. The in-play form also leaves a component on the panel's parent that raises the hint
 * later.
 */
#include "core/LevelFlow.h"

#include <string>

#include "core/GlobalData.h"
#include "core/Utils.h"
#include "platform/base/Ref.h"
#include "platform/scene/Component.h"
#include "platform/scene/SceneObject.h"

namespace {

// Waits on the canvas for the first screen's panel to go, then brings up the
// hint it held back.
class FirstHintInPlay : public Component {
 public:
  Ref<SceneObject> panel;
  Ref<SceneObject> hint;

  void update() override {
    SceneObject* p = panel.get();
    SceneObject* h = hint.get();
    if (!p || !h) {
      SceneObject::destroy(this);
      return;
    }
    if (p->activeInHierarchy()) return;
    // Moved out first: under the inactive panel the hint would stay hidden even when set active.
    h->setParent(gameObject(), false);
    h->setActive(true);
    SceneObject::destroy(this);
  }
};

}  // namespace

void LevelFlow::payWin(int32_t coins) { GlobalData::payLevelWon(coins); }

void LevelFlow::showFirstHint(SceneObject* panel, int32_t level) {
  SceneObject* hint = panel ? panel->findChild(FIRST_HINT) : nullptr;
  if (hint) hint->setActive(level == 0);
  followFirstHint(panel);
}

void LevelFlow::showFirstHintInPlay(SceneObject* panel, int32_t level) {
  SceneObject* hint = panel ? panel->findChild(FIRST_HINT) : nullptr;
  if (!hint) return;
  hint->setActive(false);
  followFirstHint(panel);
  // The watch lives on the parent, since the panel itself goes inactive.
  if (level != 0 || !panel->parent()) return;
  auto* watch = panel->parent()->addComponent<FirstHintInPlay>();
  watch->panel = Ref<SceneObject>(panel);
  watch->hint = Ref<SceneObject>(hint);
}

void LevelFlow::followFirstHint(SceneObject* panel) {
  if (!panel) return;
  SceneObject* card = panel->findChild(SCREEN_HINT);
  if (!card) return;
  SceneObject* hint = panel->findChild(FIRST_HINT);
  const bool show = !hint || !hint->activeSelf();
  if (card->activeSelf() != show) card->setActive(show);
}

void LevelFlow::playWin() { Utils::playAudio(WIN_SOUND); }
