/*
 * Drives one figure through a race in fixed steps. The player's touch, or robotStep for a
 * competitor, sets _isTouchDown; fixedUpdate then derives the mode from that flag, the balloons
 * held and rays to the ground, poses the character, and applies speed and balloon changes by
 * comparing the new mode with the last. Collision callbacks keep contact counts, which the end of
 * the step turns into a finish or a crash. init has to run before the rest, as it fills the
 * references and the lane position.
 */
#include "balloonrace/Runner.h"

#include <algorithm>
#include <cctype>

#include "core/Lang.h"
#include "core/Utils.h"
#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/kits/FullBodyIK.h"
#include "platform/kits/RagdollAnimator.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RaycastHit.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Material.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Layers.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Font.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/Text.h"
#include "shared/Balloon.h"

REGISTER_COMPONENT(Runner) {
  t.field("bonusRate", &Runner::bonusRate);
  t.field("autoRun", &Runner::autoRun);
  // Content keys starting with "_" are comments, so the label is set as "text".
  t.field("text", &Runner::_text);
  t.field("crown", &Runner::crown);
  t.field("_originSpeed", &Runner::_originSpeed);
  t.field("_forwardSpeed", &Runner::_forwardSpeed);
  t.field("sightDistance", &Runner::sightDistance);
  t.field("reactionDelay", &Runner::reactionDelay);
  t.field("flyHold", &Runner::flyHold);
}

namespace {
const glm::vec3 kForward{0, 0, 1};
const glm::vec3 kDown{0, -1, 0};

// The stage part's name as a whole decimal integer.
bool parseIndex(const std::string& s, int& out) {
  // Nine characters at most keep std::stoi inside int: 999999999 fits, while ten digits could
  // overflow and throw. A lone "-" is refused below because no digit follows it.
  if (s.empty() || s.size() > 9) return false;
  size_t i = s[0] == '-' ? 1 : 0;
  if (i == s.size()) return false;
  for (size_t k = i; k < s.size(); ++k)
    if (!std::isdigit(static_cast<unsigned char>(s[k]))) return false;
  out = std::stoi(s);
  return true;
}
}  // namespace

void Runner::awake() { init(); }

void Runner::start() { init(); }

SceneObject* Runner::character() const { return gameObject()->findChild("character"); }

void Runner::init() {
  // Both awake and start call init; without the flag the second call would append the arm targets
  // again.
  if (_initialized) return;
  _initialized = true;
  SceneObject* self = gameObject();
  const std::string where = "Runner on \"" + self->name + "\"";
  _ui = Ref<SceneObject>(self->findChild("ui"));
  if (!_ui) Log::error(where + ": no child \"ui\"");
  _rigidbody = Ref<Rigidbody>(self->getComponent<Rigidbody>());
  if (!_rigidbody) Log::error(where + ": no Rigidbody");
  _mode = 0;
  _speed = _originSpeed;
  // fixedUpdate puts the figure back on this x, so it must already stand in its lane when init
  // runs.
  _originX = self->transform().position().x;

  SceneObject* ch = character();
  if (!ch) {
    Log::error(where + ": no child \"character\"");
  } else {
    _animator = Ref<RagdollAnimator>(ch->getComponent<RagdollAnimator>());
    _bodyIK = Ref<FullBodyIK>(ch->getComponent<FullBodyIK>());
    if (!_animator) Log::error(where + ": \"character\" has no animation controller (RagdollAnimator)");
    if (!_bodyIK) Log::error(where + ": \"character\" has no FullBodyIK");
    // The order of the names fixes the indices setIKType uses: 0 for right_arm_target, 1 for
    // right_arm_target_1.
    for (const char* n : {"right_arm_target", "right_arm_target_1"}) {
      if (SceneObject* t = ch->findChild(n))
        _rightArmTargets.push_back(t->transform().localPosition());
      else
        Log::error(where + ": \"character\" has no child \"" + n + "\"");
    }
  }
  updateUI();
  setEnableRagdoll(false);
  setIKType(0);
}

void Runner::setName(const std::string& name) {
  SceneObject* ui = _ui.get();
  SceneObject* title = ui ? ui->findChild("title") : nullptr;
  Text* t = title ? title->getComponent<Text>() : nullptr;
  if (!t) return;
  t->text = name;
  // The label shrinks to fit its lane (bestFit); a name too long even at the
  // smallest size loses its end to an ellipsis, so it never reaches a neighbour's.
  const float width = RectLayout::localRect(title).width;
  const Font::Spec small = t->spec(t->bestFit ? std::min(t->minFontSize, t->fontSize) : t->fontSize);
  if (width <= 0 || static_cast<float>(Font::measure(name, small).x) <= width) return;
  std::vector<size_t> chars;  // where each character starts
  for (size_t i = 0; i < name.size();) {
    // UTF-8 lead byte: whole characters are cut, never half of one.
    const unsigned char c = static_cast<unsigned char>(name[i]);
    // The lead byte gives the length: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4 is 0xE, so three. A
    // stray continuation byte counts as one, so the loop still advances.
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    chars.push_back(i);
    i += n;
  }
  // Tries the longest cut first. Five characters give keep 4, 3, 2, 1, and 1 is taken even if
  // still too wide, so the label is never just an ellipsis. A one-character name skips the loop
  // and stays whole.
  for (size_t keep = chars.size(); keep-- > 1;) {
    const std::string cut = name.substr(0, chars[keep]) + "\u2026";
    if (static_cast<float>(Font::measure(cut, small).x) <= width || keep == 1) {
      t->text = cut;
      return;
    }
  }
}

void Runner::setCrownVisible(bool visible) {
  if (SceneObject* c = crown.get()) c->setActive(visible);
}

void Runner::setSkin(const std::string& str) {
  SceneObject* ch = character();
  SceneObject* geo = ch ? ch->findChild("Geometry") : nullptr;
  if (!geo) return;
  // The skins go off before one goes on, so a name that matches none leaves them all hidden.
  for (SceneObject* c : geo->children()) c->setActive(false);
  if (SceneObject* s = geo->findChild(str)) s->setActive(true);
}

void Runner::runCompleteEffect() {
  SceneObject* c = gameObject()->findChild("confetti");
  if (!c) return;
  c->setActive(true);
  // The confetti object is gone after 5 seconds, so later calls find nothing to play.
  SceneObject::destroy(c, 5.0f);
}

void Runner::updateUI() {
  if (Text* t = _text.get()) t->text = std::to_string(_balloons.size());
}

void Runner::setEnableRagdoll(bool enabled) {
  SceneObject* ch = character();
  if (!ch) return;
  const std::vector<Rigidbody*> bodies = ch->getComponentsInChildren<Rigidbody>(true);
  const std::vector<ConfigurableJoint*> joints = ch->getComponentsInChildren<ConfigurableJoint>(true);
  if (enabled) {
    // Limp bodies each write their own pose after a step, so none may ride on
    // another's transform: the bones go side by side under the character.
    for (Rigidbody* rb : bodies)
      if (rb->gameObject() != ch) rb->gameObject()->setParent(ch, true);
    // This is a second pass, so that no body is set free while another still hangs below it in the
    // hierarchy.
    for (Rigidbody* rb : bodies) {
      rb->setIsKinematic(false);
      rb->setEnabled(true);  // from where the pose left it
    }
    // Joints come on after the bodies they tie, and go off before them.
    for (ConfigurableJoint* j : joints) j->setEnabled(true);
  } else {
    // While the figure runs the bodies have nothing to do: kinematic and out of the world.
    for (ConfigurableJoint* j : joints) j->setEnabled(false);
    for (Rigidbody* rb : bodies) {
      rb->setIsKinematic(true);
      rb->setEnabled(false);
    }
  }
  // The limp body's colliders only exist while it is limp: while the figure
  // runs they would shove its own body. The figure's own collider makes way.
  for (Collider* c : ch->getComponentsInChildren<Collider>(true)) c->setEnabled(enabled);
  for (Collider* c : gameObject()->getComponents<Collider>()) c->setEnabled(!enabled);
}

// Type 0 turns the arm IK off, 1 pulls only the right hand to its target, and 2 pulls both hands.
// Other values are ignored.
void Runner::setIKType(int32_t type) {
  if (type < 0 || type > 2) return;
  // Stored even when there is no FullBodyIK, so ikType() reports the pose last asked for.
  m_ikType = type;
  FullBodyIK* ik = _bodyIK.get();
  if (!ik) return;
  if (type == 0) {
    ik->positionWeight = 0;
    ik->setHandWeights(FullBodyIK::Left, 0, 0);
    ik->setHandWeights(FullBodyIK::Right, 0, 0);
    return;
  }
  ik->positionWeight = 1;
  // Type 1 uses the second recorded spot and type 2 the first; if init recorded no spot at that
  // index, the target stays where it is.
  size_t idx = type == 1 ? 1 : 0;
  if (SceneObject* t = ik->rightHandTarget.get())
    if (idx < _rightArmTargets.size()) t->transform().setLocalPosition(_rightArmTargets[idx]);
  ik->setHandWeights(FullBodyIK::Right, 1, 1);
  ik->setHandWeights(FullBodyIK::Left, type == 2 ? 1.0f : 0.0f, type == 2 ? 1.0f : 0.0f);
}

void Runner::playCollectAnimation(const glm::vec3& pos, const std::shared_ptr<Material>& m) {
  createBalloon(pos, m, 1);
}

SceneObject* Runner::createBalloon(const glm::vec3& pos, const std::shared_ptr<Material>& m, int32_t balloonState) {
  // Side by side rather than all in one spot, so each balloon reads on its own.
  const float spread[] = {0.0f, 0.45f, -0.45f, 0.22f, -0.22f};
  // The count before adding picks the offset: the first balloon sits at 0, the third at -0.45, the
  // sixth at 0 again.
  const glm::vec3 at = pos + glm::vec3(spread[_balloons.size() % 5], 0, 0);
  // Beside the figure (not under its moving body), and gone with its course.
  SceneObject* inst = SceneObject::instantiate(BALLOON_TEMPLATE, at, glm::quat(1, 0, 0, 0), gameObject()->parent());
  if (!inst) return nullptr;  // the loader said why
  ConfigurableJoint* joint = inst->getComponent<ConfigurableJoint>();
  Balloon* b = inst->getComponent<Balloon>();
  // An instance lacking either part can't be both tied and tracked, so it is removed rather than
  // left loose on the course.
  if (!joint || !b) {
    Log::error(std::string("content error: \"") + BALLOON_TEMPLATE + "\" needs a ConfigurableJoint and a Balloon");
    SceneObject::destroy(inst);
    return nullptr;
  }
  // The joint ties the balloon to the figure's body, while the rope's end is given the right hand.
  joint->connectedBody = _rigidbody;
  joint->linearLimit = ROPE_LENGTH;
  b->init();
  if (m) b->setMaterial(m);
  b->setBalloonState(balloonState);
  if (FullBodyIK* ik = _bodyIK.get()) b->setRopeEnd(ik->rightHand.get());
  _balloons.emplace_back(b);
  return inst;
}

void Runner::updateBalloonsState(int32_t balloonState) {
  cleanBalloons();
  for (auto& r : _balloons)
    if (Balloon* b = r.get()) b->setBalloonState(balloonState);
}

// Leaves _balloons alone: callers drop the entry themselves, or the balloon would count as held
// until it is destroyed.
void Runner::releaseBalloon(Balloon* b) {
  if (!b) return;
  if (ConfigurableJoint* j = b->joint.get()) {
    // Freed on all three axes, the joint no longer holds the balloon within the rope's length.
    j->xMotion = ConfigurableJointMotion::Free;
    j->yMotion = ConfigurableJointMotion::Free;
    j->zMotion = ConfigurableJointMotion::Free;
  }
  b->releaseRope();
  b->setBalloonState(2);
  SceneObject::destroy(b->gameObject(), RELEASED_LIFETIME);
}

void Runner::releaseAllBalloons() {
  // Cleaned first, so the sound plays only when there is a balloon to let go.
  cleanBalloons();
  if (!autoRun && !_balloons.empty()) Utils::playAudio(SOUND_RELEASE);
  for (auto& r : _balloons) releaseBalloon(r.get());
  _balloons.clear();
}

void Runner::cleanBalloons() {
  // A balloon destroyed by someone else is no longer held.
  _balloons.erase(std::remove_if(_balloons.begin(), _balloons.end(), [](const Ref<Balloon>& r) { return !r; }),
                  _balloons.end());
}

bool Runner::isOnRoad() const {
  return Physics::raycast(gameObject()->transform().position(), kDown, GROUND_RAY, Layers::getMask({"road"}));
}

bool Runner::isStageBelow() const {
  return Physics::raycast(gameObject()->transform().position(), kDown, GROUND_RAY, Layers::getMask({"sensor"}));
}

bool Runner::isObstacleAhead(float d) const {
  return Physics::raycast(gameObject()->transform().position(), kForward, d, ~Layers::getMask({"person"}));
}

// The order of the tests decides: death comes first, then the road. On the road the figure runs
// unless it has both the fly order and a balloon; off the road the order alone means flying, even
// with no balloons left. The stage is looked for only without the order.
int32_t Runner::getMode() {
  const bool onRoad = isOnRoad();
  // References to destroyed balloons would make an empty-handed figure look able to leap.
  cleanBalloons();
  if (_isDead) return MODE_DEAD;
  if ((_isTouchDown && onRoad && _balloons.empty()) || (!_isTouchDown && onRoad)) return MODE_RUNNING;
  if (_isTouchDown) return MODE_FLYING;
  if (isStageBelow()) return MODE_ON_STAGE;
  return MODE_FALLING;
}

bool Runner::isStageAhead(float d) const {
  return Physics::raycast(gameObject()->transform().position() + kForward * d, kDown, 50.0f,
                          Layers::getMask({"sensor"}));
}

void Runner::robotStep(float dt) {
  if (_robotWaitTime > 0) {
    _robotWaitTime = std::max(0.0f, _robotWaitTime - dt);
  } else if (!_balloons.empty() && isObstacleAhead(sightDistance)) {
    // At the default speed of 8 and sight of 6, an obstacle is about 0.75 seconds away when first
    // seen, so a reactionDelay longer than that leaves no time to leap.
    _seenTime += dt;
    if (_seenTime >= reactionDelay) {
      _flyTime = 0;
      _isTouchDown = true;
    }
  } else if (!_balloons.empty() && isStageAhead(sightDistance)) {
    // Over the finish every balloon left carries it further, so it flies them all.
    _seenTime = 0;
    _flyTime = 0;
    _isTouchDown = true;
  } else {
    _seenTime = 0;
    // _flyTime restarts with each order given above, so with the default flyHold the order lasts
    // about 1.5 seconds past the last sighting. A competitor out of balloons ends up here too.
    _flyTime += dt;
    if (_flyTime > flyHold) _isTouchDown = false;
  }
}

void Runner::updatePerson() {
  // Poses are applied once per mode. fixedUpdate resets the last mode to -1 while running or
  // flying, so those two are applied again each step as balloons come and go.
  if (_mode == _updatePersonLastMode) return;
  _updatePersonLastMode = _mode;
  const bool held = !_balloons.empty();
  RagdollAnimator* anim = _animator.get();
  auto animState = [anim](int s) {
    if (anim) anim->setInteger("state", s);
  };
  switch (_mode) {
    case MODE_FALLING:
      setIKType(held ? 2 : 0);
      animState(ANIM_AIR);
      break;
    case MODE_RUNNING:
      setIKType(held ? 1 : 0);
      animState(ANIM_RUN);
      break;
    case MODE_FLYING:
      setIKType(held ? 2 : 0);
      // Just after the leap the road is still within the ray, so the legs keep running until the
      // figure is clear of it.
      animState(isOnRoad() ? ANIM_RUN : ANIM_AIR);
      break;
    case MODE_DEAD:
      setIKType(0);
      setEnableRagdoll(true);
      // The animator stops so that it does not pose bones the limp bodies now move.
      if (anim) anim->setEnabled(false);
      if (Rigidbody* rb = _rigidbody.get()) {
        // The figure's own body halts here; from now on the limp parts do the moving.
        rb->setIsKinematic(true);
        rb->setConstraints(RigidbodyConstraints::None);
      }
      break;
    case MODE_ON_STAGE:
      // The procedural poses carry no root motion: the figure stays where it came to rest.
      setIKType(0);
      animState(ANIM_STAGE);
      break;
    default:
      break;
  }
}

void Runner::fixedUpdate() {
  SceneObject* self = gameObject();
  Transform& tr = self->transform();
  // Done before the check below, so the label faces +z even while the figure is not allowed to
  // run.
  if (SceneObject* ui = _ui.get()) ui->transform().lookAt(ui->transform().position() + kForward);
  if (!_enableRun) return;
  const float dt = Time::deltaTime();
  _jumpTime += dt;
  if (autoRun) robotStep(dt);
  // A wait holds back mode and motion, but the leap timer and the competitor's decisions above
  // have already advanced. A collision ends it early.
  if (_waitTime > 0) {
    _waitTime = std::max(0.0f, _waitTime - dt);
    return;
  }
  Rigidbody* rb = _rigidbody.get();
  // Kept so the cases below can do their entry work once, on the step the mode changes.
  const int32_t last = _mode;
  _mode = getMode();
  updatePerson();

  bool useBalloons = true;
  switch (_mode) {
    case MODE_FALLING:
      if (last != MODE_FALLING) {
        // With balloons the figure sinks at 1 unit per second while still going forward; without
        // them the body keeps the velocity it had.
        if (!_balloons.empty() && rb) rb->setVelocity({0, -1, _forwardSpeed});
        updateBalloonsState(3);
      }
      break;
    case MODE_RUNNING:
      _updatePersonLastMode = -1;
      if (last == MODE_FALLING || last == MODE_FLYING) {
        // A perfect leap means more than 2 seconds since take-off without a single new contact;
        // both counters restart at take-off.
        if (!autoRun && _collisionCount == 0 && _jumpTime > PERFECT_LEAP_TIME) {
          Utils::showSealText(Lang::text(PERFECT_TEXT), 0.25f, 2.0f);
          Utils::playAudio(SOUND_PERFECT);
          _jumpTime = 0;
        }
        updateBalloonsState(1);
      }
      // Set anew each step, so friction and bumps do not wear the running speed down.
      if (rb) rb->setVelocity(kForward * _speed);
      tr.lookAt(tr.position() + kForward);
      break;
    case MODE_FLYING:
      _updatePersonLastMode = -1;
      if (last == MODE_RUNNING) {
        // Equal speeds up and forward give a 45 degree take-off, 8 and 8 by default.
        if (rb) rb->setVelocity({0, _forwardSpeed, _forwardSpeed});
        if (!autoRun) Utils::playAudio(SOUND_LEAP);
        _jumpTime = 0;
        _collisionCount = 0;
      }
      // Repeated each step, because a balloon collected in mid-flight is created with state 1 and
      // has to change to 2.
      updateBalloonsState(2);
      updateUI();
      break;
    case MODE_DEAD:
    case MODE_ON_STAGE:
      // The balloons go on the step the mode begins. On the stage this empties the list, which the
      // finish check below requires.
      if (last != _mode)
        releaseAllBalloons();
      else
        useBalloons = false;
      break;
    default:
      break;
  }

  if (useBalloons && (_mode == MODE_FALLING || _mode == MODE_FLYING)) {
    // One balloon goes every 0.4 seconds in flight and every 0.5 while sinking, the oldest first,
    // so three balloons last about 1.2 seconds of flight.
    _releaseBalloonTime += dt;
    const float threshold = _mode == MODE_FLYING ? RELEASE_FLYING : RELEASE_FALLING;
    if (_releaseBalloonTime >= threshold) {
      _releaseBalloonTime = 0;
      cleanBalloons();
      if (!_balloons.empty()) {
        // Read before the erase, after which front() would be the next balloon.
        Balloon* oldest = _balloons.front().get();
        _balloons.erase(_balloons.begin());
        releaseBalloon(oldest);
        if (!autoRun) Utils::playAudio(SOUND_RELEASE);
      }
    }
  }

  // Keep to the figure's own lane.
  glm::vec3 p = tr.position();
  // Contacts can push the figure sideways. Position and velocity are both corrected, or the
  // leftover speed would carry it off again.
  if (p.x != _originX) tr.setPosition({_originX, p.y, p.z});
  if (rb) {
    glm::vec3 v = rb->velocity();
    if (v.x != 0) rb->setVelocity({0, v.y, v.z});
  }

  cleanBalloons();
  const float speed = rb ? glm::length(rb->velocity()) : 0.0f;
  // Finishing takes contact with a stage part, almost no speed and no balloons left; the figure
  // then turns to face back along the course.
  if (_sensorCollisionCount > 0 && speed < 0.1f && _balloons.empty()) {
    state = STATE_FINISHED;
    _isTouchDown = false;
    tr.lookAt(tr.position() - kForward);
  }
  // While a balloon is held, touching an obstacle is no crash. _isDead takes effect at the next
  // getMode, which leads to the limp body.
  if (_obstacleCollisionCount > 0 && state != STATE_CRASHED && _balloons.empty()) {
    _isDead = true;
    state = STATE_CRASHED;
    if (!autoRun) Utils::playAudio(SOUND_CRASH);
  }
}

void Runner::onCollisionEnter(const Collision& c) {
  // Counted for any layer, because a perfect leap allows no contact at all.
  ++_collisionCount;
  if (state == STATE_CRASHED) return;
  _waitTime = 0;
  SceneObject* other = c.gameObject;
  if (!other) return;
  const std::string layer = Layers::layerToName(other->layer);
  if (layer == "obstacle") {
    // A count rather than a flag: a figure touching two obstacle parts still touches one after the
    // first exit.
    ++_obstacleCollisionCount;
  } else if (layer == "sensor") {
    ++_sensorCollisionCount;
    int idx = 0;
    // Part "0" gives a rate of 1.2 and part "4" gives 2.0. Each new contact overwrites the rate,
    // so the last part touched decides.
    if (parseIndex(other->name, idx))
      bonusRate = static_cast<float>(idx + 1) * 0.2f + 1.0f;
    else
      Log::error("content error: finish-stage part \"" + other->name + "\" is not named by a number");
  } else if (layer == "vehicle") {
    // Hitting a vehicle cancels the fly order, which must be given again to fly on.
    _isTouchDown = false;
  }
}

void Runner::onCollisionExit(const Collision& c) {
  SceneObject* other = c.gameObject;
  if (!other) return;
  const std::string layer = Layers::layerToName(other->layer);
  if (layer == "obstacle")
    --_obstacleCollisionCount;
  else if (layer == "sensor")
    --_sensorCollisionCount;
}
