#pragma once
#include <string>
#include <vector>

// The one list of the mini-games. Everything that names every game reads it:
// the store scopes, the usage text, the menu's cards and dots, the records
// screen's tabs, the tests and the window-frame script (--list-scenes).
// A new game is a row here, its folder under src/ and its content.
class Games {
 public:
  // A stored value the records screen lists for a game, after its level.
  struct Record {
    const char* key;     // plain progress key ("speed_level"); scoped when shown
    const char* label;   // string key of the row's label
  };

  struct Game {
    const char* scene;   // scene name, --scene value and store scope
    const char* folder;  // code folder under src/ (q_<folder>); "" for code that lives in core
    bool onMenu;         // a card on the menu and a tab on the records screen
    const char* label;   // string key of the game's name
    const char* pitch;   // string key of the line under the name on its card
    const char* tab;     // string key of its records tab
    const char* colour;  // the card, its dot and its records heading ("#RRGGBB")
    const char* badge;   // template of the picture on its card
    std::vector<Record> upgrades;  // listed between "level reached" and the coins
  };

  static const std::vector<Game>& all();
  // The row of that scene, or null.
  static const Game* find(const std::string& scene);
  // The games with a card, in menu order.
  static std::vector<const Game*> onMenu();
  // Every scene a player can open: "menu" first, then the table's.
  static std::vector<std::string> scenes();
};
