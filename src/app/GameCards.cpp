/*
 * Builds the menu's cards and dots from two templates when the component awakes, with the table of
 * games as the only source of their number and content. Each copy's JSON is filled in by a
 * callback handed to GameRows::instantiate. Either template may be absent, and its part is then
 * left out.
 */
#include "app/GameCards.h"

#include <string>

#include "core/Games.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/ObjectTemplate.h"
#include "platform/scene/SceneObject.h"
#include "ui/GameRows.h"

REGISTER_COMPONENT(GameCards) {
  t.field("cardTemplate", &GameCards::cardTemplate);
  t.field("dotTemplate", &GameCards::dotTemplate);
  t.field("dots", &GameCards::dots);
  t.field("step", &GameCards::step);
  t.field("centreY", &GameCards::centreY);
  t.field("phaseStep", &GameCards::phaseStep);
  t.field("fitCards", &GameCards::fitCards);
  t.field("dotStep", &GameCards::dotStep);
  t.field("dotY", &GameCards::dotY);
}

void GameCards::awake() {
  const auto games = Games::onMenu();
  const int n = static_cast<int>(games.size());
  // A stack of n cards is (n - 1) * step + cardH high, and the scale is the height for fitCards
  // over the height for n. Without a size in the template cardH equals step, so 5 cards with room
  // for 4 give 4/5 = 0.8.
  if (cardTemplate && n > fitCards && fitCards > 0) {
    const float cardH = cardTemplate->json.value("/rect/sizeDelta/1"_json_pointer, step);
    const float s = (static_cast<float>(fitCards - 1) * step + cardH) / (static_cast<float>(n - 1) * step + cardH);
    transform().setLocalScale(glm::vec3(s, s, 1.0f));
  }
  for (int i = 0; i < n; ++i) {
    const Games::Game& g = *games[static_cast<size_t>(i)];
    if (cardTemplate)
      GameRows::instantiate(*cardTemplate, gameObject(), [&](Json& card) {
        card["name"] = std::string("btn_") + g.scene;
        // The step is negated so that later games go further down.
        card["rect"]["anchoredPosition"] = {0, GameRows::spread(i, n, -step, centreY)};
        GameRows::component(card, "Image")["color"] = g.colour;
        GameRows::component(card, "SceneButton")["sceneName"] = g.scene;
        GameRows::component(card, "MenuFloat")["phase"] = i * phaseStep;
        GameRows::component(GameRows::child(card, "label"), "Text")["key"] = g.label;
        GameRows::component(GameRows::child(card, "hint"), "Text")["key"] = g.pitch;
        Json& children = card["children"];
        // The badge goes in ahead of the template's own children, label and hint included.
        children.insert(children.begin(), Json{{"template", g.badge}});
      });
    if (dotTemplate && dots)
      GameRows::instantiate(*dotTemplate, dots.get(), [&](Json& dot) {
        dot["name"] = "dot_" + std::to_string(i);
        dot["rect"]["anchoredPosition"] = {GameRows::spread(i, n, dotStep), dotY};
        GameRows::component(dot, "Image")["color"] = g.colour;
      });
  }
}
