#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "core/MainController.h"
#include "platform/base/Ref.h"

class DrawableImage;
class ObjectTemplate;
class TabController;
class TableView;
class Text;
class TouchDot;
class XLinePath;

// The "toolkit" scene: every widget of the UI toolkit at work. Dialog
// buttons with the answer shown, a tab bar over four views: the joystick
// rolling a ball (with the touch hints), a drawable image with pens and
// colours, a table view of rows of mixed heights, and Bezier curves of
// several degrees with a bead on each, plus a polyline loop.
class ToolkitMain : public MainController {
 public:
  Ref<Text> resultLabel;
  Ref<TabController> tabs;
  Ref<TouchDot> stick;
  Ref<SceneObject> ball;
  float ballSpeed = 5;       // UI units per second per unit of stick
  float stickReach = 160;    // longest stick vector that counts
  Ref<DrawableImage> drawable;
  Ref<TableView> table;
  std::shared_ptr<ObjectTemplate> rowTemplate;
  int rowCount = 40;
  // Each curve object's children named "p…" are its control points
  // (positions relative to it); a child "bead" rides the curve.
  std::vector<Ref<SceneObject>> curves;
  std::shared_ptr<ObjectTemplate> dotTemplate;
  int curveSamples = 32;
  Ref<XLinePath> loop;
  std::vector<glm::vec3> loopPoints;
  Ref<SceneObject> loopBead;
  std::vector<Ref<SceneObject>> hints;

  std::string _lastTyped;
  std::string _result;
  float _time = 0;

  void onBtnClicked(SceneObject* btn);
  // The control points of a curve object.
  static std::vector<glm::vec3> controlPoints(SceneObject* curve);

  void awake() override;
  void start() override;
  void update() override;
  void report(Json& out) const override;

 private:
  void setResult(const std::string& s);
  void buildCurves();
  void fillTable();
  void moveBall(float dt);
};
