#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/base/Color.h"
#include "platform/base/Ref.h"
#include "platform/render/ColorGradient.h"
#include "platform/render/FloatCurve.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"

// Emits, moves and draws soft billboard particles. The simulation is game
// logic (it runs headless too: counts, lifetimes and collisions are the
// same with or without a window); only the drawing needs GL. Particles move
// in game time after every lateUpdate.
//
// Collisions: with `collision` on, each particle's move is swept against the
// physics layers of `collidesWith` every frame (Physics::particleSweep).
// Once per frame and hit object, onParticleCollision(hit object) is called
// on the components of the system's own object, and
// onParticleCollision(system's object) on those of the hit object.
class ParticleSystem : public Renderer {
 public:
  enum Shape { Point = 0, Cone = 1, Sphere = 2, Box = 3 };
  enum Space { Local = 0, World = 1 };
  enum RenderMode { Billboard = 0, Stretched = 1, HorizontalBillboard = 2 };

  struct Particle {
    glm::vec3 position;  // in the simulation space
    glm::vec3 velocity;
    float age;
    float lifetime;
    float size;
    float rotation;       // degrees
    float rotationSpeed;  // degrees per second
    Color color;
  };

  // Main.
  float duration = 5.0f;
  bool looping = true;
  bool playOnAwake = true;
  bool prewarm = false;  // a looping system starts as if it had run one cycle
  glm::vec2 startLifetime{1.0f, 1.0f};  // random in [x, y]
  glm::vec2 startSpeed{5.0f, 5.0f};
  glm::vec2 startSize{1.0f, 1.0f};
  glm::vec2 startRotation{0.0f, 0.0f};  // degrees
  glm::vec2 angularVelocity{0.0f, 0.0f};
  ColorGradient startColor{Color(1.0f), Color(1.0f)};  // random point along it
  float gravityModifier = 0.0f;                        // times (0, -9.81, 0)
  float drag = 0.0f;                                   // speed lost per second, as a rate
  Space simulationSpace = Local;
  float simulationSpeed = 1.0f;
  bool useUnscaledTime = false;
  int maxParticles = 1000;  // emission stops at this count; negative counts as 0
  int randomSeed = 0;       // 0: derived from the object's name

  // Emission.
  float emissionRate = 10.0f;    // particles per second while playing
  std::vector<glm::vec2> bursts;  // (time in the cycle, count)

  // Shape, in the object's local space; cones and boxes emit along +z.
  Shape shape = Cone;
  float shapeAngle = 25.0f;  // cone half angle, degrees
  float shapeRadius = 1.0f;
  glm::vec3 shapeBoxSize{1.0f, 1.0f, 1.0f};
  glm::vec3 shapePosition{0.0f};
  bool emitFromShell = false;

  // Over lifetime (parameter 0 at birth ... 1 at death).
  ColorGradient colorOverLifetime;  // multiplies the start colour; empty is white
  FloatCurve sizeOverLifetime;      // multiplies the start size; empty is 1

  // Collision.
  bool collision = false;
  int collidesWith = -1;  // layer mask
  float collisionRadius = 0.05f;
  float bounce = 0.0f;        // 0 stops, 1 keeps the speed
  float lifetimeLoss = 1.0f;  // fraction of the lifetime a hit takes (1 kills)

  // Drawing.
  std::shared_ptr<Texture> texture;  // else the material's, else a soft dot
  RenderMode renderMode = Billboard;
  float lengthScale = 1.0f;    // stretched: length = size x lengthScale + speed x velocityScale
  float velocityScale = 0.1f;

  // Playing starts emission from the start of the cycle; stopping ends
  // emission, optionally clearing the particles (the rest live out their lives).
  void play();
  void stop(bool clear = false);
  void pause();
  void clear();
  // Emits `count` particles now, playing or not (up to the limit).
  void emit(int count);
  bool isPlaying() const { return m_playing; }
  bool isPaused() const { return m_paused; }
  bool isEmitting() const;
  // Playing, or particles still alive.
  bool isAlive() const { return m_playing || !m_particles.empty(); }
  int particleCount() const { return static_cast<int>(m_particles.size()); }
  float time() const { return m_time; }
  const std::vector<Particle>& particles() const { return m_particles; }
  // Objects hit during the last simulated frame, once each.
  const std::vector<Ref<SceneObject>>& lastCollisions() const { return m_hits; }

  // Advances by `dt` seconds (the frame does this; tests and tools may too).
  void simulate(float dt);

  // Colour and size of a particle now.
  Color currentColor(const Particle& p) const;
  float currentSize(const Particle& p) const;
  // Position of a particle in world space.
  glm::vec3 worldPosition(const Particle& p) const;

  Kind kind() const override { return Kind::Particles; }
  Bounds bounds() const override;

  void onEnable() override;
  void lateUpdate() override;

 protected:
  const std::shared_ptr<Material>& fallbackMaterial() const override;

 private:
  float rnd();
  float rnd(const glm::vec2& r) { return r.x + (r.y - r.x) * rnd(); }
  void spawn(int count, float dt);

  std::vector<Particle> m_particles;
  std::vector<Ref<SceneObject>> m_hits;
  bool m_playing = false;
  bool m_paused = false;
  bool m_emitting = false;
  float m_time = 0.0f;
  float m_emitAccum = 0.0f;
  uint32_t m_rng = 0;
  bool m_seeded = false;
  bool m_hasLastOrigin = false;
  glm::vec3 m_lastOrigin{0.0f};
};
