#pragma once
#include <vector>

#include "platform/base/Ref.h"
#include "platform/physics/ParticleHit.h"

class SceneObject;

// Turns a frame's particle hits into one onParticleCollision per hit object:
//   reporter.add(hit) for each ParticleHit of the frame, then
//   reporter.send(systemObject) once.
// The components of the particle system's object receive
// onParticleCollision(hit object); those of each hit object receive
// onParticleCollision(system object). Objects are reported in the order they
// were first hit; objects destroyed or deactivated meanwhile are skipped.
class ParticleCollisionReporter {
 public:
  void add(const ParticleHit& hit);
  void add(SceneObject* hitObject);
  void send(SceneObject* system);
  void clear() { m_objects.clear(); }
  size_t size() const { return m_objects.size(); }

 private:
  std::vector<Ref<SceneObject>> m_objects;
};
