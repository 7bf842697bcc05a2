#pragma once
#include <map>
#include <string>

#include "platform/scene/Component.h"

// An animation controller: named integer parameters that a character's
// motion reads, and a playback speed. Subclasses pose the character from them.
class Animator : public Component {
 public:
  float speed = 1.0f;

  void setInteger(const std::string& name, int value) { m_ints[name] = value; }
  // 0 for a parameter never set.
  int getInteger(const std::string& name) const {
    auto it = m_ints.find(name);
    return it == m_ints.end() ? 0 : it->second;
  }

 private:
  std::map<std::string, int> m_ints;
};
