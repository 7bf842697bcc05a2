/*
 * Defines timed action records with start and end values, and a component that publishes itself
 * through a static reference when it awakes.
 */
#pragma once
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/scene/Component.h"

// Registry for move / rotate / scale actions; accepts them without running them.
class XActionMngr : public Component {
 public:
  struct XActionBase {
    virtual ~XActionBase() = default;
    float duration = 0;
    float time = 0;
  };
  struct XMoveToAction : XActionBase {
    glm::vec3 start{0}, end{0};
  };
  struct XRotateToAction : XActionBase {
    glm::vec3 start{0}, end{0};
  };
  // Both ends default to one, so an unset scale action describes normal size, not zero.
  struct XScaleToAction : XActionBase {
    glm::vec3 start{1}, end{1};
  };

  static inline Ref<XActionMngr> instance;

  // A later instance that awakes replaces the earlier one here.
  void awake() override { instance = Ref<XActionMngr>(this); }
  void RunAction(const std::vector<std::shared_ptr<XActionBase>>& actions) { (void)actions; }
};
