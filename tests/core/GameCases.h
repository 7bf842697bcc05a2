#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "core/Games.h"

// A test's cases for every game of the table (core/Games.h), plus "menu" when
// `withMenu`: a game's own case where the test has one, else `standard` (what
// a game made from the template scene needs) under the game's scene name.
// A game may have several cases of its own; they keep their order.
// A case for a scene the table does not have runs too, last, and fails to
// load its scene: a stale case shows.
// Case is a struct whose first field is `const char* scene`.
template <class Case>
std::vector<Case> casesForEveryGame(std::initializer_list<Case> own, Case standard, bool withMenu = false) {
  std::vector<const char*> scenes;
  if (withMenu) scenes.push_back("menu");
  for (const Games::Game& g : Games::all()) scenes.push_back(g.scene);
  std::vector<Case> out;
  for (const char* scene : scenes) {
    const size_t before = out.size();
    for (const Case& c : own)
      if (std::string(c.scene) == scene) out.push_back(c);
    if (out.size() == before) {
      out.push_back(standard);
      out.back().scene = scene;
    }
  }
  for (const Case& c : own)
    if (std::string(c.scene) != "menu" && !Games::find(c.scene)) out.push_back(c);
  return out;
}
