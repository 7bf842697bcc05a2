#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "platform/base/Color.h"
#include "platform/base/Event.h"
#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class Graphic;

// The game's tween: animates one property of its object (position, rotation,
// scale, or the colour / opacity of the UI images and texts below it) from a
// start value to an end value, with a delay, repeats, reverse runs, a sine
// arc, and game or real time. Several may sit on one object.
class Actions : public Component {
 public:
  enum enType : int32_t { Unknown = 0, MoveTo = 1, RotateTo = 2, ScaleTo = 3, ColorTo = 4, AlphaTo = 5 };

  // Fired when a run completes; listeners receive the component.
  class ActionsDoneEvent : public Event<Actions*> {};
  using Callback = std::function<void(Actions*)>;

  // ---- Settings (content) ----
  enType type = Unknown;
  Ref<SceneObject> moveFrom;
  Ref<SceneObject> moveTo;
  Ref<SceneObject> lookAtTarget;
  glm::vec3 moveFromPosition{0.0f};
  glm::vec3 moveToPosition{0.0f};
  glm::vec3 scaleFrom{0.0f};
  glm::vec3 scaleTo{0.0f};
  glm::vec3 rotateFrom{0.0f};  // Euler degrees
  glm::vec3 rotateTo{0.0f};
  Color colorFrom{0.0f, 0.0f, 0.0f, 0.0f};
  Color colorTo{0.0f, 0.0f, 0.0f, 0.0f};
  float alphaFrom = 0;
  float alphaTo = 0;
  bool reverseLoop = false;
  ActionsDoneEvent _action;
  bool _runAfterLoad = false;
  bool _callbackOnce = true;
  int32_t repeat = 1;  // negative: endless
  float duration = 1;
  float delay = 0;
  bool isWorldPosition = false;  // content key "isWorldPositon"
  glm::vec3 sinOffset{0.0f};
  bool useRealTime = false;
  bool runWhenEnable = false;

  // ---- Run-time state ----
  std::vector<Ref<Graphic>> _colorableControls;
  std::vector<Color> _originColors;
  float _tmpDuration = 0;
  float _waitTime = 0;
  int32_t _repeat = 0;
  bool _reverse = false;
  bool _initialized = false;

  void init();
  void runAction(bool reverse, Callback callback);
  void reverseLoopAnimation(bool reverse);
  void runAllSiblingActions(bool reverse, Callback callback, float delay);
  void runAllSiblingActionsNoDelay(bool reverse, Callback callback);
  void setChildrenColor(const Color& clr);
  void setChildrenAlpha(float alpha);
  void updateProperties(float d);

  // Whether a run is still going (waiting or animating).
  bool isRunning() const { return _repeat != 0 && type != Unknown; }

  void onEnable() override;
  void start() override;
  void update() override;

 private:
  // Listener id that the current run's callback holds on _action (0: none).
  int m_runListener = 0;
};
