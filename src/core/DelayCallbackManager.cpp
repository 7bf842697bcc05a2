#include "core/DelayCallbackManager.h"

#include "platform/base/Time.h"
#include "platform/scene/ComponentRegistry.h"

REGISTER_COMPONENT(DelayCallbackManager) {}

void DelayCallbackManager::addCallback(float duration, std::function<void()> callback, bool unscaledTime) {
  _datas.emplace_back(duration, std::move(callback), unscaledTime);
}

void DelayCallbackManager::update() {
  // The count is read before each step: callbacks added by a callback are
  // reached in this same pass.
  size_t i = 0;
  while (i < _datas.size()) {
    DelayCbData& d = _datas[i];
    d.time += d.unscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
    if (d.time >= d.duration) {
      auto cb = std::move(d.callback);
      _datas.erase(_datas.begin() + static_cast<long>(i));
      if (cb) cb();
      continue;
    }
    ++i;
  }
}
