/*
 * Keeps the enabled settings components in order of enabling and hands the renderer the first of
 * them. Enabling adds a component to the shared list, and disabling or destroying it takes it out,
 * with m_listed guarding against doing either twice.
 */
#include "platform/render/RenderSettings.h"

#include <algorithm>
#include <vector>

#include "platform/scene/ComponentRegistry.h"

namespace {
std::vector<RenderSettings*>& list() {
  static std::vector<RenderSettings*> l;
  return l;
}
}  // namespace

REGISTER_COMPONENT(RenderSettings) {
  t.field("ambientSkyColor", &RenderSettings::ambientSkyColor);
  t.field("ambientGroundColor", &RenderSettings::ambientGroundColor);
  t.field("ambientIntensity", &RenderSettings::ambientIntensity);
  t.field("skyTopColor", &RenderSettings::skyTopColor);
  t.field("skyHorizonColor", &RenderSettings::skyHorizonColor);
  t.field("stars", &RenderSettings::stars);
  t.field("fog", &RenderSettings::fog);
  t.field("fogColor", &RenderSettings::fogColor);
  t.field("fogStartDistance", &RenderSettings::fogStartDistance);
  t.field("fogEndDistance", &RenderSettings::fogEndDistance);
  t.field("shadowDistance", &RenderSettings::shadowDistance);
}

// Destruction also unlists, so current() cannot return a dangling pointer if onDisable() did not
// run first.
RenderSettings::~RenderSettings() { unlist(); }

void RenderSettings::onEnable() {
  if (m_listed) return;
  // Enabling again goes to the back: with A and B listed, switching A off and on makes B current.
  list().push_back(this);
  m_listed = true;
}

void RenderSettings::onDisable() { unlist(); }

void RenderSettings::unlist() {
  if (!m_listed) return;
  std::erase(list(), this);
  m_listed = false;
}

const RenderSettings& RenderSettings::current() {
  if (!list().empty()) return *list().front();
  static const RenderSettings defaults;
  return defaults;
}
