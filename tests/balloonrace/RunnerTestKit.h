#pragma once
#include <string>

#include <glm/glm.hpp>

#include "../SceneFixture.h"
#include "balloonrace/Runner.h"
#include "platform/base/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Layers.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"

// The real figure and balloon templates on a course built in code: boxes on
// the layers the runner reads. The road's top is at y = 0; a figure stands
// with its centre 1 above it. One fixed step per frame.
class RunnerFixture : public SceneFixture {
 protected:
  static constexpr float kStep = 0.02f;

  void SetUp() override {
    SceneFixture::SetUp();
    Resources::setRoot(QUARTET_DEFAULT_ASSETS);
    SceneObject* canvas = SceneObject::create("Canvas");
    canvas->addComponent<Canvas>();
  }

  static SceneObject* block(const std::string& name, const char* layer, glm::vec3 center, glm::vec3 size,
                            float friction = 0.7746f) {
    SceneObject* o = SceneObject::create(name);
    o->layer = Layers::nameToLayer(layer);
    o->transform().setPosition(center);
    BoxCollider* b = o->addComponent<BoxCollider>();
    b->size = size;
    b->friction = friction;
    return o;
  }
  // Road from z0 to z1 (slippery, as the courses make it).
  static SceneObject* road(float z0, float z1) {
    return block("road", "road", {0, -0.25f, (z0 + z1) / 2}, {8, 0.5f, z1 - z0}, 0);
  }
  static SceneObject* stagePart(const std::string& name, float z0, float z1) {
    return block(name, "sensor", {0, -0.25f, (z0 + z1) / 2}, {8, 0.5f, z1 - z0});
  }
  static SceneObject* wall(float z, const char* layer = "obstacle") {
    return block("wall", layer, {0, 1.5f, z}, {8, 3, 0.5f});
  }
  static void steps(int n) { frames(n, kStep); }
  static Runner* spawn(glm::vec3 at, bool autoRun = false) {
    SceneObject* o = SceneObject::instantiate("prefabs/balloon_race/runner", at, glm::quat(1, 0, 0, 0));
    if (!o) return nullptr;
    Runner* r = o->getComponent<Runner>();
    r->autoRun = autoRun;
    steps(1);  // components new in a frame step from the next one
    return r;
  }
  static void give(Runner* r, int n) {
    for (int i = 0; i < n; ++i) r->createBalloon(pos(r) + glm::vec3(0, 1.5f, 0), nullptr, 1);
  }
  static glm::vec3 pos(Runner* r) { return r->gameObject()->transform().position(); }
  static glm::vec3 vel(Runner* r) { return r->_rigidbody->velocity(); }
  // The stamp text shown now, or "".
  static std::string stamp() {
    SceneObject* s = SceneObject::find("Canvas/seal_text");
    Text* t = s ? s->getComponent<Text>() : nullptr;
    return t ? t->text : "";
  }
};
