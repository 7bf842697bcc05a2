/*
 * Builds the small scenes that the physics tests share and records the contacts the engine reports
 * in them. A test makes objects with the PhysicsFixture builders, may attach a PhysicsContactLog
 * to one, lets time pass and then reads the log. The builders return the object itself, so a test
 * can go on to change its components.
 */
#pragma once
// Small scenes for the physics tests, built in code.
#include <gtest/gtest.h>

#include "SceneFixture.h"

#include <functional>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/ConfigurableJoint.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Layers.h"
#include "platform/scene/SceneObject.h"

// Records what the engine reports to the object it sits on.
class PhysicsContactLog : public Component {
 public:
  std::vector<std::string> events;  // "enter:other", "trigger-exit:other", ...
  // Copies of the collisions behind the enter events, in the same order, for tests that need more
  // than a name.
  std::vector<Collision> enters;
  // Optional hooks, run after the event has been logged, so code in them already finds it in
  // events.
  std::function<void(const Collision&)> whenEnter;
  std::function<void(Collider*)> whenTriggerEnter;

  // Counts exact matches: after two enters with "crate", "enter:crate" gives 2 and plain "enter"
  // gives 0.
  int count(const std::string& e) const {
    int n = 0;
    for (auto& x : events) n += x == e;
    return n;
  }
  void onCollisionEnter(const Collision& c) override {
    events.push_back("enter:" + c.gameObject->name);
    enters.push_back(c);
    if (whenEnter) whenEnter(c);
  }
  // Stays recur while a contact lasts, so they are counted rather than added to events, and just
  // the latest partner's name is kept.
  void onCollisionStay(const Collision& c) override { stays++, lastStay = c.gameObject->name; }
  void onCollisionExit(const Collision& c) override {
    events.push_back("exit:" + c.gameObject->name);
  }
  void onTriggerEnter(Collider* o) override {
    events.push_back("trigger-enter:" + o->gameObject()->name);
    if (whenTriggerEnter) whenTriggerEnter(o);
  }
  void onTriggerStay(Collider*) override { triggerStays++; }
  void onTriggerExit(Collider* o) override {
    events.push_back("trigger-exit:" + o->gameObject()->name);
  }
  int stays = 0, triggerStays = 0;
  std::string lastStay;
};

class PhysicsFixture : public SceneFixture {
 protected:

  static int layer(const char* name) { return Layers::nameToLayer(name); }

  // A static 40 × 1 × 40 slab whose top is at y = 0.
  static SceneObject* ground(const char* layerName = "ground") {
    SceneObject* g = SceneObject::create("ground");
    g->layer = layer(layerName);
    g->transform().setPosition({0, -0.5f, 0});
    g->addComponent<BoxCollider>()->size = {40, 1, 40};
    return g;
  }

  // Without a Rigidbody the simulation does not move it. The size is the full edge length: 1 at z
  // = 5 spans 4.5 to 5.5.
  static SceneObject* staticBox(const std::string& name, const glm::vec3& pos,
                                const glm::vec3& size, const char* layerName = "Default") {
    SceneObject* o = SceneObject::create(name);
    o->layer = layer(layerName);
    o->transform().setPosition(pos);
    o->addComponent<BoxCollider>()->size = size;
    return o;
  }

  // A simulated box on the layer it was created with; tests that want a kinematic one set
  // isKinematic afterwards.
  static SceneObject* dynamicBox(const std::string& name, const glm::vec3& pos,
                                 const glm::vec3& size = {1, 1, 1}, float mass = 1) {
    SceneObject* o = SceneObject::create(name);
    o->transform().setPosition(pos);
    o->addComponent<Rigidbody>()->mass = mass;
    o->addComponent<BoxCollider>()->size = size;
    return o;
  }

  static SceneObject* ball(const std::string& name, const glm::vec3& pos, float radius = 0.5f) {
    SceneObject* o = SceneObject::create(name);
    o->transform().setPosition(pos);
    o->addComponent<Rigidbody>();
    o->addComponent<SphereCollider>()->radius = radius;
    return o;
  }
};
