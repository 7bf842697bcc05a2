#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Color.h"
#include "platform/base/Random.h"
#include "platform/render/Bounds.h"
#include "platform/scene/Routine.h"

#include <functional>

class Component;
// Used by the on-screen feedback section.
class Actions;
class ObjectTemplate;
class SceneObject;
class Transform;
struct Rect;

// ---- Scene and screen queries (UtilsScene.cpp): types they name ----------
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/base/Ref.h"
class Camera;
class Canvas;
class Material;  // Materials
class SceneObject;
class Text;
class Transform;
struct Rect;

// The game's static helpers. Grouped by theme; each group is independent.
class Utils {
 public:
  // ---- Platform ----------------------------------------------------------
  // The host's player class, looked up on the first platform call.
  static std::optional<int32_t> s_class;

  // ---- Colours -----------------------------------------------------------
  // "rrggbb" or "rrggbbaa", optionally after "0x"; black when too short.
  static Color HexToColor(const std::string& hex);
  // Eight upper-case digits, RRGGBBAA.
  static std::string ColorToHex(const Color& color);
  // Blends in hue/saturation/value (hue does not wrap), alpha linearly.
  static Color lerpColorHSV(const Color& a, const Color& b, float t);
  static Color getGradulColor(float t);

  // ---- Growth by level ---------------------------------------------------
  // Starts at min for level 0 and closes a tenth of the gap to max per level.
  static float getValueByLevel(float min, float max, int32_t level);

  // ---- Random lists (shared generator) -----------------------------------
  // `loop` shuffled copies of `array`, one after the other.
  template <typename T>
  static std::vector<T> randomList(const std::vector<T>& array, int32_t loop) {
    std::vector<T> out;
    if (loop < 1) return out;
    out.reserve(array.size() * static_cast<size_t>(loop));
    for (int32_t l = 0; l < loop; ++l) {
      std::vector<T> copy = array;
      shuffle(copy);
      out.insert(out.end(), copy.begin(), copy.end());
    }
    return out;
  }
  // 0 … count-1 after six swap passes.
  static std::vector<int32_t> RandomIndexArray(int32_t count);

  // ---- Time (device clock, Unix epoch) -----------------------------------
  static int64_t GetTimeStamp(bool use_seconds);
  static int64_t getTimeMilliseconds();
  static int64_t getTimeSeconds();

  // ---- Files and paths ---------------------------------------------------
  static std::string findExtNameFromUrl(const std::string& url);
  static std::string findNameFromUrl(const std::string& url);
  // Cuts at the last "/", else the last "\", else returns `path`.
  static std::string backDir(const std::string& path);
  static std::string documentFilePath(int32_t doc_id);
  // Size in bytes; 0 for a file that does not exist.
  static int64_t getFileSize(const std::string& filename);

  // ---- Platform and diagnostics ------------------------------------------
  static void callMainActivityJavaFunction(const std::string& name,
                                           const std::vector<std::string>& args);
  // "Stack Info:" and the current call stack, one frame a line, to the log.
  static void printStackLog();

  // ---- Delayed calls -----------------------------------------------------
  // Calls `action` once after `delay` seconds (game or real time) in a later
  // frame, on a routine hosted by `mono`; dropped if the host goes away first.
  static void runDelay(Component* mono, std::function<void()> action, float delay, bool realtime);
  static Routine DelayFunc(std::function<void()> action, float delaySeconds, bool realtime);

  // A repeating timer its owner advances once per frame.
  class WaitObject {
   public:
    WaitObject() = default;
    WaitObject(float period, std::function<void()> cb) : waitTime(period), callback(std::move(cb)) {}
    float waitTime = 0;
    std::function<void()> callback;
    float _time = 0;
    void update();
  };

  // ---- On-screen feedback and sound (UtilsFeedback.cpp) ------------------
  // Short-lived objects under the canvas, animated by Actions tweens and
  // destroyed by their own completion. Sounds honour "play_sound" (1 = off).
  // Plays a clip once on the canvas's audio source. With a host, after
  // `delay` seconds of game time (and the source keeps `volume`); the switch
  // is read at the call. `loop` has no effect.
  static void playAudio(const std::string& path, bool loop = false, float volume = 1.0f,
                        Component* self = nullptr, float delay = 0.0f);
  // A sound at a world point, full at the main camera, silent from 100 units.
  static void playAudioInPosition(const std::string& name, const glm::vec3& position);
  // A hit the player should feel: shakes the main camera (its ScreenShake,
  // added when it has none) by `strength` and buzzes the device for about
  // 30 ms per unit of strength. Both follow the "phone_vibrate" switch
  // (1 = off), the settings panel's shake button.
  static void shakeAndVibrate(float strength);

  // A "prefabs/tip_text" rising 100 canvas units from `pos` (canvas space)
  // over `duration` after `delay`; `hexcolor` (exactly 6 digits) colours the
  // title, `icon` (a sprite path) shows the child "icon". Returns the tip.
  static SceneObject* tipText(const glm::vec3& pos, const std::string& text, float duration, float delay,
                              const std::string& hexcolor = "", const std::string& icon = "");
  static SceneObject* tipText(const std::string& text, float duration, float delay,
                              const std::string& hexcolor = "");
  // The tip at the canvas position of a 3D world point.
  static SceneObject* tipTextWorldSpace(const glm::vec3& wpos, const std::string& text, const std::string& icon,
                                        float duration, float delay, const std::string& hexcolor = "");
  // The tilted "prefabs/seal_text" stamp; gone `stayTime` game seconds after
  // its tweens end. `duration` has no effect (the template times it).
  static SceneObject* showSealText(const std::string& text, float duration, float stayTime);

  // `amount` "prefabs/coin" from world `from` to world `to` on random arcs of
  // size `offsetScale`; the last coin leaves first, the others 0.05 s apart;
  // `callback(j)` as coin j arrives.
  static void coinsFlyToPosition(int32_t amount, const glm::vec3& from, const glm::vec3& to,
                                 std::function<void(int32_t)> callback, float scale, float offsetScale);
  // One instance of `tpl` flying from `from` to `to` (canvas space) in 0.6 s.
  static SceneObject* flyRubyTo(const ObjectTemplate* tpl, const glm::vec3& from, const glm::vec3& to,
                                std::function<void(Actions*)> cb = nullptr);
  // Ten instances of `tpl` from random points of `rect` to `targetPos`, 0.1 s apart.
  static void showRandomEffect(const ObjectTemplate* tpl, const Rect& rect, const glm::vec3& targetPos);

  // One-off tweens: each adds its own Actions to the object, removed when it
  // ends (then `callback`). Rotations are Euler degrees.
  static Actions* MoveTo(Transform& transform, float duration, const glm::vec3& position, bool worldSpace,
                         std::function<void()> callback = nullptr);
  static Actions* ScaleTo(Transform& transform, float duration, const glm::vec3& scale, bool worldSpace,
                          std::function<void()> callback = nullptr);
  static Actions* RotateTo(Transform& transform, float duration, const glm::vec3& rotation, bool worldSpace,
                           std::function<void()> callback = nullptr);

  // Button look: the child "image_sel" shown instead of "image".
  static void setButtonSel(SceneObject* btn, bool selected);
  static bool isButtonSelected(const SceneObject* btn);

  // ---- Scene and screen queries (UtilsScene.cpp) -------------------------
  // "The canvas" is the active object named "Canvas"; a UI rectangle is the
  // Transform of a UI object (its rect()). Screen points are pixels, origin
  // bottom left.
  // The canvas found last; found again once it is empty (its object gone).
  static Ref<Canvas> s_canvas;
  static Canvas* getCanvas();
  static SceneObject* getCanvasObject();
  // The component T on the canvas object (the main controller), or null.
  template <class T, class O = SceneObject>
  static T* getMainScript() {
    O* o = getCanvasObject();
    return o ? o->template getComponent<T>() : nullptr;
  }
  // The component T on `go`, added when it has none.
  template <class T, class O = SceneObject>
  static T* makesureAddComponent(O* go) {
    if (!go) return nullptr;
    if (T* t = go->template getComponent<T>()) return t;
    return go->template addComponent<T>();
  }
  // Expands every AutoCreateInstance on `trans` and its active descendants,
  // collected first, depth first.
  static void createAllCreators(SceneObject* trans);

  // Whether the primary pointer is over a UI ray-cast target.
  static bool IsPointerOverUI();
  // A world point in the local space of `rect` (default: the "Canvas"
  // rectangle), projected with `camera` (default: the main one); z is 0.
  static glm::vec3 worldPositionToRectPosition(const glm::vec3& wpos, Transform* rect = nullptr,
                                               Camera* camera = nullptr);
  // A screen point in the local space of `rect`.
  static glm::vec2 ScreenPtToRectPoint(const glm::vec2& screen, Transform* rect, Camera* camera = nullptr);
  static Transform* getCanvasRect();
  static Transform* getScreenRect();
  static Transform* getControlRect(SceneObject* t);
  // Screen height in pixels / the canvas scaler's reference height.
  static float getCanvasScale();
  static Rect makeRect(float centerx, float centery, float width, float height);
  // (left + width r1, bottom + height r2, 0) with r1, r2 drawn in that order.
  static glm::vec3 randomPositionInRect(const Rect& rect);
  // Sum of the advances of each UTF-16 unit of `message` at the text's size.
  static int32_t CalculateLengthOfText(const std::string& message, const Text* tex);
  // Sets the text's rectangle width (anchors kept) to its text's length.
  static void FitLabelWidth(Text* text);

  // The first root object of the scene named `name` (inactive ones too).
  static SceneObject* FindTopObject(const std::string& name);
  // cb(child, index) for each direct child, in order.
  static void loopChildren(SceneObject* parent, const std::function<void(SceneObject*, int32_t)>& cb);
  // The same for the children whose name starts with `name` (case counts);
  // the index is the position among all children.
  static void loopObjectChildren(SceneObject* parent, const std::string& name,
                                 const std::function<void(SceneObject*, int32_t)>& cb);
  // Destroys the direct children (only those named `filterName` when given),
  // at once or at the end of the frame.
  static void DestroyAllChildren(SceneObject* trans, bool immediate = false,
                                 const std::optional<std::string>& filterName = std::nullopt);
  // Every point of the border of a width x height grid centred on the origin,
  // once around anticlockwise from (-width/2, -height/2); `cap` repeats the start.
  // A grid one wide or one high is walked once along its line.
  static void loopSquareCircle(int32_t width, int32_t height, const std::function<void(glm::ivec2)>& cb,
                               bool cap);

  // World box of what is drawn (UtilsRender.cpp). With `include_children`:
  // the target's position grown to hold every renderer on it and its active
  // descendants; without: the first such renderer's box. No renderer: a box
  // of size 0 at the target's position (at the origin for no target).
  static Bounds GetBounds(SceneObject* target, bool include_children);

  // Materials
  // Drawing modes of the standard lit shader (UtilsRender.cpp).
  enum class RenderingMode : int32_t { Opaque = 0, Cutout = 1, Fade = 2, Transparent = 3 };
  // Sets the blend factors, depth writes, keywords and queue of `mode`;
  // any other value (or no material) changes nothing.
  static void SetMaterialRenderingMode(Material* material, RenderingMode renderingMode);

 private:
  // One pass: for each i, swap with a position drawn from [0, n).
  template <typename T>
  static void shuffle(std::vector<T>& list) {
    const int32_t n = static_cast<int32_t>(list.size());
    for (int32_t i = 0; i < n; ++i) {
      int32_t j = Random::range(0, n);
      std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
    }
  }

 public:
  // Physics queries (UtilsPhysics.cpp)
  // True when a ray from `position` along `direction`, `distance` long, hits
  // no collider on the layers of `layerMask`.
  static bool isEmptyOnDirection(const glm::vec3& position, const glm::vec3& direction,
                                 float distance, uint32_t layerMask);
  // True when nothing on the layers of `layermask` lies between the points.
  static bool canSeeBetweenPositions(const glm::vec3& pos1, const glm::vec3& pos2,
                                     uint32_t layermask);
  // The same against every layer except "enemy", "rocket", "vehicle" and "vehicle_debris".
  static bool canSeeBetweenPositions(const glm::vec3& pos1, const glm::vec3& pos2);
};
