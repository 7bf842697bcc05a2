#pragma once
#include <string>

#include "platform/scene/EngineSystem.h"

// A scene opened from the menu that does not build (broken content) is not
// left empty: the menu comes back and says which game could not be opened.
// The scene given on the command line is the command line's to fail.
class SceneFallback : public EngineSystem {
 public:
  static constexpr const char* MENU_SCENE = "menu";
  int order() const override { return 11; }
  void beginFrame() override;
  // The game whose scene failed, until the menu has said so.
  const std::string& failedScene() const { return m_failed; }

 private:
  std::string m_failed;
};
