/*
 * Listens for demolitions from awake until onDestroy, then logs each demolished group and adds a
 * WalkMan to every fragment that still exists.
 */
#include "goshopping/DemolitionEventProbe.h"

#include "goshopping/WalkMan.h"
#include "platform/base/Log.h"
#include "platform/kits/FractureGroup.h"
#include "platform/kits/FracturePiece.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(DemolitionEventProbe) {}

void DemolitionEventProbe::awake() {
  m_listener = FractureGroup::onDemolition().add([this](FractureGroup* g) { MyMethod(g); });
}

void DemolitionEventProbe::onDestroy() {
  // The callback captures this, so it must be removed before the component goes away. Zero stands
  // for no listener, which makes a repeated call harmless.
  if (m_listener) FractureGroup::onDemolition().remove(m_listener);
  m_listener = 0;
}

void DemolitionEventProbe::MyMethod(FractureGroup* rigid) {
  if (!rigid) return;
  Log::info("demolished \"" + rigid->gameObject()->name + "\": " + std::to_string(rigid->fragments.size()) +
            " fragments");
  for (auto& f : rigid->fragments)
    if (FracturePiece* p = f.get()) p->gameObject()->addComponent<WalkMan>();
}
