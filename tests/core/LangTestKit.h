#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/Lang.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Font.h"
#include "platform/ui/Rect.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/Text.h"

// The "every label fits" checks run in every language: each on the two phone
// shapes (540 x 960 and the taller 540 x 1170), English also on the other
// screens a check names.
struct LabelRun {
  std::string lang;
  glm::ivec2 screen;
};

inline std::vector<LabelRun> labelRuns(std::initializer_list<glm::ivec2> englishToo = {}) {
  std::vector<LabelRun> runs;
  for (const char* lang : Lang::LANGUAGES) {
    runs.push_back({lang, {540, 960}});
    runs.push_back({lang, {540, 1170}});
    if (std::string(lang) == Lang::ENGLISH)
      for (glm::ivec2 s : englishToo) runs.push_back({lang, s});
  }
  return runs;
}

inline std::string describe(const LabelRun& r) {
  return r.lang + " at " + std::to_string(r.screen.x) + "x" + std::to_string(r.screen.y);
}

// The text fits the width of its box at the size it is drawn (shrink-to-fit
// included), and its font has every glyph.
inline void expectLabelFits(Text* t, const std::string& where = "") {
  if (t->text.empty()) return;
  Font::Spec spec = t->spec(t->effectiveFontSize());
  glm::ivec2 m = Font::measure(t->text, spec);
  Rect box = RectLayout::localRect(t->gameObject());
  const std::string what = where + " " + t->gameObject()->pathFrom(nullptr) + ": \"" + t->text + "\"";
  EXPECT_LE(m.x, box.width + 1) << what << " at size " << t->effectiveFontSize() << " of " << t->fontSize << " (min " << t->minFontSize << ", fit " << t->bestFit << ")";
  for (uint32_t cp : Font::decodeUtf8(t->text)) {
    if (cp == '\n') continue;
    EXPECT_TRUE(Font::hasGlyph(cp, spec)) << what << " lacks U+" << cp;
  }
}

// Every label under `root` fits (expectLabelFits), the inactive ones too when
// `inactiveToo`; on a portrait screen each active one also lies on screen
// unless the labels are not on the screen (`inWorld`: a world-space board).
// Returns how many labels it looked at.
inline int expectLabelsFit(SceneObject* root, glm::ivec2 screen, const std::string& where = "", bool inactiveToo = false,
                           bool inWorld = false) {
  const Rect screenBox(0, 0, static_cast<float>(screen.x), static_cast<float>(screen.y));
  int texts = 0;
  for (Text* t : root->getComponentsInChildren<Text>(inactiveToo)) {
    ++texts;
    expectLabelFits(t, where);
    if (!inWorld && screen.x < screen.y && t->gameObject()->activeInHierarchy()) {
      const Rect r = RectLayout::screenRect(t->gameObject());
      EXPECT_TRUE(screenBox.contains(r.min()) && screenBox.contains(r.max()))
          << where << ": \"" << t->text << "\" is off screen at " << screen.x << "x" << screen.y;
    }
  }
  return texts;
}
