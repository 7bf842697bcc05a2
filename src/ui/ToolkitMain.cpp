/*
 * Runs a demo screen for the shared widgets. start() selects a tab, draws the curves as dots and
 * fills the list; after that update() moves the ball and the beads every frame. onBtnClicked()
 * picks the demo by the button's name, and outcomes go through setResult(), which keeps the text
 * both for the label and for report(). The scene references may be left unset: the demo that needs
 * a missing one is skipped.
 */
#include "ui/ToolkitMain.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "core/Lang.h"
#include "core/Utils.h"
#include "paths/XBezier.h"
#include "paths/XLinePath.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Engine.h"
#include "platform/scene/ObjectTemplate.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/Text.h"
#include "ui/CustomDialog.h"
#include "ui/DrawableImage.h"
#include "ui/TabController.h"
#include "ui/TableView.h"
#include "ui/TouchDot.h"

REGISTER_COMPONENT(ToolkitMain) {
  t.base<MainController>();
  t.field("resultLabel", &ToolkitMain::resultLabel);
  t.field("tabs", &ToolkitMain::tabs);
  t.field("stick", &ToolkitMain::stick);
  t.field("ball", &ToolkitMain::ball);
  t.field("ballSpeed", &ToolkitMain::ballSpeed);
  t.field("stickReach", &ToolkitMain::stickReach);
  t.field("drawable", &ToolkitMain::drawable);
  t.field("table", &ToolkitMain::table);
  t.field("rowTemplate", &ToolkitMain::rowTemplate);
  t.field("rowCount", &ToolkitMain::rowCount, 0, 10000);
  t.field("curves", &ToolkitMain::curves);
  t.field("dotTemplate", &ToolkitMain::dotTemplate);
  t.field("curveSamples", &ToolkitMain::curveSamples, 0, 256);
  t.field("loop", &ToolkitMain::loop);
  t.field("loopPoints", &ToolkitMain::loopPoints);
  t.field("loopBead", &ToolkitMain::loopBead);
  t.field("hints", &ToolkitMain::hints);
}

namespace {
void setText(SceneObject* o, const char* child, const std::string& s) {
  SceneObject* c = o ? o->findChild(child) : nullptr;
  if (Text* t = c ? c->getComponent<Text>() : nullptr) t->text = s;
}
// A row of the demo list: every fifth one is a taller section heading.
bool isSection(int idx) { return idx % 5 == 0; }
}  // namespace

void ToolkitMain::awake() {
  Button::routeClicks(*this, [this](SceneObject* b) { onBtnClicked(b); });
}

void ToolkitMain::start() {
  if (TabController* t = tabs.get()) {
    if (Button* first = t->getButton(0)) first->click();
  }
  buildCurves();
  fillTable();
  setResult(Lang::text("toolkit.tap_a_button"));
}

void ToolkitMain::setResult(const std::string& s) {
  _result = s;
  if (Text* t = resultLabel.get()) t->text = s;
}

// Gathers the children whose names start with "p", in child order and in the curve's local space.
// The order of the children is therefore the order of the curve's points. The dots that
// buildCurves() adds become children too, so the dot template's name must not start with "p", or
// the dots would count as control points.
std::vector<glm::vec3> ToolkitMain::controlPoints(SceneObject* curve) {
  std::vector<glm::vec3> pts;
  if (!curve) return pts;
  for (SceneObject* c : curve->children())
    if (c->name.rfind("p", 0) == 0) pts.push_back(c->transform().localPosition());
  return pts;
}

void ToolkitMain::buildCurves() {
  if (!dotTemplate) return;
  for (const Ref<SceneObject>& r : curves) {
    SceneObject* curve = r.get();
    if (!curve) continue;
    std::vector<glm::vec3> samples;
    XBezier::createBezierPoints(controlPoints(curve), curveSamples, samples);
    // The samples are in the curve's local space, like the control points, so the dots become its
    // children and take them as local positions.
    for (const glm::vec3& p : samples)
      if (SceneObject* dot = dotTemplate->instantiate(curve)) {
        dot->transform().setLocalPosition(p);
        dot->setSiblingIndex(0);  // under the control points and the bead
      }
  }
  // The loop's markers are its children, so its dots go beside it.
  XLinePath* l = loop.get();
  SceneObject* frame = l ? l->gameObject()->parent() : nullptr;
  if (l && frame) {
    l->createAllChildrenByPoints(loopPoints, l->gameObject()->layer);
    // With curveSamples at 24 this makes 96 dots at fractions 0 to 95/96; 1 is left out, as on a
    // loop it is the start again. With 0 samples the body never runs, so nothing is divided by
    // zero. The cast matters as well: a whole-number i / n would be 0 for every dot.
    const int n = 4 * curveSamples;
    for (int i = 0; i < n; ++i)
      if (SceneObject* dot = dotTemplate->instantiate(frame)) {
        dot->transform().setLocalPosition(l->calculatePosition(static_cast<float>(i) / n, {}));
        dot->setSiblingIndex(1);  // over the frame's background, under the bead
      }
  }
}

void ToolkitMain::fillTable() {
  TableView* tv = table.get();
  if (!tv || !rowTemplate) return;
  Ref<ToolkitMain> self(this);
  tv->setCallback([self](TableView*) { return self ? self->rowCount : 0; },
                  [](TableView*, int idx) { return isSection(idx) ? 150 : 100; },
                  [self](TableView*, int idx) -> SceneObject* {
                    ToolkitMain* m = self.get();
                    SceneObject* row = m ? m->rowTemplate->instantiate(nullptr) : nullptr;
                    if (!row) return nullptr;
                    // The same two heights as in the height callback above; change both together,
                    // or the rows no longer fit the places the table gives them.
                    const int h = isSection(idx) ? 150 : 100;
                    row->transform().rect().sizeDelta.y = static_cast<float>(h);
                    // Sections have their own count, while rows are numbered by their place in the
                    // whole list: index 5 is section 2, index 6 is row 7, and no row 6 appears.
                    setText(row, "label", isSection(idx) ? Lang::text("toolkit.section", {{"n", int64_t{idx / 5 + 1}}})
                                                         : Lang::text("toolkit.row", {{"n", int64_t{idx + 1}}}));
                    setText(row, "value", Lang::text("toolkit.row_height", {{"n", int64_t{h}}}));
                    if (SceneObject* bg = row->findChild("bg"))
                      if (Image* i = bg->getComponent<Image>())
                        i->color = isSection(idx) ? Color(0.36f, 0.38f, 0.81f, 1) : idx % 2 ? Color(1, 1, 1, 1)
                                                                                             : Color(0.93f, 0.95f, 1, 1);
                    if (isSection(idx))
                      if (SceneObject* l = row->findChild("label"))
                        if (Text* t = l->getComponent<Text>()) t->color = Color(1, 1, 1, 1);
                    return row;
                  },
                  nullptr);
  tv->updateItems();
}

// Moves the ball by the stick's direction while the button is held and the stick's dot is showing.
void ToolkitMain::moveBall(float dt) {
  TouchDot* s = stick.get();
  SceneObject* b = ball.get();
  if (!s || !b || !Input::getMouseButton(0) || !s->dot || !s->dot->activeSelf()) return;
  glm::vec3 d = s->getDirection();
  const float len = glm::length(d);
  // Shortens a long pull to `stickReach` and keeps its direction: with a reach of 100, a pull of
  // 250 is scaled by 0.4. Shorter pulls stay as they are and move the ball more slowly, so the top
  // speed is stickReach * ballSpeed per second.
  if (len > stickReach) d *= stickReach / len;
  glm::vec3 p = b->transform().localPosition() + d * ballSpeed * dt;
  // Inside the pad, the ball's radius from its edges.
  const Rect pad = RectLayout::localRect(s->gameObject());
  // Half the width serves for both axes, so the ball is taken as round. The limits come from the
  // stick object's local space and are compared with the ball's local position, which fits only if
  // both spaces coincide. The pad must also be at least as large as the ball, because std::clamp
  // needs its lower bound not to exceed the upper one.
  const float r = RectLayout::size(b).x * 0.5f;
  p.x = std::clamp(p.x, pad.xMin() + r, pad.xMax() - r);
  p.y = std::clamp(p.y, pad.yMin() + r, pad.yMax() - r);
  b->transform().setLocalPosition(p);
}

void ToolkitMain::update() {
  const float dt = Time::deltaTime();
  // Keeps growing; the remainder below wraps it. At 6 s, 6 / 2.5 is 2.4, so the beads are at 0.4
  // of their way.
  _time += dt;
  moveBall(dt);
  // Beads: once around every 2.5 s.
  const float t = std::fmod(_time / 2.5f, 1.0f);
  // Control points are read anew each frame, so moving one bends the bead's path at once, while
  // the dots stay where buildCurves() put them.
  for (const Ref<SceneObject>& r : curves)
    if (SceneObject* curve = r.get())
      if (SceneObject* bead = curve->findChild("bead"))
        bead->transform().setLocalPosition(XBezier::multiPointBezier(controlPoints(curve), t));
  // The loop's bead has its own reference, since the loop's children are its markers.
  if (XLinePath* l = loop.get())
    if (SceneObject* bead = loopBead.get()) bead->transform().setLocalPosition(l->calculatePosition(t, {}));
}

void ToolkitMain::onBtnClicked(SceneObject* btn) {
  if (!btn) return;
  const std::string& n = btn->name;
  // Dialog callbacks can run after this component is gone; they then skip the result but still
  // close the dialog.
  Ref<ToolkitMain> self(this);
  if (n == "btn_back") {
    Engine::instance().requestScene("menu");
  } else if (n == "btn_message") {
    CustomDialog::showCommDialog(Lang::text("toolkit.hello"), Lang::text("toolkit.hello_message"), Lang::text("common.ok"),
                                 Lang::text("common.cancel"),
                                 [self](SceneObject* d, const std::string& b) {
                                   if (ToolkitMain* m = self.get()) m->setResult(Lang::text("toolkit.pressed", {{"button", b}}));
                                   CustomDialog::closeDialog(d);
                                 });
  } else if (n == "btn_input") {
    SceneObject* d = CustomDialog::showInputDialog(
        _lastTyped, Lang::text("toolkit.say"), Lang::text("toolkit.input_message"), Lang::text("common.ok"),
        Lang::text("common.cancel"), [self](SceneObject* dlg, const std::string& b) {
          ToolkitMain* m = self.get();
          if (m && b == "btn_ok") {
            // Read before the dialog is closed below. Only "btn_ok" replaces _lastTyped, so after
            // a cancel the next dialog is given the earlier text again.
            m->_lastTyped = CustomDialog::inputText(dlg);
            m->setResult(Lang::text("toolkit.typed", {{"text", m->_lastTyped}}));
          } else if (m) {
            m->setResult(Lang::text("toolkit.pressed", {{"button", b}}));
          }
          CustomDialog::closeDialog(dlg);
        });
    // Activates the field right away, so typing can start without a tap on it; `d` may be null.
    if (SceneObject* e = d ? d->findChild("edit") : nullptr)
      if (auto* f = e->getComponent<InputField>()) f->activate();
  } else if (n.rfind("color_", 0) == 0) {
    // The pen takes the colour of the button's own Image, so another swatch needs only a name
    // starting with "color_" and no code.
    Image* swatch = btn->getComponent<Image>();
    if (DrawableImage* di = drawable.get(); di && swatch) di->Pen_Colour = swatch->color;
  } else if (n == "pen_small" || n == "pen_medium" || n == "pen_large") {
    if (DrawableImage* di = drawable.get()) di->Pen_Width = n == "pen_small" ? 3 : n == "pen_medium" ? 8 : 18;
  } else if (n == "btn_clear") {
    if (DrawableImage* di = drawable.get()) di->ResetCanvas();
  } else if (n == "btn_hints") {
    for (const Ref<SceneObject>& h : hints)
      if (SceneObject* o = h.get()) o->setActive(true);
  }
}

// Entries whose object is not set are left out, so a reader must allow for missing keys. "tab" is
// 0 before the first click too, as that is the starting value of _currentSelected.
void ToolkitMain::report(Json& out) const {
  out["result"] = _result;
  if (TabController* t = tabs.get()) out["tab"] = t->_currentSelected;
  if (DrawableImage* d = drawable.get()) out["drawn_points"] = static_cast<int>(d->_points.size());
  if (SceneObject* b = ball.get()) {
    glm::vec3 p = b->transform().localPosition();
    out["ball"] = {p.x, p.y};
  }
}
