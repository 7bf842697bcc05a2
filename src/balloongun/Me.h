#pragma once
#include <functional>

#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class Bow;

// The player figure: carries the bow and reports, once per registration,
// that an enemy which has not flown away has reached it.
class Me : public Component {
 public:
  Ref<Bow> bow;
  std::function<void()> _callback;

  void setCallback(std::function<void()> cb) { _callback = std::move(cb); }
  void onTriggerEnter(Collider* other) override;
};
