/*
 * Takes a debris piece from locked in a house to unloaded at the bridge by switching its physics
 * and colliders. init enters it in the static registry and raises s_count; setState leaves that
 * count alone, so whoever picks up or stacks a free piece must lower it. Workers search the
 * registry for a target and mark it with beAimmed, which keeps others from choosing it. A
 * kinematic body in the free state means the piece is still locked.
 */
#include "goshopping/WalkMan.h"

#include "core/Utils.h"
#include "goshopping/YellowWorker.h"
#include "platform/base/Random.h"
#include "platform/kits/FracturePiece.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(WalkMan) {
  t.field("state", &WalkMan::state);
  t.field("life", &WalkMan::life);
}

std::vector<Ref<WalkMan>> WalkMan::s_walkmans;
int32_t WalkMan::s_count = 0;
int64_t WalkMan::_lastTime = 0;

// Pieces already initialised do not register again, so this belongs before the new level's pieces
// run init.
void WalkMan::resetRegistry() {
  s_walkmans.clear();
  s_count = 0;
}

void WalkMan::init() {
  if (_initialized) return;
  _initialized = true;
  _rigidbody = gameObject()->getComponent<Rigidbody>();
  // Saved now because being carried sets the mass to 0, and stacking or unloading restores it from
  // here.
  if (Rigidbody* rb = _rigidbody.get()) _originalMass = rb->mass;
  _meshFilter = gameObject()->getComponent<MeshRenderer>();
  _rigid = gameObject()->getComponent<FracturePiece>();
  s_walkmans.emplace_back(this);
  ++s_count;
}

WalkMan* WalkMan::findNearestWalkman(const glm::vec3& pos) {
  WalkMan* best = nullptr;
  // Compared with squared distances, so pieces beyond about 46,340 units are never chosen.
  float bestD = 2147483648.0f;
  for (const Ref<WalkMan>& r : s_walkmans) {
    WalkMan* w = r.get();
    if (!w || !w->canMoveToward()) continue;
    const glm::vec3 d = w->transform().position() - pos;
    const float d2 = glm::dot(d, d);
    if (d2 < bestD) {
      bestD = d2;
      best = w;
    }
  }
  return best;
}

bool WalkMan::canMoveToward() const {
  Rigidbody* rb = _rigidbody.get();
  return rb && !rb->isKinematic && state == STATE_FREE && !beAimmed;
}

// Ignores beAimmed, since the worker asking has usually set it itself. Carried and stacked pieces
// fail because setState made them kinematic.
bool WalkMan::canBeCarried() const {
  Rigidbody* rb = _rigidbody.get();
  return rb && !rb->isKinematic && gameObject()->activeSelf();
}

void WalkMan::impactWithWorker(YellowWorker* worker, float impact) {
  (void)impact;
  Rigidbody* rb = _rigidbody.get();
  // Only a locked piece loses life. With life 100 and damage 40, the third hit brings it to -20
  // and activates the fracture piece.
  if (!worker || !rb || !rb->isKinematic) return;
  life -= worker->damageValue;
  if (life <= 0)
    if (FracturePiece* f = _rigid.get()) f->activate();
}

glm::vec3 WalkMan::getBoundsPosition() const {
  MeshRenderer* m = _meshFilter.get();
  // A mesh vertex lies on the piece even where the object's origin does not.
  if (m && m->mesh && !m->mesh->positions.empty()) return transform().transformPoint(m->mesh->positions.front());
  return transform().position();
}

void WalkMan::setChildrenColliderEnabled(bool enabled) {
  for (Collider* c : gameObject()->getComponentsInChildren<Collider>(true)) c->setEnabled(enabled);
}

void WalkMan::changeColliderToBoxCollider() {
  // Child spheres go too; only a sphere on the piece's own object survives, and one is added if
  // absent. The piece ends up with a sphere collider, not a box.
  for (Collider* c : gameObject()->getComponentsInChildren<Collider>(true))
    if (!dynamic_cast<SphereCollider*>(c) || c->gameObject() != gameObject()) SceneObject::destroyImmediate(c);
  SphereCollider* s = Utils::makesureAddComponent<SphereCollider>(gameObject());
  s->radius = 1;
  s->setEnabled(true);
}

void WalkMan::setState(int32_t newState) {
  state = newState;
  Rigidbody* rb = _rigidbody.get();
  switch (newState) {
    case STATE_CARRIED:
      if (rb) {
        rb->setCollisionDetectionMode(CollisionDetectionMode::ContinuousSpeculative);
        rb->setIsKinematic(true);
        rb->setUseGravity(false);
        // Without mass or active colliders the load neither weighs on its carrier nor bumps into
        // things.
        rb->setMass(0);
      }
      gameObject()->setActive(true);
      setChildrenColliderEnabled(false);
      break;
    case STATE_UNLOADED:
      if (rb) {
        rb->setIsKinematic(true);
        rb->setUseGravity(false);
        rb->setMass(_originalMass);
      }
      gameObject()->setActive(true);
      setChildrenColliderEnabled(true);
      changeColliderToBoxCollider();
      break;
    case STATE_STACKED:
      if (rb) {
        rb->setIsKinematic(true);
        rb->setUseGravity(false);
        rb->setMass(_originalMass);
      }
      setChildrenColliderEnabled(false);
      break;
    default:
      break;
  }
}

void WalkMan::onCollisionEnter(const Collision& c) {
  Rigidbody* rb = _rigidbody.get();
  MeshRenderer* m = _meshFilter.get();
  if (!rb || !m || !m->mesh || c.contacts.empty()) return;
  // The piece's size as it stands in the street (pieces are unit cubes scaled
  // by their transform: the mesh's own box is always about 1.7 across).
  if (glm::length(rb->velocity()) > 3 && glm::length(m->bounds().size()) > 5) playAudio(c.contacts.front().point);
}

void WalkMan::playAudio(const glm::vec3& wpos) {
  const int64_t now = Utils::getTimeMilliseconds();
  // The time is shared by all pieces, so a collapsing house makes one crash sound per 200 ms at
  // most: after one at 1000, the next can play at 1200.
  if (now - _lastTime < 200) return;
  _lastTime = now;
  Utils::playAudioInPosition("audio/house_crash_" + std::to_string(Random::range(0, 3)), wpos);
}

void WalkMan::onDestroy() {
  for (Ref<WalkMan>& r : s_walkmans)
    if (r.get() == this) {
      // Emptied rather than erased, which keeps this loop's iterators valid; the search skips
      // empty slots.
      r = nullptr;
      --s_count;
    }
}
