/*
 * Moves a balloon and draws its string: fixedUpdate writes the chosen velocity to the rigidbody,
 * and lateUpdate then stretches the separate rope object from the balloon to its holder. Both rely
 * on the references that init() gathers, so it has to run first, called either by the creator or
 * by start(). Because init() takes the rope out of the balloon's hierarchy, hiding and destroying
 * it are handled here by hand.
 */
#include "shared/Balloon.h"

#include "core/Utils.h"
#include "platform/base/Random.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Material.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Renderer.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Resources.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(Balloon) {
  t.field("speedMutilplier", &Balloon::speedMultiplier);
  t.field("_velocity", &Balloon::_velocity);
}

namespace {
// The five preset velocities of setBalloonState (states 1 … 5).
const glm::vec3 kStateVelocity[] = {
    {0, 1, 8}, {0, 15, 10}, {0, -5, 8.5f}, {0, 1, 0}, {0, 25, 10},
};
}  // namespace

// Runs once, so start() does nothing after an earlier call by the creator. The holder is read from
// the joint here: connect the joint before calling, or give the rope an end with setRopeEnd.
void Balloon::init() {
  if (_initialized) return;
  _initialized = true;
  SceneObject* self = gameObject();
  joint = Ref<ConfigurableJoint>(self->getComponent<ConfigurableJoint>());
  if (ConfigurableJoint* j = joint.get())
    if (Rigidbody* other = j->connectedBody.get()) _personHand = Ref<SceneObject>(other->gameObject());
  _line = Ref<SceneObject>(self->findChild("line"));
  _linePoint = Ref<SceneObject>(self->findChild("line_point"));
  // The rope lives beside the balloon so the balloon's scale and turns do not bend it.
  if (SceneObject* l = _line.get()) l->setParent(nullptr, true);
  _rigidbody = Ref<Rigidbody>(self->getComponent<Rigidbody>());
  _mode = MODE_DRIVEN;
  int idx = Random::range(0, COLOR_COUNT);
  setMaterial(Resources::load<Material>("materials/balloon_colors/" + std::to_string(idx)));
  // State 5 reads kStateVelocity[4], (0, 25, 10), and replaces a `_velocity` loaded from content.
  // A caller that wants another speed must set it after init().
  setBalloonState(5);
}

void Balloon::setMaterial(const std::shared_ptr<Material>& m) {
  SceneObject* b = gameObject() ? gameObject()->findChild("balloon") : nullptr;
  if (!b || !m) return;
  if (Renderer* r = b->getComponent<Renderer>()) r->sharedMaterial = m;
}

void Balloon::setBalloonState(int32_t state) {
  _state = state;
  if (state >= 1 && state <= 5) _velocity = kStateVelocity[state - 1];
}

// Destroying the joint ends the pull on the tied body. The mode stays driven, so the balloon
// itself flies on at its velocity.
void Balloon::releaseRope() {
  _ropeEnabled = false;
  if (SceneObject* l = _line.get()) l->setActive(false);
  if (ConfigurableJoint* j = joint.get()) SceneObject::destroy(j);
  joint = nullptr;
}

void Balloon::explode(bool sound) {
  SceneObject* self = gameObject();
  if (!self) return;
  if (SceneObject* c = self->findChild("confetti")) {
    // The confetti leaves the balloon before the balloon is destroyed, so it can play on for its
    // own 2 seconds.
    c->setParent(nullptr, true);
    c->setActive(true);
    if (auto* ps = c->getComponent<ParticleSystem>()) ps->play();
    SceneObject::destroy(c, 2.0f);
  }
  SceneObject::destroy(self);
  if (sound) Utils::playAudio("audio/balloon_explode", false, 1.0f);
}

void Balloon::start() { init(); }

void Balloon::fixedUpdate() {
  if (_mode != MODE_DRIVEN) return;
  if (Rigidbody* rb = _rigidbody.get()) rb->setVelocity(_velocity * speedMultiplier);
}

void Balloon::lateUpdate() {
  if (_ropeEnabled) updateRope();
}

void Balloon::updateRope() {
  SceneObject* line = _line.get();
  SceneObject* hand = _ropeEnd ? _ropeEnd.get() : _personHand.get();
  SceneObject* from = _linePoint.get();
  if (!line || !hand || !from) return;
  Transform& t = line->transform();
  t.setPosition(from->transform().position());
  glm::vec3 s = t.localScale();
  // The z scale is the distance itself: a hand 3 units away gives scale 3, which fits a line model
  // one unit long along z.
  s.z = glm::distance(t.position(), hand->transform().position());
  t.setLocalScale(s);
  t.lookAt(hand->transform().position() + glm::vec3(0, 0.1f, 0));
}

// The rope has no parent since init(), so it would stay in the scene without this.
void Balloon::onDestroy() {
  if (SceneObject* l = _line.get()) SceneObject::destroy(l);
}
