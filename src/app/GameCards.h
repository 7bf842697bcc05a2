#pragma once
#include <memory>

#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class ObjectTemplate;
class SceneObject;

// The menu's game cards, laid out as the scene loads: one card per game of
// the table that has one (core/Games.h), top to bottom in table order, each
// named "btn_<scene>" with the game's colour, scene, texts and badge; and a
// dot per game in its colour under the title. More than `fitCards` cards
// shrink the object so the stack keeps the height of that many.
class GameCards : public Component {
 public:
  std::shared_ptr<ObjectTemplate> cardTemplate;
  std::shared_ptr<ObjectTemplate> dotTemplate;
  Ref<SceneObject> dots;      // the dots go last under this object
  float step = 295;           // card centre to card centre
  float centreY = -7.5f;      // middle of the stack, in the object's space
  double phaseStep = 0.22;    // each card floats this much of a period after the one above (as content writes it)
  int fitCards = 4;          // the most cards the stack has room for at full size
  float dotStep = 64;
  float dotY = -212;

  void awake() override;
};
