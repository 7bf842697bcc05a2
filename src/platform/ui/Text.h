#pragma once
#include <memory>
#include <string>

#include "platform/ui/Font.h"
#include "platform/ui/Graphic.h"

class Texture;

// A line (or lines, split at "\n") of text in the rectangle, placed by one
// of nine alignments, with an optional outline. Sizes are UI units; the text
// is rasterised at the on-screen pixel size so it stays sharp. Texts catch no
// touches unless `raycastTarget` is set in the content.
class Text : public Graphic {
 public:
  // Row by row from the top, as content names them 0 … 8.
  enum Alignment {
    UpperLeft = 0, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight
  };

  Text() { raycastTarget = false; }

  std::string text;
  // Content may name a string-table key instead of the words: the text is
  // looked up as the field is read and again at every change of language.
  std::string textKey;  // content: "key"
  using KeyLookup = std::string (*)(const std::string& key);
  // Installed by the game's text service; without one keys stay unresolved.
  static void setKeyLookup(KeyLookup lookup);
  // Reads a keyed text again (nothing for a text without a key).
  void refreshKey();
  // A fontconfig pattern; empty is DejaVu Sans Bold. Characters the font
  // lacks (CJK) come from WenQuanYi Micro Hei.
  std::string font;
  int fontSize = 48;
  int fontStyle = Font::Normal;
  int alignment = MiddleCenter;
  float lineSpacing = 1.0f;
  // Outline width in UI units (0 = none) and its colour.
  float outlineDistance = 0.0f;
  Color outlineColor{0.184f, 0.227f, 0.337f, 1.0f};
  // Shrinks the font (not below minFontSize) until the text fits the rectangle.
  bool bestFit = false;
  int minFontSize = 10;

  // The size drawn: fontSize, or smaller with bestFit.
  int effectiveFontSize() const;

  // Size of the text block at fontSize, in UI units (works headless).
  float preferredWidth() const;
  float preferredHeight() const;
  Font::Spec spec(int pixelSize) const;

  const Texture* populate(std::vector<UIQuad>& out, float pixelsPerUnit) override;
  // The texture of the last populate (tests read its pixels).
  const std::shared_ptr<Texture>& raster() const { return m_raster; }

 private:
  // What a raster was made from: the same key, the same pixels. The fill
  // colour counts only with an outline; a plain text is rasterised white and
  // coloured by its vertices, so a colour animation never rasterises again.
  struct RasterKey {
    std::string text, font;
    int px = 0, style = 0, hAlign = 0, outlinePx = 0;
    float lineSpacing = 0.0f;
    Color fill, outline;
    bool operator==(const RasterKey&) const = default;
  };
  // The best-fit size for this text in this rectangle, measured once.
  struct FitKey {
    std::string text, font;
    int fontSize = 0, minFontSize = 0, style = 0;
    float lineSpacing = 0.0f;
    glm::vec2 rect{0.0f};
    bool operator==(const FitKey&) const = default;
  };

  std::shared_ptr<Texture> m_raster;
  RasterKey m_rasterKey;
  bool m_hasRasterKey = false;
  Font::Raster m_metrics;  // the last raster's size and pad; its pixels went to m_raster
  int m_rasterPx = 0;
  mutable FitKey m_fitKey;
  mutable int m_fitSize = -1;
};
