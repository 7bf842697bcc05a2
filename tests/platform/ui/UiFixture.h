#pragma once
#include <string>

#include <glm/glm.hpp>

#include "SceneFixture.h"
#include "TapKit.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectLayout.h"

// A portrait screen at the 1080 x 1920 reference (one pixel per UI unit) and
// helpers that build UI trees the way scene files do.
class UiFixture : public SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    Screen::setSize(1080, 1920);
  }
  void TearDown() override {
    SceneFixture::TearDown();
    Screen::setSize(540, 960);
  }

  static SceneObject* makeCanvas(int mode = Canvas::ScreenSpaceOverlay, const std::string& name = "Canvas") {
    SceneObject* o = SceneObject::create(name);
    o->transform().rect();
    o->addComponent<Canvas>()->renderMode = mode;
    o->addComponent<CanvasScaler>();
    return o;
  }

  static SceneObject* makeRect(const std::string& name, SceneObject* parent, glm::vec2 anchorMin, glm::vec2 anchorMax,
                               glm::vec2 pivot, glm::vec2 size, glm::vec2 pos) {
    SceneObject* o = SceneObject::create(name, parent);
    RectData& r = o->transform().rect();
    r.anchorMin = anchorMin;
    r.anchorMax = anchorMax;
    r.pivot = pivot;
    r.sizeDelta = size;
    r.anchoredPosition = pos;
    return o;
  }

  // A centred image of `size` at `pos` from the parent's centre.
  static Image* makeImage(const std::string& name, SceneObject* parent, glm::vec2 pos, glm::vec2 size) {
    SceneObject* o = makeRect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, size, pos);
    return o->addComponent<Image>();
  }

  // Screen point of a UI-space offset from the centre (at one pixel per unit).
  static glm::vec2 centre(glm::vec2 offset = {0, 0}) { return glm::vec2(540, 960) + offset; }

};
