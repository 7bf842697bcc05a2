#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class NoGravityRaceMain;

// On a full-screen UI object: for each burning fire of the level that the
// player cannot see (off screen, or behind the HUD bands at the top and the
// bottom) an arrow at the edge of the play area points at it, with a small
// flame beside it. Shown on the start screen and in play.
class FireArrows : public Component {
 public:
  // ---- Settings (content) ----
  Ref<NoGravityRaceMain> main;  // the scene's controller when not set
  std::string arrowTemplate = "nogravityrace/prefabs/fire_arrow";
  // The play area inside the screen, in canvas units from each edge.
  float topInset = 380;
  float bottomInset = 190;
  float sideInset = 70;

  // ---- State ----
  std::vector<Ref<SceneObject>> _arrows;  // made as needed, hidden when spare

  // The number of arrows shown now.
  int shownCount() const;
  // Whether a world point lies in the play area on screen.
  bool inPlayArea(const glm::vec3& world) const;

  void start() override;
  void lateUpdate() override;

 private:
  SceneObject* arrow(size_t i);
  bool m_warned = false;
};
