#include "platform/kits/FractureGroup.h"

#include <algorithm>

#include "platform/kits/FracturePiece.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Bounds.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(FractureGroup) {
  t.field("collapseUnsupported", &FractureGroup::collapseUnsupported);
  t.field("supportTolerance", &FractureGroup::supportTolerance);
  t.field("collapseShare", &FractureGroup::collapseShare);
}

Event<FractureGroup*>& FractureGroup::onDemolition() {
  static Event<FractureGroup*> e;
  return e;
}

namespace {
// World box of a piece: its mesh's box moved by the object's pose (a unit cube without a mesh).
Bounds worldBox(SceneObject* o) {
  Bounds local(glm::vec3(0.0f), glm::vec3(1.0f));
  if (auto* r = o->getComponent<MeshRenderer>(); r && r->mesh) local = r->mesh->bounds;
  return local.transformed(o->transform().localToWorld());
}
}  // namespace

void FractureGroup::init() {
  if (_initialized) return;
  _initialized = true;
  fragments.clear();
  std::vector<Bounds> boxes;
  for (SceneObject* c : gameObject()->children()) {
    FracturePiece* p = c->getComponent<FracturePiece>();
    if (!p) continue;
    p->_group = this;
    if (Rigidbody* rb = p->body(); rb && !p->_activated) rb->setIsKinematic(true);
    fragments.emplace_back(p);
    boxes.push_back(worldBox(c));
  }
  const size_t n = fragments.size();
  m_supports.assign(n, {});
  m_dependents.assign(n, {});
  for (size_t a = 0; a < n; ++a)
    for (size_t b = 0; b < n; ++b) {
      if (a == b) continue;
      // b holds a up when b's top meets a's bottom and their footprints overlap.
      const glm::vec3 amin = boxes[a].min(), amax = boxes[a].max(), bmin = boxes[b].min(), bmax = boxes[b].max();
      const float ox = std::min(amax.x, bmax.x) - std::max(amin.x, bmin.x);
      const float oz = std::min(amax.z, bmax.z) - std::max(amin.z, bmin.z);
      if (ox <= 0.01f || oz <= 0.01f) continue;
      if (std::abs(bmax.y - amin.y) > supportTolerance) continue;
      m_supports[a].push_back(static_cast<int>(b));
      m_dependents[b].push_back(static_cast<int>(a));
    }
  // A piece that rests on nothing and is off the ground hangs on what it
  // touches (a window on its wall).
  float ground = 1e30f;
  for (const Bounds& b : boxes) ground = std::min(ground, b.min().y);
  for (size_t a = 0; a < n; ++a) {
    if (!m_supports[a].empty() || boxes[a].min().y <= ground + supportTolerance) continue;
    Bounds grown = boxes[a];
    grown.extents += glm::vec3(supportTolerance);
    for (size_t b = 0; b < n; ++b)
      if (b != a && grown.intersects(boxes[b])) {
        m_supports[a].push_back(static_cast<int>(b));
        m_dependents[b].push_back(static_cast<int>(a));
      }
  }
}

int FractureGroup::activatedCount() const {
  int n = 0;
  for (const auto& f : fragments)
    if (f && f->isActivated()) ++n;
  return n;
}

void FractureGroup::pieceActivated(FracturePiece* piece) {
  if (!_demolished) {
    _demolished = true;
    onDemolition().invoke(this);
  }
  if (collapseShare > 0 && !m_caveIn && !fragments.empty() &&
      static_cast<float>(activatedCount()) >= collapseShare * static_cast<float>(fragments.size())) {
    // Enough of it is gone: the rest caves in.
    m_caveIn = true;
    onCaveIn.invoke();
    for (auto& f : fragments)
      if (FracturePiece* p = f.get()) p->activate();
    return;
  }
  if (!collapseUnsupported) return;
  size_t idx = fragments.size();
  for (size_t i = 0; i < fragments.size(); ++i)
    if (fragments[i].get() == piece) idx = i;
  if (idx >= fragments.size() || idx >= m_dependents.size()) return;
  for (int d : m_dependents[idx]) {
    FracturePiece* dep = fragments[static_cast<size_t>(d)].get();
    if (!dep || dep->isActivated()) continue;
    const auto& sup = m_supports[static_cast<size_t>(d)];
    size_t holding = 0;
    for (int s : sup) {
      FracturePiece* sp = fragments[static_cast<size_t>(s)].get();
      if (sp && !sp->isActivated() && sp->gameObject()->activeInHierarchy()) ++holding;
    }
    // Half its supports gone and it tips over; it frees its own dependents in turn.
    if (holding * 2 <= sup.size() && (holding == 0 || sup.size() > 1)) dep->activate();
  }
}
