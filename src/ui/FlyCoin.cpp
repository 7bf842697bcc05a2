/*
 * Turns a trigger hit into a one-way sequence: the entry flag is set, the tween is aimed from the
 * coin's present position, and the tween's end callback does the crediting and then the
 * destroying. That callback holds the coin by Ref, so a coin already gone by then is still
 * credited but not destroyed again.
 */
#include "ui/FlyCoin.h"

#include "core/Actions.h"
#include "core/Utils.h"
#include "platform/base/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "ui/CoinsReceiver.h"

REGISTER_COMPONENT(FlyCoin) {}

void FlyCoin::onTriggerEnter(Collider*) {
  // Nothing here clears the flag, so a second collider entering during the flight cannot credit
  // the coin twice.
  if (_isflying) return;
  _isflying = true;
  flyToTop();
}

void FlyCoin::flyToTop() {
  Actions* tween = getComponent<Actions>();
  if (!tween) {
    Log::warning("FlyCoin on \"" + gameObject()->name + "\" has no Actions tween to fly with");
    return;
  }
  glm::vec3 p = transform().position();
  tween->moveFromPosition = p;
  tween->moveToPosition = p + glm::vec3(5, 10, 0);
  Ref<SceneObject> self(gameObject());
  tween->runAction(false, [self](Actions*) {
    // The canvas credits the coin; a scene whose content has no receiver
    // there gets one, so a collected coin is never lost.
    if (Canvas* c = Utils::getCanvas()) {
      Utils::makesureAddComponent<CoinsReceiver>(c->gameObject());
      c->gameObject()->sendMessage("onGetCoins", 1);
    } else {
      Log::error("Can't find Canvas node in current scene. (collected coin not credited)");
    }
    if (SceneObject* o = self.get()) SceneObject::destroy(o);
  });
}
