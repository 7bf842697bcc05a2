/*
 * Funnels the collision and trigger callbacks of one body part, on entry and while contact lasts,
 * into touch, which filters by tag and reports to the astronaut that awake found among the
 * parents.
 */
#include "nogravityrace/AstronautPart.h"

#include "nogravityrace/AstronautMan.h"
#include "nogravityrace/FireElement.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(AstronautPart) {}

void AstronautPart::awake() { _man = gameObject()->getComponentInParent<AstronautMan>(true); }

void AstronautPart::onCollisionEnter(const Collision& c) { touch(c.gameObject); }
void AstronautPart::onCollisionStay(const Collision& c) { touch(c.gameObject); }
void AstronautPart::onTriggerEnter(Collider* other) { touch(other ? other->gameObject() : nullptr); }
void AstronautPart::onTriggerStay(Collider* other) { touch(other ? other->gameObject() : nullptr); }

void AstronautPart::touch(SceneObject* other) {
  AstronautMan* man = _man.get();
  if (!man || !other || other->tag != "fire") return;
  // The tagged object may be a child of the fire, hence the search upwards.
  if (FireElement* fire = other->getComponentInParent<FireElement>()) man->touchFire(fire);
}
