#include "ui/FlyCoin.h"

#include "core/Actions.h"
#include "core/Utils.h"
#include "platform/base/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"

REGISTER_COMPONENT(FlyCoin) {}

void FlyCoin::onTriggerEnter(Collider*) {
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
    if (Canvas* c = Utils::getCanvas()) c->gameObject()->sendMessage("onGetCoins", 1);
    if (SceneObject* o = self.get()) SceneObject::destroy(o);
  });
}
