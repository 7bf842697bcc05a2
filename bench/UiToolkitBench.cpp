#include <benchmark/benchmark.h>

#include <vector>

#include <glm/glm.hpp>

#include "paths/XBezier.h"
#include "paths/XLiner.h"
#include "platform/input/Input.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "ui/DrawableImage.h"

namespace {

// One frame of a finger dragging over a 900 x 820 drawable image (the
// toolkit's paper): the pen step reads and writes the whole pixel copy.
void BM_DrawableDragFrame(benchmark::State& state) {
  Engine::instance().clear();
  Input::reset();
  Screen::setSize(1080, 1920);
  SceneObject* canvas = SceneObject::create("Canvas");
  canvas->transform().rect();
  canvas->addComponent<Canvas>();
  canvas->addComponent<CanvasScaler>();
  SceneObject* paper = SceneObject::create("paper", canvas);
  paper->transform().rect().sizeDelta = {900, 820};
  paper->addComponent<Image>();
  paper->addComponent<DrawableImage>()->Pen_Width = static_cast<int>(state.range(0));
  Engine::instance().frame(1.0f / 60);
  Input::queueDown({300, 700});
  Engine::instance().frame(1.0f / 60);
  float x = 300;
  for (auto _ : state) {
    x = x > 700 ? 300 : x + 20;  // 20 pixels a frame, back and forth
    Input::queueMove({x, 700 + (x - 300) * 0.5f});
    Engine::instance().frame(1.0f / 60);
  }
  Engine::instance().clear();
  Input::reset();
  Screen::setSize(540, 960);
}
BENCHMARK(BM_DrawableDragFrame)->Arg(3)->Arg(18);

// Sampling a curve of degree n into 64 points.
void BM_BezierSamples(benchmark::State& state) {
  std::vector<glm::vec3> ctrl;
  for (int i = 0; i <= state.range(0); ++i)
    ctrl.push_back({static_cast<float>(i), static_cast<float>(i % 2) + 1, 0});
  std::vector<glm::vec3> out;
  for (auto _ : state) {
    out.clear();
    XBezier::createBezierPoints(ctrl, 63, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_BezierSamples)->Arg(3)->Arg(10);

// A point along a 200-corner route, as a runner asks each physics step.
void BM_XLinerLookup(benchmark::State& state) {
  XLiner l;
  for (int i = 0; i < 200; ++i) l.addPosition({static_cast<float>(i), static_cast<float>(i % 3), 0}, false);
  float t = 0;
  for (auto _ : state) {
    t = t >= 1 ? 0 : t + 0.001f;
    benchmark::DoNotOptimize(l.getPosition(t, {}));
  }
}
BENCHMARK(BM_XLinerLookup);

}  // namespace
