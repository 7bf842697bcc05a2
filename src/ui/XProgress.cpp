/*
 * Shows a value as an image's fill and a percent text, either at once or by an animation that
 * setProgress() only sets up and update() then carries out.
 */
#include "ui/XProgress.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/base/Time.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

REGISTER_COMPONENT(XProgress) {
  t.field("progressbar", &XProgress::progressbar);
  t.field("title", &XProgress::title);
}

namespace {
// The image keeps its fill within 0 … 1, as a filled image does.
void setFill(Image* img, float v) { img->fillAmount = std::clamp(v, 0.0f, 1.0f); }
}  // namespace

void XProgress::awake() {
  if (!progressbar)
    if (SceneObject* fore = gameObject()->findChild("fore")) progressbar = fore->getComponent<Image>();
  if (!title)
    if (SceneObject* t = gameObject()->findChild("title")) title = t->getComponent<Text>();
}

float XProgress::getProgress() const {
  Image* img = progressbar.get();
  return img ? img->fillAmount : 0.0f;
}

void XProgress::showPercent() {
  Text* t = title.get();
  Image* img = progressbar.get();
  // Truncated, not rounded: 0.999 shows "99%", so "100%" appears only at a full bar.
  if (t && img) t->text = std::to_string(static_cast<int>(std::trunc(img->fillAmount * 100.0f))) + "%";
}

void XProgress::setProgress(float progress, bool animated) {
  if (animated) {
    // Starts from the fill shown now, so a new target during an animation goes on without a jump.
    _startProgress = getProgress();
    _endProgress = progress;
    _time = 0;
    _isAnimating = true;
    return;
  }
  if (Image* img = progressbar.get()) {
    setFill(img, progress);
    showPercent();
  }
}

void XProgress::update() {
  Image* img = progressbar.get();
  if (!img || !_isAnimating) return;
  // The cap makes the last step exactly 1, which the equality test below relies on. From 0.25 to
  // 0.75, half a second gives 0.5.
  _time = std::min(_time + Time::deltaTime(), 1.0f);
  setFill(img, _startProgress + (_endProgress - _startProgress) * _time);
  showPercent();
  if (_time == 1.0f) _isAnimating = false;
}
