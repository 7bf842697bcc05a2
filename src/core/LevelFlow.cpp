#include "core/LevelFlow.h"

#include <string>

#include "core/GlobalData.h"
#include "core/Lang.h"
#include "platform/base/Time.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Text.h"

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
      GlobalData::addValue(GlobalData::KEY_CURRENT_LEVEL, 1);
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

void LevelFlow::followFirstHint(SceneObject* panel) {
  if (!panel) return;
  SceneObject* card = panel->findChild(SCREEN_HINT);
  if (!card) return;
  SceneObject* hint = panel->findChild(FIRST_HINT);
  const bool show = !hint || !hint->activeSelf();
  if (card->activeSelf() != show) card->setActive(show);
}
