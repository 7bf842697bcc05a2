/*
 * Times the UI layer: laying out a tree, finding what lies under a point, working out one
 * rectangle, and measuring and rasterising text. The first three share one generated canvas,
 * rebuilt for each benchmark after clearing the engine. The text ones need no scene and call the
 * font code directly.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "platform/input/Input.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/Text.h"
#include "platform/ui/UI.h"
#include "platform/ui/UISystem.h"

namespace {

// A canvas of 100 panels with 9 images each (1,000 UI objects), laid out in a
// grid the way a shop or level list is.
SceneObject* buildUi() {
  Engine::instance().clear();
  Screen::setSize(540, 960);
  SceneObject* canvas = SceneObject::create("Canvas");
  canvas->transform().rect();
  canvas->addComponent<Canvas>();
  canvas->addComponent<CanvasScaler>();
  for (int p = 0; p < 100; ++p) {
    SceneObject* panel = SceneObject::create("panel_" + std::to_string(p), canvas);
    RectData& r = panel->transform().rect();
    // Equal anchors pin the panel to a point of the canvas: panel 57 gets 0.1 * 7 + 0.05 = 0.75
    // across and 0.1 * 5 + 0.05 = 0.55 up.
    r.anchorMin = r.anchorMax = {0.1f * static_cast<float>(p % 10) + 0.05f, 0.1f * static_cast<float>(p / 10) + 0.05f};
    r.sizeDelta = {100, 180};
    panel->addComponent<Image>();
    for (int i = 0; i < 9; ++i) {
      SceneObject* o = SceneObject::create("item_" + std::to_string(i), panel);
      RectData& c = o->transform().rect();
      // Each item stretches over the panel's width and one ninth of its height: item 4 spans 4/9
      // to 5/9, and the negative sizeDelta leaves a gap between neighbours.
      c.anchorMin = {0, static_cast<float>(i) / 9.0f};
      c.anchorMax = {1, static_cast<float>(i + 1) / 9.0f};
      c.sizeDelta = {-8, -4};
      // Items 0, 2, 4, 6 and 8 are raycast targets, so a ray query has to pass over the other
      // four.
      o->addComponent<Image>()->raycastTarget = i % 2 == 0;
    }
  }
  return canvas;
}

void BM_UiLayout1000(benchmark::State& state) {
  SceneObject* canvas = buildUi();
  // The first layout of the new tree is done untimed.
  RectLayout::syncTree(canvas);
  // The low bit of the counter switches the width between 540 and 600.
  int frame = 0;
  for (auto _ : state) {
    // A resize every other pass makes every rectangle move.
    Screen::setSize(540 + (frame++ & 1) * 60, 960);
    RectLayout::syncTree(canvas);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  Engine::instance().clear();
}
BENCHMARK(BM_UiLayout1000);

void BM_UiRaycast1000(benchmark::State& state) {
  buildUi();
  // No frame runs in this benchmark, so the rectangles are laid out here before they are queried.
  UISystem::layoutAll();
  int i = 0;
  for (auto _ : state) {
    // Multiplying by 37 and 53 scatters the points over the 540 x 960 screen: pass 20 gives 740 %
    // 540 = 200 and 1060 % 960 = 100.
    glm::vec2 p(static_cast<float>((i * 37) % 540), static_cast<float>((i * 53) % 960));
    ++i;
    benchmark::DoNotOptimize(UI::raycast(p));
  }
  Engine::instance().clear();
}
BENCHMARK(BM_UiRaycast1000);

void BM_UiScreenRect(benchmark::State& state) {
  SceneObject* canvas = buildUi();
  // Looked up once, so the loop times the rectangle of a nested item and not the path search.
  SceneObject* deep = canvas->findChild("panel_57/item_4");
  for (auto _ : state) benchmark::DoNotOptimize(RectLayout::screenRect(deep));
  Engine::instance().clear();
}
BENCHMARK(BM_UiScreenRect);

void BM_TextMeasure(benchmark::State& state) {
  Font::Spec spec;
  spec.size = 48;
  // An untimed call with the same spec keeps first-use font work out of the loop.
  Font::measure("warm-up", spec);
  for (auto _ : state) benchmark::DoNotOptimize(Font::measure("Level 12 关卡 Completed!", spec));
}
BENCHMARK(BM_TextMeasure);

// What a changing label (a coin counter ticking) costs each time it changes.
void BM_TextRasterise(benchmark::State& state) {
  Font::Spec spec;
  spec.size = 64;
  Font::Raster out;
  int n = 0;
  for (auto _ : state) {
    // The number runs from 1000 to 1999 and wraps, so the text differs from the previous pass
    // while staying four digits long. The raster is reused between passes.
    Font::rasterise(std::to_string(1000 + (n++ % 1000)), spec, 1, {1, 1, 1, 1}, {0.18f, 0.23f, 0.34f, 1}, 5, out);
    benchmark::DoNotOptimize(out.rgba.data());
  }
}
BENCHMARK(BM_TextRasterise);

}  // namespace
