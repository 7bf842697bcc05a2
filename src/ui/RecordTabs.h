#pragma once
#include <memory>

#include "platform/scene/Component.h"

class ObjectTemplate;

// The records screen's tabs and pages, made as the screen is built: for each
// game of the table with a card (core/Games.h) a tab "tab_N" in a row along
// `tabY` and a page "view_N" listing its level reached, its upgrades and the
// coins. Sits before the TabController on the same object, which then finds
// them. Tabs that would not fit `row` get narrower.
class RecordTabs : public Component {
 public:
  std::shared_ptr<ObjectTemplate> tabTemplate;
  std::shared_ptr<ObjectTemplate> viewTemplate;
  float tabStep = 230;  // tab centre to tab centre
  float tabGap = 10;    // between two tabs
  float tabY = 520;
  float row = 920;      // the width the tabs may take

  void awake() override;
};
