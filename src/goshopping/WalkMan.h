#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class FracturePiece;
class MeshRenderer;
class Rigidbody;
class YellowWorker;

// A debris piece: one part of a house, the "garbage". Held in place until
// workers have taken its life, then free to be picked up, carried, stacked in
// the truck and unloaded at the bridge. The static registry lets workers find
// the nearest free piece; `s_count` is the count of pieces left.
class WalkMan : public Component {
 public:
  static constexpr int32_t STATE_FREE = 0;
  static constexpr int32_t STATE_CARRIED = 1;
  static constexpr int32_t STATE_UNLOADED = 2;
  static constexpr int32_t STATE_STACKED = 3;

  static std::vector<Ref<WalkMan>> s_walkmans;
  static int32_t s_count;
  static int64_t _lastTime;  // last crash sound of any piece, ms

  int32_t state = STATE_FREE;
  float life = 100;
  bool beAimmed = false;
  bool _initialized = false;
  Ref<Rigidbody> _rigidbody;
  float _originalMass = 1;
  Ref<MeshRenderer> _meshFilter;
  Ref<FracturePiece> _rigid;

  void init();
  static WalkMan* findNearestWalkman(const glm::vec3& pos);
  bool canMoveToward() const;
  bool canBeCarried() const;
  void impactWithWorker(YellowWorker* worker, float impact);
  glm::vec3 getBoundsPosition() const;
  void setState(int32_t newState);
  // Empties the registry and the count (a level set-up).
  static void resetRegistry();

  void onCollisionEnter(const Collision& c) override;
  void onDestroy() override;

 private:
  void setChildrenColliderEnabled(bool enabled);
  void changeColliderToBoxCollider();
  static void playAudio(const glm::vec3& wpos);
};
