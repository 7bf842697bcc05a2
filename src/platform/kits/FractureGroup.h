#pragma once
#include <vector>

#include "platform/base/Event.h"
#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class FracturePiece;

// A breakable model: the FracturePiece components on the direct children of
// its object. `init` holds every piece in place and notes which pieces rest
// on which; with `collapseUnsupported`, a piece that has lost at least half
// of the pieces it rests on is freed too (a roof falls with its walls). The first freed piece
// demolishes the group: the global demolition event is sent once with it.
class FractureGroup : public Component {
 public:
  // ---- Settings (content) ----
  bool collapseUnsupported = true;
  float supportTolerance = 0.06f;  // gap still counted as resting on
  // Once this share of the pieces is free the rest caves in (0: never).
  float collapseShare = 0;

  // ---- State ----
  std::vector<Ref<FracturePiece>> fragments;
  bool _initialized = false;
  bool _demolished = false;

  // Sent with the group when it first breaks; listeners read `fragments`.
  static Event<FractureGroup*>& onDemolition();
  // Sent once, when `collapseShare` is reached and the rest caves in.
  Event<> onCaveIn;

  void init();
  // Called by a piece when it is freed.
  void pieceActivated(FracturePiece* piece);
  int activatedCount() const;

 private:
  std::vector<std::vector<int>> m_supports;    // per fragment: indices it rests on
  std::vector<std::vector<int>> m_dependents;  // per fragment: indices resting on it
  bool m_caveIn = false;
};
