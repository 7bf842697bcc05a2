#pragma once
#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class Image;
class Text;

// A horizontal progress bar: a filled image and an optional whole-percent
// text, set at once or animated to a new value over one second of game time.
class XProgress : public Component {
 public:
  Ref<Image> progressbar;  // the child "fore" when not set
  Ref<Text> title;         // the child "title" when not set; may be absent
  float _time = 0;
  float _endProgress = 0;
  float _startProgress = 0;
  bool _isAnimating = false;

  float getProgress() const;
  void setProgress(float progress, bool animated);

  void awake() override;
  void update() override;

 private:
  void showPercent();
};
