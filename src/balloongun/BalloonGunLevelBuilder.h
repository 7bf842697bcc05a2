#pragma once
#include <cstdint>

class Actions;
class BalloonGun;
class FollowCamera;
class SceneObject;

// Builds and sets up the Balloon Gun's levels for its controller: the four
// stages of a level from their templates, fresh enemies in place of the
// placeholders, each stage's set-up as the figure arrives, and clearing the
// balloons of the level before. Works on the controller's own fields; the
// controller's initLevel / createStages / replaceEnemy / initStage /
// explodeAllBalloons call it.
class BalloonGunLevelBuilder {
 public:
  static constexpr float CAMERA_SNAP = 1000.0f;   // smoothing rate (1/s) that makes the camera jump
  static constexpr float CAMERA_FOLLOW = 3.0f;    // and the one it follows with during play
  static constexpr float FOLLOW_AFTER = 1.0f;     // seconds after the figure arrives

  explicit BalloonGunLevelBuilder(BalloonGun& gun) : m_gun(gun) {}

  void initLevel();
  void createStages();
  void replaceEnemy(SceneObject* stage);
  void initStage();
  void explodeAllBalloons(bool immediate);

  // The first MoveTo tween on an object (the figure's move), or its first tween.
  static Actions* moveTween(SceneObject* o);
  static void setCameraSmooth(FollowCamera* cam, float rate);

 private:
  BalloonGun& m_gun;
};
