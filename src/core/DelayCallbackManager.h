/*
 * Holds callbacks with their own clocks: addCallback appends an entry, and update advances each
 * one, removing it from the list before calling it.
 */
#pragma once
#include <functional>
#include <vector>

#include "platform/scene/Component.h"

// Pending callbacks advanced each frame, in the order they were added.
class DelayCallbackManager : public Component {
 public:
  struct DelayCbData {
    DelayCbData(float d, std::function<void()> cb, bool unscaled)
        : duration(d), callback(std::move(cb)), unscaledTime(unscaled) {}
    float duration;
    // Seconds counted so far; the entry is due once this reaches duration.
    float time = 0;
    std::function<void()> callback;
    bool unscaledTime;
  };

  void addCallback(float duration, std::function<void()> callback, bool unscaledTime);
  void update() override;

  std::vector<DelayCbData> _datas;
};
