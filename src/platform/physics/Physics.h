#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <vector>

#include "platform/physics/ParticleHit.h"
#include "platform/physics/RaycastHit.h"

class Collider;

// Whether a query sees trigger colliders.
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

// The physics world's settings and queries. Every query first brings the
// world up to date with the transforms, so an object moved by code is where
// the query looks. Layer masks have bit n set for layer n (Layers::getMask).
// Results are deterministic: ties are broken by the colliders' creation order.
class Physics {
 public:
  static constexpr uint32_t kAllLayers = 0xffffffffu;
  // Every layer except "Ignore Raycast" (2).
  static constexpr uint32_t kDefaultRaycastLayers = ~(1u << 2);
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  // (0, −9.81, 0) unless assets/settings/physics.json says otherwise.
  static glm::vec3 gravity();
  static void setGravity(const glm::vec3& g);
  // The UseGlobal choice of queries; true by default.
  static bool queriesHitTriggers();
  static void setQueriesHitTriggers(bool on);

  // The layer collision matrix: all pairs collide unless the settings file
  // or these calls say otherwise. Applies to contacts and triggers, not to
  // queries (those use their masks).
  static void ignoreLayerCollision(int layerA, int layerB, bool ignore = true);
  static bool getIgnoreLayerCollision(int layerA, int layerB);
  // Mask of the layers that `layer` collides with.
  static uint32_t getLayerCollisionMask(int layer);
  // Reads assets/settings/physics.json again (gravity, matrix, triggers in
  // queries); a bad file logs a line and leaves the defaults. Done once when
  // the world starts.
  static bool loadSettings();

  // Moves the bodies of objects whose transforms changed (queries and steps
  // do this themselves).
  static void syncTransforms();

  // Closest hit along the ray; rays that start inside a collider do not hit it.
  static bool raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                      float maxDistance = kInfinity, uint32_t layerMask = kDefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool raycast(const glm::vec3& origin, const glm::vec3& direction,
                      float maxDistance = kInfinity, uint32_t layerMask = kDefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Every collider the ray enters, one hit each, nearest first.
  static std::vector<RaycastHit> raycastAll(
      const glm::vec3& origin, const glm::vec3& direction, float maxDistance = kInfinity,
      uint32_t layerMask = kDefaultRaycastLayers,
      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // A sphere swept along the ray; colliders it overlaps at its start are not
  // hit. `distance` is how far the centre travels; `point` is on the surface.
  static bool sphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                         RaycastHit& hit, float maxDistance = kInfinity,
                         uint32_t layerMask = kDefaultRaycastLayers,
                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Anything between the two points.
  static bool linecast(const glm::vec3& start, const glm::vec3& end, RaycastHit& hit,
                       uint32_t layerMask = kDefaultRaycastLayers,
                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool linecast(const glm::vec3& start, const glm::vec3& end,
                       uint32_t layerMask = kDefaultRaycastLayers,
                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Colliders touching or inside the volume, in creation order.
  static std::vector<Collider*> overlapSphere(
      const glm::vec3& center, float radius, uint32_t layerMask = kAllLayers,
      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static std::vector<Collider*> overlapBox(
      const glm::vec3& center, const glm::vec3& halfExtents,
      const glm::quat& orientation = glm::quat(1, 0, 0, 0), uint32_t layerMask = kAllLayers,
      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  // For particle systems: tests one particle's move this frame, from `from`
  // to `to`, as a sphere of `radius` (a ray when 0) against the colliders of
  // `layerMask`, triggers excluded. On a hit, appends it to `out` (tagged
  // with `particle`) and returns true. A particle system calls this once per
  // live particle per frame, collects the hits in a ParticleCollisionReporter
  // and sends that once at the end of its update. Transforms are brought up
  // to date once per frame for these sweeps, not for each call.
  static bool particleSweep(const glm::vec3& from, const glm::vec3& to, float radius,
                            uint32_t layerMask, std::vector<ParticleHit>& out, int particle = -1);
};
