/*
 * Builds the table of mini-games once, on the first call of all(), and answers the other queries
 * by walking it in row order. The pointers handed out lead into that constant table, so callers
 * may keep them while the program runs.
 */
#include "core/Games.h"

const std::vector<Games::Game>& Games::all() {
  // Row order is also the order of the menu's cards and of scenes().
  static const std::vector<Game> games = {
      {"balloongun", "balloongun", true, "game.balloongun", "menu.pitch.balloongun", "records.tab.balloongun",
       "#FF4D4D", "prefabs/badges/balloongun",
       {{"speed_level", "records.launch_speed"}, {"size_level", "records.balloon_size"}}},
      {"goshopping", "goshopping", true, "game.goshopping", "menu.pitch.goshopping", "records.tab.goshopping",
       "#3BB273", "prefabs/badges/goshopping",
       {{"speed_level", "records.launch_speed"},
        {"amount_level", "records.workers"},
        {"capacity_level", "records.truck_capacity"}}},
      {"nogravityrace", "nogravityrace", true, "game.nogravityrace", "menu.pitch.nogravityrace",
       "records.tab.nogravityrace", "#5E60CE", "prefabs/badges/nogravityrace", {}},
      {"balloonrace", "balloonrace", true, "game.balloonrace", "menu.pitch.balloonrace", "records.tab.balloonrace",
       "#FF9F1C", "prefabs/badges/balloonrace", {}},
      // The skeleton a new game starts from: a scope of its own, no card.
      {"template", "", false, "", "", "", "", "", {}},
  };
  return games;
}

const Games::Game* Games::find(const std::string& scene) {
  for (const Game& g : all())
    if (scene == g.scene) return &g;
  // Also the answer for "menu", which has no row.
  return nullptr;
}

std::vector<const Games::Game*> Games::onMenu() {
  std::vector<const Game*> out;
  for (const Game& g : all())
    if (g.onMenu) out.push_back(&g);
  return out;
}

std::vector<std::string> Games::scenes() {
  std::vector<std::string> out{"menu"};
  // Rows without a card are listed too, so "template" is among the scenes.
  for (const Game& g : all()) out.push_back(g.scene);
  return out;
}
