#include "core/LevelFlow.h"

#include <string>

#include "core/GlobalData.h"
#include "core/Lang.h"
#include "core/Utils.h"
#include "platform/base/Ref.h"
#include "platform/base/Time.h"
#include "platform/scene/Component.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Text.h"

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
    h->setParent(gameObject(), false);
    h->setActive(true);
    SceneObject::destroy(this);
  }
};

}  // namespace

bool LevelFlow::waiting(float& waitTime) {
  if (waitTime <= 0) return false;
  waitTime -= Time::deltaTime();
  if (waitTime <= 0) waitTime = 0;
  return true;
}

bool LevelFlow::step(int32_t& mode, const std::function<void()>& startLevel, const std::function<void()>& refreshHud) {
  switch (mode) {
    case MODE_LEVEL_START:
      if (startLevel) startLevel();
      mode = MODE_PLAYING;
      break;
    case MODE_WON:
      mode = MODE_SUCCESS_SCREEN;
      if (refreshHud) refreshHud();
      playWin();  // the win itself was paid by payWin, at its moment
      return true;
    case MODE_LOST:
      mode = MODE_FAILED_SCREEN;
      break;
    default:
      return false;
  }
  if (refreshHud) refreshHud();
  return true;
}

void LevelFlow::payWin(int32_t coins) { GlobalData::payLevelWon(coins); }

void LevelFlow::showHud(SceneObject* canvas, Text* levelLabel, int32_t level, int32_t mode) {
  if (!canvas) return;
  if (SceneObject* c = canvas->findChild("coins/title"))
    if (Text* t = c->getComponent<Text>()) t->text = std::to_string(GlobalData::intByKey(GlobalData::KEY_COINS, 0));
  if (levelLabel) levelLabel->text = Lang::text("common.level", {{"level", int64_t{level} + 1}});
  const struct {
    const char* name;
    int32_t mode;
  } panels[] = {{"normal", MODE_START}, {"success", MODE_SUCCESS_SCREEN}, {"failed", MODE_FAILED_SCREEN}};
  for (auto& p : panels)
    if (SceneObject* o = canvas->findChild(p.name)) o->setActive(mode == p.mode);
}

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
