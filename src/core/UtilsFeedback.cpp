// Utils: on-screen feedback (tips, stamps, flying coins, one-off tweens,
// button looks) and sound.
#include <algorithm>
#include <cmath>

#include "core/Actions.h"
#include "core/GlobalData.h"
#include "core/ScreenShake.h"
#include "core/Utils.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/host/HostCall.h"
#include "platform/render/Camera.h"
#include "platform/render/Texture.h"
#include "platform/scene/ObjectTemplate.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Rect.h"
#include "platform/ui/Text.h"

namespace {

constexpr const char* kTipTemplate = "prefabs/tip_text";
constexpr const char* kSealTemplate = "prefabs/seal_text";
constexpr const char* kCoinTemplate = "prefabs/coin";

bool soundOff() { return GlobalData::intByKey(GlobalData::KEY_PLAY_SOUND, 0) == 1; }

SceneObject* canvasObject() {
  Canvas* c = Utils::getCanvas();
  return c ? c->gameObject() : nullptr;
}

// The canvas that feedback goes under; a scene without one is a content
// error: one line naming what could not be shown.
SceneObject* canvasFor(const std::string& what) {
  SceneObject* c = canvasObject();
  if (!c) Log::error("Can't find Canvas node in current scene. (" + what + ")");
  return c;
}

// Null also when the canvas has no AudioSource, but only a missing canvas is logged.
AudioSource* canvasAudio(const std::string& path) {
  SceneObject* c = canvasFor("sound \"" + path + "\" not played");
  return c ? c->getComponent<AudioSource>() : nullptr;
}

// A clip that is not there is skipped without a log line.
std::shared_ptr<AudioClip> findClip(const std::string& path) {
  if (!Resources::isSafePath(path) || !Resources::find(path, {".wav"})) return nullptr;
  return Resources::load<AudioClip>(path);
}

// A sprite by path; "coin" also finds "sprites/coin".
std::shared_ptr<Texture> findSprite(const std::string& path) {
  // The path as given wins over the one under "sprites/".
  for (const std::string& p : {path, "sprites/" + path})
    if (Resources::isSafePath(p) && Resources::find(p, {".png", ".jpg"})) return Resources::load<Texture>(p);
  return nullptr;
}

// An instance of a feedback template under the canvas; null (logged) when
// the canvas or the template is missing.
SceneObject* makeUnderCanvas(const std::string& path, const std::string& what) {
  SceneObject* canvas = canvasFor(what);
  if (!canvas) return nullptr;
  SceneObject* o = SceneObject::instantiate(path, canvas);
  if (!o) Log::error("feedback template \"" + path + "\" could not be created");
  return o;
}

SceneObject* makeUnderCanvas(const ObjectTemplate* tpl, const std::string& what) {
  // A null template is skipped without a log line, before the canvas is looked for.
  if (!tpl) return nullptr;
  SceneObject* canvas = canvasFor(what);
  if (!canvas) return nullptr;
  return tpl->instantiate(canvas);
}

void placeOnCanvas(SceneObject* o, const glm::vec3& pos, const glm::vec3& euler, const glm::vec3& scale) {
  // Replaces whatever position, rotation and scale the template had, all relative to the canvas.
  Transform& t = o->transform();
  t.setLocalPosition(pos);
  t.setLocalEulerAngles(euler);
  t.setLocalScale(scale);
}

// Detaches from the canvas and goes at the end of the frame.
void dropFeedback(const Ref<SceneObject>& r) {
  // The object may already be gone when its tween reports the end; the reference is then empty and
  // nothing happens.
  if (SceneObject* o = r.get()) {
    o->setParent(nullptr, true);
    SceneObject::destroy(o);
  }
}

Actions* addOneOff(Transform& tr, Actions::enType type, float duration, bool worldSpace) {
  // Sets only what all one-off tweens share. The caller must fill in the start and end values
  // before startOneOff.
  Actions* a = tr.gameObject()->addComponent<Actions>();
  a->type = type;
  a->duration = duration;
  a->isWorldPosition = worldSpace;
  return a;
}

void startOneOff(Actions* a, std::function<void()> callback) {
  Ref<Actions> ra(a);
  a->runAction(false, [ra, callback](Actions*) {
    // Destroys only the Actions component, not the object it moved. The callback runs even if that
    // component has already gone, so a caller waiting for it is not left hanging.
    if (Actions* self = ra.get()) SceneObject::destroy(self);
    if (callback) callback();
  });
}

// Every button a player presses clicks, unless what it does already made a
// sound of its own (a refused upgrade, a scene button's click).
const bool g_pressClicks = [] {
  // Runs while static objects are initialized; the bool exists only to give this registration a
  // place. playAudio checks the sound switch at each press, so the handler can stay registered.
  Button::setPressFeedback([](bool handlersSounded) {
    if (!handlersSounded) Utils::playAudio("audio/click");
  });
  return true;
}();

}  // namespace

// ---- Sound ------------------------------------------------------------------

void Utils::playAudio(const std::string& path, bool loop, float volume, Component* self, float delay) {
  (void)loop;
  if (soundOff()) return;
  if (!self) {
    // The clip is looked up before the canvas, so a missing clip stays silent and does not cause
    // an error about the canvas.
    auto clip = findClip(path);
    if (!clip) return;
    // Here the volume applies to this one sound and the source's own setting is left alone.
    if (AudioSource* src = canvasAudio(path)) src->playOneShot(clip, volume);
    return;
  }
  // Path and volume are captured by value because the caller's string may be gone when the routine
  // runs. Clip and canvas are looked up after the wait, so a canvas replaced in the meantime is no
  // problem.
  runDelay(self, [path, volume] {
    auto clip = findClip(path);
    if (!clip) return;
    if (AudioSource* src = canvasAudio(path)) {
      src->volume = volume;
      src->playOneShot(clip, volume);
    }
  }, delay, false);
}

void Utils::shakeAndVibrate(float strength) {
  if (GlobalData::intByKey(GlobalData::KEY_PHONE_VIBRATE, 0) == 1) return;
  // Without a main camera the picture stays still but the device still buzzes.
  if (Camera* cam = Camera::main()) {
    ScreenShake* s = makesureAddComponent<ScreenShake>(cam->gameObject());
    if (!s->cam) s->cam = Ref<Camera>(cam);
    // A hit during a running shake changes its strength but does not extend its time.
    s->shakeCamera(strength);
  }
  // Strength 1 gives 30 ms. The limits hold weak hits at 10 ms (0.1 would give 3) and strong ones
  // at 200 ms (10 would give 300).
  HostCall::vibrate(std::clamp(static_cast<int>(std::lround(30.0f * strength)), 10, 200));
}

void Utils::playAudioInPosition(const std::string& name, const glm::vec3& position) {
  if (soundOff()) return;
  Camera* cam = Camera::main();
  // With no main camera the distance counts as 0 and the sound plays at full volume.
  float d = cam ? glm::distance(position, cam->transform().position()) : 0.0f;
  auto clip = Resources::load<AudioClip>(name);
  if (!clip) return;
  // The sound gets an object of its own in the world, so it needs no canvas and no host component.
  SceneObject* o = SceneObject::create("audio_obj");
  o->transform().setPosition(position);
  auto* src = o->addComponent<AudioSource>();
  src->clip = clip;
  src->playOnAwake = true;
  // Falls off in a straight line: 25 units away gives 0.75. Beyond 100 the value would turn
  // negative and is held at 0.
  src->volume = std::max(0.0f, (100.0f - d) / 100.0f);
  src->play();
  // The extra tenth of a second keeps the object alive past the end of the clip.
  SceneObject::destroy(o, clip->length() + 0.1f);
}

// ---- Tips and stamps --------------------------------------------------------

SceneObject* Utils::tipText(const glm::vec3& pos, const std::string& text, float duration, float delay,
                            const std::string& hexcolor, const std::string& icon) {
  SceneObject* tip = makeUnderCanvas(kTipTemplate, "tip \"" + text + "\" not shown");
  if (!tip) return nullptr;
  SceneObject* title = tip->findChild("title");
  if (Text* t = title ? title->getComponent<Text>() : nullptr) {
    t->text = text;
    // Any other length, the empty default included, keeps the template's colour. Six characters
    // that are not hex digits turn the title black, with a warning.
    if (hexcolor.size() == 6) t->color = HexToColor(hexcolor);
  }
  placeOnCanvas(tip, pos, glm::vec3(0), glm::vec3(1.5f, 1.5f, 1.0f));
  if (!icon.empty())
    if (SceneObject* ic = tip->findChild("icon")) {
      if (auto sprite = findSprite(icon))
        if (Image* img = ic->getComponent<Image>()) img->sprite = sprite;
      // The child is shown even if no sprite was found, with the picture the template gave it.
      ic->setActive(true);
    }
  Ref<SceneObject> rtip(tip);
  // All tweens of the tip share one duration and delay, so they end together and the tip can go
  // when the move ends.
  for (Actions* a : tip->getComponents<Actions>()) {
    a->duration = duration;
    a->delay = delay;
    a->runAction(false, nullptr);
    if (a->type == Actions::MoveTo) {
      a->moveFromPosition = pos;
      a->moveToPosition = pos + glm::vec3(0, 100, 0);
      // Only the MoveTo tween gets the callback that removes the tip, so the template must have
      // one for the tip to go away. It is run with this callback after its end points are set.
      a->runAction(false, [rtip](Actions*) { dropFeedback(rtip); });
    }
  }
  return tip;
}

SceneObject* Utils::tipText(const std::string& text, float duration, float delay, const std::string& hexcolor) {
  return tipText(glm::vec3(0, 200, 0), text, duration, delay, hexcolor, "");
}

SceneObject* Utils::tipTextWorldSpace(const glm::vec3& wpos, const std::string& text, const std::string& icon,
                                      float duration, float delay, const std::string& hexcolor) {
  // The point is projected once, at the call; the tip does not follow it when the camera moves
  // later.
  return tipText(worldPositionToRectPosition(wpos, getCanvasRect(), nullptr), text, duration, delay, hexcolor, icon);
}

SceneObject* Utils::showSealText(const std::string& text, float duration, float stayTime) {
  (void)duration;
  SceneObject* seal = makeUnderCanvas(kSealTemplate, "stamp \"" + text + "\" not shown");
  if (!seal) return nullptr;
  if (Text* t = seal->getComponent<Text>()) t->text = text;
  placeOnCanvas(seal, glm::vec3(-100, 250, 0), glm::vec3(0, 0, 25), glm::vec3(1));
  Ref<SceneObject> rseal(seal);
  // The stay time starts when the tweens have ended. A template without tweens has no end to wait
  // for, so there it counts from now.
  if (Actions* a = seal->getComponent<Actions>())
    a->runAllSiblingActions(false, [rseal, stayTime](Actions*) {
      if (SceneObject* o = rseal.get()) SceneObject::destroy(o, stayTime);
    }, 0);
  else
    SceneObject::destroy(seal, stayTime);
  return seal;
}

// ---- Flying coins and effects -----------------------------------------------

void Utils::coinsFlyToPosition(int32_t amount, const glm::vec3& from, const glm::vec3& to,
                               std::function<void(int32_t)> callback, float scale, float offsetScale) {
  // Checking here lets the log line say how many coins were lost. An amount of zero or less logs
  // nothing and does nothing.
  if (amount > 0 && !canvasFor(std::to_string(amount) + " flying coins not shown")) return;
  for (int32_t j = 0; j < amount; ++j) {
    SceneObject* coin = makeUnderCanvas(kCoinTemplate, "flying coin not shown");
    // If one coin cannot be made, the rest are given up too, which keeps the log to one line.
    // Their callbacks are not called.
    if (!coin) return;
    coin->transform().setPosition(from);
    std::vector<Actions*> tweens = coin->getComponents<Actions>();
    for (Actions* a : tweens) {
      if (a->type == Actions::ScaleTo) {
        // Only the starting size is set; the final size is the template's.
        a->scaleFrom = glm::vec3(scale);
      } else if (a->type == Actions::MoveTo) {
        // Drawn anew for each coin, so that coins with the same two end points fly different arcs.
        glm::vec2 r = Random::insideUnitCircle() * offsetScale;
        a->sinOffset = glm::vec3(r.x, r.y, 0);
        a->moveFromPosition = from;
        a->moveToPosition = to;
      }
    }
    Ref<SceneObject> rcoin(coin);
    // A coin that cannot fly is removed without its callback, and the loop goes on with the next.
    if (tweens.empty()) {
      Log::warning(std::string("\"") + kCoinTemplate + "\" has no Actions tween; the coin cannot fly");
      SceneObject::destroy(coin);
      continue;
    }
    // The last coin leaves at once, the first one last.
    tweens.front()->runAllSiblingActions(false, [rcoin, callback, j](Actions*) {
      if (SceneObject* o = rcoin.get()) SceneObject::destroy(o);
      if (callback) callback(j);
    }, static_cast<float>(amount - j - 1) * 0.05f);
  }
}

SceneObject* Utils::flyRubyTo(const ObjectTemplate* tpl, const glm::vec3& from, const glm::vec3& to,
                              std::function<void(Actions*)> cb) {
  SceneObject* o = makeUnderCanvas(tpl, "flying gem not shown");
  if (!o) return nullptr;
  placeOnCanvas(o, from, glm::vec3(0), glm::vec3(1.5f));
  Ref<SceneObject> ro(o);
  // Without an Actions the object stays at `from` for the caller to remove, and `cb` is not
  // called.
  if (Actions* a = o->getComponent<Actions>()) {
    a->moveFromPosition = from;
    a->moveToPosition = to;
    a->delay = 0;
    a->duration = 0.6f;
    a->runAction(false, [ro, cb](Actions* done) {
      // The object is only destroyed at the end of the frame, so the Actions passed to `cb` can
      // still be used there.
      dropFeedback(ro);
      if (cb) cb(done);
    });
  }
  return o;
}

void Utils::showRandomEffect(const ObjectTemplate* tpl, const Rect& rect, const glm::vec3& targetPos) {
  for (int i = 0; i < 10; ++i) {
    SceneObject* o = makeUnderCanvas(tpl, "effect not shown");
    // Stops at the first failure, since the others would fail for the same reason and repeat the
    // log line.
    if (!o) return;
    // The same point serves as position and as start of the move, so an object still waiting for
    // its delay does not jump when it sets off.
    glm::vec3 p = randomPositionInRect(rect);
    placeOnCanvas(o, p, glm::vec3(0), glm::vec3(1.5f));
    Ref<SceneObject> ro(o);
    if (Actions* a = o->getComponent<Actions>()) {
      a->moveFromPosition = p;
      a->moveToPosition = targetPos;
      // The last of the ten starts after 0.9 s and arrives at 1.4 s.
      a->delay = static_cast<float>(i) * 0.1f;
      a->duration = 0.5f;
      a->runAction(false, [ro](Actions*) { dropFeedback(ro); });
    }
  }
}

// ---- One-off tweens ---------------------------------------------------------

Actions* Utils::MoveTo(Transform& transform, float duration, const glm::vec3& position, bool worldSpace,
                       std::function<void()> callback) {
  Actions* a = addOneOff(transform, Actions::MoveTo, duration, worldSpace);
  // The start is read in the same space as the target; mixing the two would make the object jump
  // on the first step.
  a->moveFromPosition = worldSpace ? transform.position() : transform.localPosition();
  a->moveToPosition = position;
  startOneOff(a, std::move(callback));
  // The component is destroyed when the tween ends, so the pointer must not be kept beyond that.
  return a;
}

Actions* Utils::ScaleTo(Transform& transform, float duration, const glm::vec3& scale, bool worldSpace,
                        std::function<void()> callback) {
  Actions* a = addOneOff(transform, Actions::ScaleTo, duration, worldSpace);
  // The start is the local scale whatever `worldSpace` says; the flag is only handed on to the
  // Actions.
  a->scaleFrom = transform.localScale();
  a->scaleTo = scale;
  startOneOff(a, std::move(callback));
  return a;
}

Actions* Utils::RotateTo(Transform& transform, float duration, const glm::vec3& rotation, bool worldSpace,
                         std::function<void()> callback) {
  Actions* a = addOneOff(transform, Actions::RotateTo, duration, worldSpace);
  // As in MoveTo, the start angles are read in the space the target is given in.
  a->rotateFrom = worldSpace ? transform.eulerAngles() : transform.localEulerAngles();
  a->rotateTo = rotation;
  startOneOff(a, std::move(callback));
  return a;
}

// ---- Button look ------------------------------------------------------------

void Utils::setButtonSel(SceneObject* btn, bool selected) {
  if (!btn) return;
  // Each child is optional: a button with only one of the two pictures just shows or hides that
  // one.
  if (SceneObject* s = btn->findChild("image_sel")) s->setActive(selected);
  if (SceneObject* n = btn->findChild("image")) n->setActive(!selected);
}

bool Utils::isButtonSelected(const SceneObject* btn) {
  SceneObject* s = btn ? btn->findChild("image_sel") : nullptr;
  // Asks for visibility in the whole hierarchy, so a selected button on a hidden panel reads as
  // not selected.
  return s && s->activeInHierarchy();
}
