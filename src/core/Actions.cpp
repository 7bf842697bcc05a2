/*
 * Steps a tween over time and writes its value to the object's transform or to the UI images and
 * texts below it. runAction resets the timers and applies the start value; update then waits out
 * the delay, turns elapsed time into a progress from 0 to 1 and hands it to updateProperties,
 * which picks the property by type. When the last repeat ends, update fires _action, which
 * reverseLoopAnimation uses to start the opposite run.
 */
#include "core/Actions.h"

#include <algorithm>
#include <typeinfo>

#include <glm/gtc/quaternion.hpp>

#include "core/Utils.h"
#include "platform/base/Time.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

// The kind of tween by name ("MoveTo") or number in content.
template <>
struct FieldCodec<Actions::enType> {
  // A name's position is its enum value, so this order must match enType.
  static constexpr const char* kNames[] = {"Unknown", "MoveTo", "RotateTo", "ScaleTo", "ColorTo", "AlphaTo"};
  static bool read(Actions::enType& out, const Json& j, const FieldReadContext&, std::string& err) {
    if (j.is_number_integer()) {
      out = static_cast<Actions::enType>(j.get<int>());
      return true;
    }
    if (j.is_string())
      for (int i = 0; i < 6; ++i)
        if (j.get<std::string>() == kNames[i]) {
          out = static_cast<Actions::enType>(i);
          return true;
        }
    err = "expected Unknown, MoveTo, RotateTo, ScaleTo, ColorTo or AlphaTo (0 to 5)";
    return false;
  }
  static Json write(const Actions::enType& v, const FieldWriteContext&) {
    int i = static_cast<int>(v);
    if (i >= 0 && i < 6) return kNames[i];
    return i;
  }
};

// "type" names the component itself in content, so the tween's kind is
// written "actionType" there.
REGISTER_COMPONENT(Actions) {
  t.field("actionType", &Actions::type);
  t.field("moveFrom", &Actions::moveFrom);
  t.field("moveTo", &Actions::moveTo);
  t.field("lookAtTarget", &Actions::lookAtTarget);
  t.field("moveFromPosition", &Actions::moveFromPosition);
  t.field("moveToPosition", &Actions::moveToPosition);
  t.field("scaleFrom", &Actions::scaleFrom);
  t.field("scaleTo", &Actions::scaleTo);
  t.field("rotateFrom", &Actions::rotateFrom);
  t.field("rotateTo", &Actions::rotateTo);
  t.field("colorFrom", &Actions::colorFrom);
  t.field("colorTo", &Actions::colorTo);
  t.field("alphaFrom", &Actions::alphaFrom);
  t.field("alphaTo", &Actions::alphaTo);
  t.field("reverseLoop", &Actions::reverseLoop);
  t.field("_runAfterLoad", &Actions::_runAfterLoad);
  t.field("_callbackOnce", &Actions::_callbackOnce);
  t.field("repeat", &Actions::repeat);
  t.field("duration", &Actions::duration);
  t.field("delay", &Actions::delay);
  t.field("isWorldPositon", &Actions::isWorldPosition);
  t.field("sinOffset", &Actions::sinOffset);
  t.field("useRealTime", &Actions::useRealTime);
  t.field("runWhenEnable", &Actions::runWhenEnable);
}

namespace {

constexpr float kPi = 3.1415927f;

// Exactly an image or a text: derived kinds keep their own colour.
bool isPlainColorable(const Graphic* g) {
  // The null test comes first because typeid on a dereferenced null pointer throws, and a control
  // may be gone since init stored its reference.
  return g && (typeid(*g) == typeid(Image) || typeid(*g) == typeid(Text));
}

// Normalised linear interpolation, the short way round.
glm::quat nlerp(glm::quat a, glm::quat b, float t) {
  // q and -q are the same rotation, so flipping one end picks the shorter arc: 0 to 270 degrees
  // about one axis turns 90 the other way, and 0 to 360 does not turn at all.
  if (glm::dot(a, b) < 0) b = -b;
  glm::quat q(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
  return glm::normalize(q);
}

}  // namespace

void Actions::init() {
  if (_initialized) return;
  // Set before the automatic run below, because runAction calls init again and would otherwise
  // recurse without end.
  _initialized = true;
  // Only what is active now; controls shown later are not faded.
  for (Image* img : gameObject()->getComponentsInChildren<Image>(false)) {
    _colorableControls.emplace_back(img);
    _originColors.push_back(img->color);
  }
  for (Text* txt : gameObject()->getComponentsInChildren<Text>(false)) {
    _colorableControls.emplace_back(txt);
    _originColors.push_back(txt->color);
  }
  // When runAction itself led here, the run begun now is replaced at once by the one its caller
  // asked for.
  if (_runAfterLoad) {
    if (reverseLoop)
      reverseLoopAnimation(false);
    else
      runAction(false, nullptr);
  }
}

void Actions::onEnable() {
  if (!runWhenEnable) return;
  if (reverseLoop)
    reverseLoopAnimation(false);
  else
    runAction(false, nullptr);
}

void Actions::start() { init(); }

void Actions::runAction(bool reverse, Callback callback) {
  init();
  _reverse = reverse;
  _tmpDuration = 0;
  _waitTime = delay;
  _repeat = repeat;
  // Drops the callback of an interrupted run without calling it; other listeners on _action stay.
  if (m_runListener) _action.remove(m_runListener);
  m_runListener = 0;
  if (callback) m_runListener = _action.add(std::move(callback));
  // Shows the start value at once, so the object already has it while the delay runs.
  updateProperties(0);
}

void Actions::reverseLoopAnimation(bool reverse) {
  Ref<Actions> self(this);
  runAction(reverse, [self, reverse](Actions*) {
    // Restart from a routine so the next run begins in a later frame.
    if (Actions* a = self.get())
      Utils::runDelay(a, [self, reverse] {
        if (Actions* b = self.get()) b->reverseLoopAnimation(!reverse);
      }, 0, true);
  });
}

void Actions::runAllSiblingActions(bool reverse, Callback callback, float delaySeconds) {
  std::vector<Actions*> all = gameObject()->getComponents<Actions>();
  // The delay is the same for all, so duration alone is compared; on a tie the first one found
  // carries the callback. The new delay stays in each component for later runs.
  Actions* longest = nullptr;
  for (Actions* a : all)
    if (!longest || a->duration > longest->duration) longest = a;
  for (Actions* a : all) {
    a->delay = delaySeconds;
    a->runAction(reverse, a == longest ? callback : nullptr);
  }
}

void Actions::runAllSiblingActionsNoDelay(bool reverse, Callback callback) {
  std::vector<Actions*> all = gameObject()->getComponents<Actions>();
  // Each action keeps its own delay here, so it counts too: 0.2 s after a delay of 0.6 outlasts
  // 0.5 s without one and gets the callback.
  Actions* longest = nullptr;
  for (Actions* a : all)
    if (!longest || a->duration + a->delay > longest->duration + longest->delay) longest = a;
  for (Actions* a : all) a->runAction(reverse, a == longest ? callback : nullptr);
}

void Actions::setChildrenColor(const Color& clr) {
  for (auto& r : _colorableControls)
    if (Graphic* g = r.get(); isPlainColorable(g)) g->color = clr;
}

void Actions::setChildrenAlpha(float alpha) {
  // Scales the opacity recorded in init, not the current one, so steps do not multiply up: an
  // original 0.5 at alpha 0.5 gives 0.25 every time.
  for (size_t i = 0; i < _colorableControls.size(); ++i)
    if (Graphic* g = _colorableControls[i].get(); isPlainColorable(g)) g->color.a = _originColors[i].a * alpha;
}

void Actions::updateProperties(float d) {
  // The arc is zero at the start, full at halfway and about zero again at the end, so it bends the
  // path without moving its ends.
  const glm::vec3 arc = sinOffset * std::sin(d * kPi);
  Transform& tr = transform();
  switch (type) {
    case MoveTo: {
      // With both markers set, their positions are read again at each step, so the path follows
      // markers that move.
      if (moveFrom && moveTo) {
        moveFromPosition = moveFrom->transform().position();
        moveToPosition = moveTo->transform().position();
      }
      if (lookAtTarget) tr.lookAt(lookAtTarget->transform().position());
      glm::vec3 a = _reverse ? moveToPosition : moveFromPosition;
      glm::vec3 b = _reverse ? moveFromPosition : moveToPosition;
      glm::vec3 p = a + (b - a) * d;
      if (isWorldPosition) {
        tr.setPosition(p);
        tr.setPosition(tr.position() + arc);
      } else {
        tr.setLocalPosition(p);
        tr.setLocalPosition(tr.localPosition() + arc);
      }
      break;
    }
    case RotateTo: {
      glm::vec3 a = _reverse ? rotateTo : rotateFrom;
      glm::vec3 b = _reverse ? rotateFrom : rotateTo;
      glm::quat q = nlerp(Transform::eulerToQuat(a), Transform::eulerToQuat(b), d);
      if (isWorldPosition) {
        tr.setRotation(q);
        if (arc != glm::vec3(0)) tr.setEulerAngles(tr.eulerAngles() + arc);
      } else {
        tr.setLocalRotation(q);
        if (arc != glm::vec3(0)) tr.setLocalEulerAngles(tr.localEulerAngles() + arc);
      }
      break;
    }
    case ScaleTo: {
      glm::vec3 a = _reverse ? scaleTo : scaleFrom;
      glm::vec3 b = _reverse ? scaleFrom : scaleTo;
      tr.setLocalScale(a + (b - a) * d + arc);
      break;
    }
    case ColorTo: {
      Color a = _reverse ? colorTo : colorFrom;
      Color b = _reverse ? colorFrom : colorTo;
      setChildrenColor(a + (b - a) * d);
      break;
    }
    case AlphaTo: {
      float a = _reverse ? alphaTo : alphaFrom;
      float b = _reverse ? alphaFrom : alphaTo;
      setChildrenAlpha(a + (b - a) * d);
      break;
    }
    default:
      break;
  }
}

void Actions::update() {
  if (_repeat == 0 || type == Unknown) return;
  const float dt = useRealTime ? Time::unscaledDeltaTime() : Time::deltaTime();
  if (_waitTime > 0) {
    // The frame that ends the wait does not animate, and its surplus is dropped: with a delay of
    // 0.05 and steps of 0.03, animation begins in the third frame.
    _waitTime = std::max(_waitTime - dt, 0.0f);
    return;
  }
  _tmpDuration += dt;
  // A zero or negative duration (content error) finishes at once.
  const float progress = duration > 0 ? std::min(_tmpDuration / duration, 1.0f) : 1.0f;
  updateProperties(progress);
  if (_tmpDuration < duration) return;
  // An endless run waits out the delay before each pass and never fires _action. A finite one
  // waits only once: 3 repeats of 1 s after a 0.5 s delay take about 3.5 s.
  if (_repeat < 0) {
    _tmpDuration = 0;
    _waitTime = delay;
    return;
  }
  --_repeat;
  _tmpDuration = 0;
  if (_repeat > 0) return;
  // Listeners may call runAction, which changes _action, so a copy is invoked. Clearing before the
  // call lets a callback added by such a new run survive, and the listener id goes with the event
  // it belonged to.
  ActionsDoneEvent done = _action;
  if (_callbackOnce) {
    _action = ActionsDoneEvent();
    m_runListener = 0;
  }
  done.invoke(this);
}
