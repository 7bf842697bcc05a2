/*
 * Runs a particle effect on the CPU, from birth through motion and collision to death, and answers
 * what each particle looks like now. Each frame lateUpdate() hands scaled time to simulate(),
 * which turns the emission rate and the bursts into births through spawn(), then moves the
 * particles in one pass that also packs the survivors. play() restarts the cycle clock that
 * emission reads, while emit() goes to spawn() directly and needs no playing system. Positions and
 * velocities stay in the simulation space, so collision and bounds convert them to world space
 * first. The emitter's last origin must be updated after the births and not before, because
 * spawn() spreads them back towards it.
 */
#include "platform/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "platform/base/Time.h"
#include "platform/physics/ParticleCollisionReporter.h"
#include "platform/physics/Physics.h"
#include "platform/scene/ComponentRegistry.h"

namespace {

constexpr float kPi = 3.14159265358979f;
const glm::vec3 kGravity(0.0f, -9.81f, 0.0f);

}  // namespace

// The limits have to follow the enums in the header: a new enumerator needs a higher hi here. The
// specialisations stand before the registration so that they are declared before anything there
// can use them.
template <>
struct EnumRange<ParticleSystem::Shape> {
  static constexpr int lo = 0, hi = 3;
};
template <>
struct EnumRange<ParticleSystem::Space> {
  static constexpr int lo = 0, hi = 1;
};
template <>
struct EnumRange<ParticleSystem::RenderMode> {
  static constexpr int lo = 0, hi = 2;
};

REGISTER_COMPONENT(ParticleSystem) {
  t.base<Renderer>();
  t.field("duration", &ParticleSystem::duration);
  t.field("looping", &ParticleSystem::looping);
  t.field("playOnAwake", &ParticleSystem::playOnAwake);
  t.field("prewarm", &ParticleSystem::prewarm);
  t.field("startLifetime", &ParticleSystem::startLifetime);
  t.field("startSpeed", &ParticleSystem::startSpeed);
  t.field("startSize", &ParticleSystem::startSize);
  t.field("startRotation", &ParticleSystem::startRotation);
  t.field("angularVelocity", &ParticleSystem::angularVelocity);
  t.field("startColor", &ParticleSystem::startColor);
  t.field("gravityModifier", &ParticleSystem::gravityModifier);
  t.field("drag", &ParticleSystem::drag);
  t.field("simulationSpace", &ParticleSystem::simulationSpace);
  t.field("simulationSpeed", &ParticleSystem::simulationSpeed);
  t.field("useUnscaledTime", &ParticleSystem::useUnscaledTime);
  // The limits apply to this registration only. Code can set the public field to anything, so
  // spawn() still treats a negative count as 0.
  t.field("maxParticles", &ParticleSystem::maxParticles, 0, 100000);
  t.field("randomSeed", &ParticleSystem::randomSeed);
  t.field("emissionRate", &ParticleSystem::emissionRate);
  t.field("bursts", &ParticleSystem::bursts);
  t.field("shape", &ParticleSystem::shape);
  t.field("shapeAngle", &ParticleSystem::shapeAngle);
  t.field("shapeRadius", &ParticleSystem::shapeRadius);
  t.field("shapeBoxSize", &ParticleSystem::shapeBoxSize);
  t.field("shapePosition", &ParticleSystem::shapePosition);
  t.field("emitFromShell", &ParticleSystem::emitFromShell);
  t.field("colorOverLifetime", &ParticleSystem::colorOverLifetime);
  t.field("sizeOverLifetime", &ParticleSystem::sizeOverLifetime);
  t.field("collision", &ParticleSystem::collision);
  t.field("collidesWith", &ParticleSystem::collidesWith);
  t.field("collisionRadius", &ParticleSystem::collisionRadius);
  t.field("bounce", &ParticleSystem::bounce);
  t.field("lifetimeLoss", &ParticleSystem::lifetimeLoss);
  t.field("texture", &ParticleSystem::texture);
  t.field("renderMode", &ParticleSystem::renderMode);
  t.field("lengthScale", &ParticleSystem::lengthScale);
  t.field("velocityScale", &ParticleSystem::velocityScale);
}

// One material, made on the first call, serves every system that falls back to it, so a change to
// it shows in all of them. Being static, it also outlives the returned reference.
const std::shared_ptr<Material>& ParticleSystem::fallbackMaterial() const {
  static const std::shared_ptr<Material> m = Material::defaultParticleMaterial();
  return m;
}

// Returns a number from 0 up to but not including 1. Seeding waits for the first draw, when the
// object's name is available; after that, changing randomSeed or the name has no effect, and a
// replay continues the sequence instead of repeating it.
float ParticleSystem::rnd() {
  if (!m_seeded) {
    uint32_t h = 2166136261u;
    if (randomSeed != 0) h = static_cast<uint32_t>(randomSeed);
    else
      for (char c : gameObject() ? gameObject()->name : std::string()) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    // A zero state would stay zero through every shift and xor below, so it is replaced.
    m_rng = h ? h : 0x9E3779B9u;
    m_seeded = true;
  }
  // xorshift32: cheap, and private to this system so effects never disturb
  // the game's shared generator.
  m_rng ^= m_rng << 13;
  m_rng ^= m_rng >> 17;
  m_rng ^= m_rng << 5;
  // The top 24 bits fit a float exactly, so the result cannot round up to 1.
  return static_cast<float>(m_rng >> 8) / static_cast<float>(1u << 24);
}

void ParticleSystem::onEnable() {
  Renderer::onEnable();
  // Switched on again, an effect that plays by itself starts afresh.
  if (playOnAwake) {
    // play() returns early while this is set, which would skip the reset of the clock and the
    // bursts at time 0.
    m_playing = false;
    clear();
    play();
  }
}

void ParticleSystem::play() {
  m_paused = false;
  if (m_playing) return;
  m_playing = true;
  m_emitting = true;
  m_time = 0.0f;
  m_emitAccum = 0.0f;
  m_hasLastOrigin = false;
  // Bursts at time 0 go out with the first frame.
  for (const auto& b : bursts)
    if (b.x <= 0.0f) spawn(static_cast<int>(b.y), 0.0f);
  if (prewarm && looping) {
    // A fire or smoke that is already going when the scene opens. Nothing
    // is reported for this run-up.
    bool collide = collision;
    // With collision off, the run-up makes no sweeps and calls no handlers. The saved value goes
    // back afterwards.
    collision = false;
    const float step = 1.0f / 30.0f;
    for (float t = 0.0f; t < duration; t += step) simulate(step);
    collision = collide;
    m_hits.clear();
  }
}

void ParticleSystem::stop(bool clearAll) {
  m_playing = false;
  m_emitting = false;
  if (clearAll) clear();
}

void ParticleSystem::pause() { m_paused = true; }

void ParticleSystem::clear() { m_particles.clear(); }

bool ParticleSystem::isEmitting() const { return m_playing && m_emitting && !m_paused; }

void ParticleSystem::emit(int count) { spawn(count, 0.0f); }

// Adds up to count particles, fewer when the limit is reached. A dt above 0 spreads world-space
// births over that time; play() and emit() pass 0, which puts them all at the emitter's present
// place.
void ParticleSystem::spawn(int count, float dt) {
  if (count <= 0) return;
  const int limit = std::max(0, maxParticles);
  const Transform& tr = transform();
  const glm::mat4& m = tr.localToWorld();
  const glm::quat rot = tr.rotation();
  const glm::vec3 origin = tr.position();
  if (!m_hasLastOrigin) m_lastOrigin = origin;
  for (int i = 0; i < count && static_cast<int>(m_particles.size()) < limit; ++i) {
    glm::vec3 pos(0.0f), dir(0.0f, 0.0f, 1.0f);
    switch (shape) {
      case Point: {
        // Drawing the height z and the angle evenly covers the sphere evenly. Two even angles
        // would crowd the poles.
        float z = rnd() * 2.0f - 1.0f, a = rnd() * 2.0f * kPi, r = std::sqrt(std::max(0.0f, 1.0f - z * z));
        dir = {r * std::cos(a), r * std::sin(a), z};
        break;
      }
      case Cone: {
        float a = rnd() * 2.0f * kPi;
        // The square root spreads births evenly over the disc, whose area grows with the radius
        // squared: a draw of 0.25 lands halfway out, and a quarter of the disc lies inside that.
        float rr = emitFromShell ? 1.0f : std::sqrt(rnd());
        glm::vec2 d(rr * std::cos(a), rr * std::sin(a));
        pos = glm::vec3(d * shapeRadius, 0.0f);
        // The tilt grows from the axis to the rim. At 45 degrees t is 1, so a birth at the rim
        // leaves at 45 degrees and one halfway out at about 27. The clamp keeps clear of 90
        // degrees, where the tangent blows up.
        float t = std::tan(glm::radians(std::clamp(shapeAngle, 0.0f, 89.0f)));
        dir = glm::normalize(glm::vec3(d * t, 1.0f));
        break;
      }
      case Sphere: {
        float z = rnd() * 2.0f - 1.0f, a = rnd() * 2.0f * kPi, r = std::sqrt(std::max(0.0f, 1.0f - z * z));
        dir = {r * std::cos(a), r * std::sin(a), z};
        // The cube root does for the volume what the square root does for the cone's disc.
        float rr = emitFromShell ? 1.0f : std::cbrt(rnd());
        pos = dir * rr * shapeRadius;
        break;
      }
      case Box:
        pos = (glm::vec3(rnd(), rnd(), rnd()) - 0.5f) * shapeBoxSize;
        break;
    }
    pos += shapePosition;
    Particle p;
    p.velocity = dir * rnd(startSpeed);
    p.position = pos;
    // The floor keeps the division by lifetime in currentColor() and currentSize() valid.
    p.lifetime = std::max(1e-3f, rnd(startLifetime));
    p.age = 0.0f;
    p.size = rnd(startSize);
    p.rotation = rnd(startRotation);
    p.rotationSpeed = rnd(angularVelocity);
    p.color = startColor.evaluate(rnd());
    if (simulationSpace == World) {
      // Spread a frame's births along the path the emitter moved, each aged
      // by its share of the frame, so a moving spray leaves no gaps.
      p.position = glm::vec3(m * glm::vec4(pos, 1.0f));
      p.velocity = rot * p.velocity;
      if (dt > 0.0f) {
        // With 4 births in 0.1 s, the first has f = 0.25: it starts three quarters of the way back
        // to the last origin, aged 0.075 s. The last has f = 1 and starts at the emitter with age
        // 0.
        float f = static_cast<float>(i + 1) / static_cast<float>(count);
        p.position += (m_lastOrigin - origin) * (1.0f - f);
        p.age = dt * (1.0f - f);
      }
    }
    m_particles.push_back(p);
  }
}

void ParticleSystem::simulate(float dt) {
  // Cleared before the early return, so a paused frame does not show the hits of an earlier one.
  m_hits.clear();
  if (m_paused || dt <= 0.0f) return;
  const Transform& tr = transform();

  // Emission.
  const size_t born = m_particles.size();  // those from here on are this frame's births
  if (isEmitting()) {
    float prev = m_time;
    m_time += dt;
    float cycle = std::max(duration, 1e-3f);
    float emitDt = dt;
    if (!looping && m_time >= cycle) {
      emitDt = std::max(0.0f, cycle - prev);  // emit only up to the end of the cycle
      m_emitting = false;
    }
    m_emitAccum += std::max(0.0f, emissionRate) * emitDt;
    int n = static_cast<int>(m_emitAccum);
    // The fraction carries over, so low rates still emit: at 10 per second and steps of 0.25 s,
    // 2.5 gives 2 births, and the next frame's 3.0 gives 3.
    m_emitAccum -= static_cast<float>(n);
    // Bursts whose time was crossed in this frame (each cycle again when looping).
    float a = std::fmod(prev, cycle), b = a + (m_time - prev);
    for (const auto& bu : bursts)
      for (float t = bu.x; t < b; t += cycle) {
        // A frame covers its start but not its end, so a burst on a frame boundary fires once. In
        // a 5 s loop, going from 4.9 to 5.1 fires a burst set at time 0, since its repeat at 5
        // lies between them. The very first burst at 0 belongs to play().
        if (t > a || (t > 0.0f && t == a)) n += std::max(0, static_cast<int>(bu.y));
        if (!looping) break;
      }
    spawn(n, emitDt);
    if (!looping && !m_emitting) m_time = cycle;
  }
  m_lastOrigin = tr.position();
  m_hasLastOrigin = true;

  // Motion.
  glm::vec3 g = kGravity * gravityModifier;
  glm::mat4 toWorld(1.0f), toLocal(1.0f);
  if (simulationSpace == Local) {
    toWorld = tr.localToWorld();
    toLocal = tr.worldToLocal();
    // With w = 0 only the direction part of the matrix applies, so particles of a turned object
    // still fall down in the world.
    g = glm::vec3(toLocal * glm::vec4(g, 0.0f));
  }
  // Motion is integrated exactly (drag and gravity over the step, not per
  // frame), a birth moves only its share of the frame and a particle whose
  // life ends within the frame still flies the rest of it: a spray reaches
  // as far at 30 frames a second as at 120.
  const float k = std::max(drag, 0.0f);
  ParticleCollisionReporter reporter;
  std::vector<ParticleHit> found;
  // Survivors are written back at w, which never passes i, so their order holds. Every continue
  // below drops the particle.
  size_t w = 0;
  for (size_t i = 0; i < m_particles.size(); ++i) {
    Particle p = m_particles[i];
    float step = dt;
    if (i >= born) {
      // spawn() left this share in age. It becomes the step, and age restarts at 0 so the time is
      // not counted twice.
      if (simulationSpace == World) step = p.age;  // the share of the frame since its birth
      p.age = 0.0f;
    }
    const float left = p.lifetime - p.age;
    if (left <= 0.0f) continue;
    const bool ends = step >= left;
    if (ends) step = left;
    p.age += step;
    glm::vec3 next;
    if (k > 0.0f) {
      // reach is how many seconds of undragged flight the step is worth. It tends to 1 / k, so
      // with drag 2 and no gravity a particle at speed 6 coasts at most 3 units. The other branch
      // avoids dividing by zero.
      const float e = std::exp(-k * step), reach = (1.0f - e) / k;
      next = p.position + p.velocity * reach + g * ((step - reach) / k);
      p.velocity = p.velocity * e + g * ((1.0f - e) / k);
    } else {
      next = p.position + p.velocity * step + g * (0.5f * step * step);
      p.velocity += g * step;
    }
    p.rotation += p.rotationSpeed * step;
    if (collision) {
      glm::vec3 a = simulationSpace == Local ? glm::vec3(toWorld * glm::vec4(p.position, 1.0f)) : p.position;
      glm::vec3 b = simulationSpace == Local ? glm::vec3(toWorld * glm::vec4(next, 1.0f)) : next;
      found.clear();
      if (glm::dot(b - a, b - a) > 1e-12f &&
          Physics::particleSweep(a, b, collisionRadius, static_cast<uint32_t>(collidesWith), found,
                                 static_cast<int>(i)) &&
          !found.empty() && found.front().gameObject) {
        const ParticleHit& h = found.front();
        reporter.add(h);
        if (std::find(m_hits.begin(), m_hits.end(), h.gameObject) == m_hits.end()) m_hits.emplace_back(h.gameObject);
        // A hit costs a share of the whole lifetime, not of what is left: with lifetime 2 and loss
        // 0.25, age goes up by 0.5.
        p.age += p.lifetime * std::clamp(lifetimeLoss, 0.0f, 1.0f);
        glm::vec3 n = glm::length(h.normal) > 1e-6f ? glm::normalize(h.normal) : glm::vec3(0, 1, 0);
        glm::vec3 vw = simulationSpace == Local ? glm::vec3(toWorld * glm::vec4(p.velocity, 0.0f)) : p.velocity;
        // The bounce scales the whole velocity, sliding part included: (2, -4, 0) on a level floor
        // with bounce 0.5 becomes (1, 2, 0). The particle restarts from the hit point, and the
        // rest of its move is given up.
        vw = glm::reflect(vw, n) * std::clamp(bounce, 0.0f, 1.0f);
        if (simulationSpace == Local) {
          next = glm::vec3(toLocal * glm::vec4(h.point, 1.0f));
          p.velocity = glm::vec3(toLocal * glm::vec4(vw, 0.0f));
        } else {
          next = h.point;
          p.velocity = vw;
        }
        if (p.age >= p.lifetime) continue;
      }
    }
    if (ends) continue;
    p.position = next;
    m_particles[w++] = p;
  }
  // The array is packed before the handlers are called below, so one that calls emit() or clear()
  // does not change it in mid-pass.
  m_particles.resize(w);
  // A finished one-shot stops playing once its last particle is gone.
  if (m_playing && !m_emitting && m_particles.empty()) m_playing = false;
  // Once per frame and hit object, in the order first hit.
  if (reporter.size() > 0) reporter.send(gameObject());
}

void ParticleSystem::lateUpdate() {
  float dt = useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
  // Scaling the time scales emission, ageing and motion together. A speed of 0 freezes the effect,
  // as simulate() ignores steps that are not positive.
  simulate(dt * simulationSpeed);
}

Color ParticleSystem::currentColor(const Particle& p) const {
  float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
  return colorOverLifetime.keys.empty() ? p.color : p.color * colorOverLifetime.evaluate(t);
}

float ParticleSystem::currentSize(const Particle& p) const {
  float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
  return p.size * sizeOverLifetime.evaluate(t);
}

glm::vec3 ParticleSystem::worldPosition(const Particle& p) const {
  if (simulationSpace == World) return p.position;
  return glm::vec3(transform().localToWorld() * glm::vec4(p.position, 1.0f));
}

Bounds ParticleSystem::bounds() const {
  // Without particles the extremes below would stay inverted, so the result is a box of no size at
  // the object.
  if (m_particles.empty()) return Bounds(transform().position(), glm::vec3(0.0f));
  glm::vec3 mn(1e30f), mx(-1e30f);
  for (const auto& p : m_particles) {
    glm::vec3 w = worldPosition(p);
    float r = currentSize(p) * 0.5f;
    mn = glm::min(mn, w - r);
    mx = glm::max(mx, w + r);
  }
  return Bounds::fromMinMax(mn, mx);
}
