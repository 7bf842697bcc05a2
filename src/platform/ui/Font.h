#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/base/Color.h"

typedef struct _TTF_Font TTF_Font;

// Fonts found by fontconfig pattern ("DejaVu Sans:bold") and opened by
// SDL2_ttf at pixel sizes; works headless. A text is laid out with its own
// font first, then "WenQuanYi Micro Hei" (CJK), then "DejaVu Sans", each
// character taking the first that has a glyph for it. A fallback face opens
// only when a character needs it.
class Font {
 public:
  static constexpr const char* kDefault = "DejaVu Sans:bold";
  static constexpr const char* kCjk = "WenQuanYi Micro Hei";
  static constexpr const char* kLast = "DejaVu Sans";

  enum Style { Normal = 0, Bold = 1, Italic = 2, BoldItalic = 3 };

  // What a text looks like; sizes in pixels.
  struct Spec {
    std::string family;  // empty: kDefault
    int size = 48;
    int style = Normal;
    float lineSpacing = 1.0f;
  };

  // Starts fontconfig on a thread of its own, so that the first text's
  // face is found without waiting for it (optional; once is enough).
  static void prepare();

  // Width (widest line) and height (lines * line height) in pixels.
  static glm::ivec2 measure(const std::string& utf8, const Spec& spec);
  // Sum of the advances of each UTF-16 unit of `utf8` in the normal style.
  static int advanceSum(const std::string& utf8, const Spec& spec);

  // A rasterised text: RGBA rows bottom to top, `pad` pixels of outline on
  // every side of the text block.
  struct Raster {
    int width = 0;
    int height = 0;
    int pad = 0;
    std::vector<uint8_t> rgba;
  };
  // Lines aligned 0 left, 1 centre, 2 right. Colours' alpha: the fill is
  // baked opaque (the draw colour fades it), the outline keeps its alpha.
  static bool rasterise(const std::string& utf8, const Spec& spec, int hAlign, const Color& fill,
                        const Color& outline, int outlinePx, Raster& out);

  // The font file fontconfig picks for a pattern ("" when nothing matches).
  static std::string fileFor(const std::string& pattern);
  // Whether some font in the chain has a glyph for the code point.
  static bool hasGlyph(uint32_t codePoint, const Spec& spec);

  // Faces open now at a pixel size (each style, outline and fallback is one);
  // all open faces with 0. A face serves every size, one at a time.
  static int openFaces(int size = 0);

  static std::vector<uint32_t> decodeUtf8(const std::string& s);
  static std::string encodeUtf8(const std::vector<uint32_t>& cps);

 private:
  struct Run {
    TTF_Font* font;
    TTF_Font* outlined;
    std::string text;
  };
  static bool init();
  static TTF_Font* open(const std::string& pattern, int size, int style, int outline);
  static std::vector<std::vector<Run>> layoutRuns(const std::string& utf8, const Spec& spec, int outline);
};
