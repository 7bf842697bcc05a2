/*
 * Clears the previous run, instantiates a level's stages from templates and readies the stage the
 * figure is about to enter. initLevel starts a run: it pops leftover bullets, has createStages
 * rebuild the stage list unless told to keep it, and puts the figure at the first stage's
 * me_point. initStage works on the controller's current stage, so it needs that list filled; it
 * gathers the enemies, moves the figure and starts the action on arrival. The state is kept in the
 * controller's fields, which the delayed callbacks also read.
 */
#include "balloongun/BalloonGunLevelBuilder.h"

#include <string>
#include <vector>

#include "balloongun/BallBullet.h"
#include "balloongun/BalloonGun.h"
#include "balloongun/Bow.h"
#include "balloongun/CageSensor.h"
#include "balloongun/Killer.h"
#include "balloongun/Me.h"
#include "camera/FollowCamera.h"
#include "core/Actions.h"
#include "core/GlobalData.h"
#include "core/Utils.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "shared/Balloon.h"

// A MoveTo wins wherever it stands among the tweens. The result is null for a null object or one
// without tweens, and initStage then places the figure directly.
Actions* BalloonGunLevelBuilder::moveTween(SceneObject* o) {
  if (!o) return nullptr;
  Actions* first = nullptr;
  for (Actions* a : o->getComponents<Actions>()) {
    if (a->type == Actions::MoveTo) return a;
    if (!first) first = a;
  }
  return first;
}

void BalloonGunLevelBuilder::setCameraSmooth(FollowCamera* cam, float rate) {
  if (!cam) return;
  cam->cameraSmooth = rate;
  cam->targetSmooth = rate;
}

void BalloonGunLevelBuilder::initLevel() {
  BalloonGun& g = m_gun;
  // Outdates the delayed camera change of initStage, which compares this counter with its value at
  // arrival and does nothing once another run has begun.
  ++g.m_runGeneration;
  g.cancelLevelCalls();
  explodeAllBalloons(true);
  g._coinsCount = 0;
  g._gameResult = BalloonGun::RESULT_NONE;
  g._levelIndex = GlobalData::intByKey(GlobalData::KEY_CURRENT_LEVEL, 0);
  // A skip count of 1 keeps the existing stages for this call and drops to 0, so the next call
  // builds again. It goes on falling below zero, which still means build.
  if (g._skipCreateStageCount <= 0) createStages();
  --g._skipCreateStageCount;
  FollowCamera* cam = g.followCamera.get();
  setCameraSmooth(cam, CAMERA_SNAP);
  Me* m = g.me.get();
  SceneObject* first = g._stages.empty() ? nullptr : g._stages.front().get();
  SceneObject* point = first ? first->findChild("me_point") : nullptr;
  if (m && point) m->transform().setPosition(point->transform().position());
  if (cam) cam->cancelFixedCameraPosition();  // held outside the cage through the fade
  if (cam && cam->cameraTarget) cam->resetCameraPositionByTarget();
  // Undoes the arrow mode that initStage sets on the last stage.
  if (Bow* bow = m ? m->bow.get() : nullptr) bow->setArrowMode(0);
  // Every try can be lost: the figure forgets the callback once it has fired.
  g.armFailure();
}

void BalloonGunLevelBuilder::createStages() {
  BalloonGun& g = m_gun;
  // Seeding by level makes the random draws that follow repeat for the same level index.
  Random::initState(g._levelIndex);
  for (const Ref<SceneObject>& r : g._stages)
    if (SceneObject* s = r.get()) {
      // Detached first, so the old stage no longer hangs under its parent when the new ones are
      // added there.
      s->setParent(nullptr, true);
      SceneObject::destroy(s);
    }
  g._stages.clear();
  SceneObject* parent = g._world ? g._world->findChild("stages") : nullptr;
  if (g._world && !parent) Log::error("BalloonGun: \"world\" has no child \"stages\"");
  // At 1 or more, the names from the previous build are used again and only the objects are made
  // anew.
  if (g._skipRandomStageCount < 1) {
    g.stage_names.clear();
    // Adding STAGE_LOOP before the second modulo keeps a negative level index inside the table: -1
    // gives row STAGE_LOOP - 1.
    const int32_t row = ((g._levelIndex % BalloonGun::STAGE_LOOP) + BalloonGun::STAGE_LOOP) % BalloonGun::STAGE_LOOP;
    const int32_t* pair = BalloonGun::STAGE_PAIRS[row];
    g.stage_names.push_back("stage_" + std::to_string(pair[0]));
    g.stage_names.push_back("stage_" + std::to_string(pair[1]));
    // Later times round the table: the harder stages of the levels that
    // follow, before the boss.
    for (int32_t k = 1; k <= BalloonGun::extraStages(g._levelIndex); ++k)
      g.stage_names.push_back("stage_" + std::to_string(BalloonGun::STAGE_PAIRS[(row + k) % BalloonGun::STAGE_LOOP][1]));
    g.stage_names.push_back("stage_boss_" +
                            std::to_string(GlobalData::getIslandIdByLevel(BalloonGun::ISLAND_COUNT, g._levelIndex)));
    g.stage_names.push_back("stage_bonus");
  }
  --g._skipRandomStageCount;
  for (size_t i = 0; i < g.stage_names.size(); ++i) {
    const std::string& name = g.stage_names[i];
    SceneObject* s = SceneObject::instantiate(BalloonGun::STAGE_PATH + name, parent);
    if (!s) continue;  // the loader has named the missing template
    float fi = static_cast<float>(i);
    // The bonus stage lies level with the one before it instead of a step higher. With four names
    // the heights are 3, 6, 9 and 9, at z 0, 10, 20 and 30. The index counts names, so a stage
    // that failed to load leaves a gap.
    float h = name == "stage_bonus" ? 3 + 3 * (fi - 1) : 3 + 3 * fi;
    s->transform().setLocalPosition(glm::vec3(0, h, 10 * fi));
    g._stages.emplace_back(s);
    replaceEnemy(s);
  }
  g._currStageIndex = 0;
  // These refs follow the last stage in the list; a missing stage or child sets them to null
  // rather than leaving them on a stage destroyed above.
  SceneObject* last = g._stages.empty() ? nullptr : g._stages.back().get();
  auto child = [last](const char* path) { return last ? last->findChild(path) : nullptr; };
  SceneObject* c = child("cage");
  g.cage = Ref<CageSensor>(c ? c->getComponent<CageSensor>() : nullptr);
  SceneObject* t = child("ui/title");
  g.label = Ref<Text>(t ? t->getComponent<Text>() : nullptr);
  SceneObject* p = child("ui/progress");
  g._progress = Ref<Image>(p ? p->getComponent<Image>() : nullptr);
  g._endPoint = Ref<SceneObject>(child("end_point"));
  g._endMePoint = Ref<SceneObject>(child("me_point_end"));
}

void BalloonGunLevelBuilder::replaceEnemy(SceneObject* stage) {
  if (!stage) return;
  // Gathered before any replacement, because the new enemies join the same child list that is
  // being walked. The match is by prefix, so "enemy_10" counts as well.
  std::vector<Ref<SceneObject>> placeholders;
  for (SceneObject* c : stage->children())
    if (c->name.rfind("enemy_1", 0) == 0) placeholders.emplace_back(c);
  for (const Ref<SceneObject>& r : placeholders) {
    SceneObject* ph = r.get();
    if (!ph) continue;
    Transform& t = ph->transform();
    SceneObject* e = SceneObject::instantiate(BalloonGun::ENEMY_TEMPLATE, t.position(), t.rotation(), ph->parent());
    if (e) e->setActive(ph->activeSelf());
    // The placeholder goes even when the template could not be instantiated.
    SceneObject::destroyImmediate(ph);
  }
}

void BalloonGunLevelBuilder::initStage() {
  BalloonGun& g = m_gun;
  SceneObject* stage = g.currentStage();
  if (!stage) return;
  bool last = g.isLastStage();
  std::vector<Ref<Killer>> list;
  // The last stage searches the whole world, so enemies outside the stage itself are listed too,
  // and they keep the moveTarget they had.
  SceneObject* root = last ? g._world.get() : stage;
  SceneObject* point = stage->findChild("me_point");
  if (root)
    for (Killer* k : root->getComponentsInChildren<Killer>(false)) {
      if (!k->enabled()) continue;
      if (!last) k->moveTarget = Ref<SceneObject>(point);
      list.emplace_back(k);
    }
  g._killers = std::move(list);
  setCameraSmooth(g.followCamera.get(), CAMERA_SNAP);
  Me* m = g.me.get();
  Actions* mv = m ? moveTween(m->gameObject()) : nullptr;
  BalloonGun* gun = &g;
  auto arrived = [gun, last] {
    // Read on arrival, not when the delay ends, so that a run started in between is noticed.
    const int run = gun->m_runGeneration;
    gun->runLevelDelay(
        [gun, run] {
          if (run == gun->m_runGeneration) setCameraSmooth(gun->followCamera.get(), CAMERA_FOLLOW);
        },
        FOLLOW_AFTER);
    for (Killer* k : gun->killers()) k->setMode(Killer::MODE_WALK);
    if (last) {
      Me* fig = gun->me.get();
      if (Bow* bow = fig ? fig->bow.get() : nullptr) bow->setArrowMode(1);
      if (SceneObject* s = gun->currentStage())
        if (SceneObject* gc = s->findChild("global_collider"))
          if (Actions* a = gc->getComponent<Actions>()) a->runAction(false, nullptr);
    }
  };
  // Without a tween or a me_point nothing would report an arrival, so the figure is placed at once
  // if possible and the stage starts regardless.
  if (mv && point) {
    mv->moveFromPosition = m->transform().position();
    mv->moveToPosition = point->transform().position();
    mv->runAction(false, [arrived](Actions*) { arrived(); });
  } else {
    if (m && point) m->transform().setPosition(point->transform().position());
    arrived();
  }
}

void BalloonGunLevelBuilder::explodeAllBalloons(bool immediate) {
  Me* m = m_gun.me.get();
  float meZ = m ? m->transform().position().z : 0.0f;
  // Held as refs and collected first, since exploding and destroying bullets could change the
  // objects being walked or remove a bullet later in the list.
  std::vector<Ref<BallBullet>> all;
  for (SceneObject* r : Engine::instance().roots())
    for (BallBullet* b : r->getComponentsInChildren<BallBullet>(false)) all.emplace_back(b);
  for (const Ref<BallBullet>& rb : all) {
    BallBullet* b = rb.get();
    if (!b) continue;
    // Bullets ahead of the figure pop one by one within a second; those level with it or behind go
    // at once. Without a figure the dividing line is z = 0.
    if (!immediate && b->transform().position().z > meZ) {
      m_gun.runLevelDelay(
          [rb] {
            // The bullet may have been destroyed during the delay, which the ref shows as null.
            BallBullet* x = rb.get();
            if (!x) return;
            if (Balloon* balloon = x->getBalloon()) balloon->explode(true);
            SceneObject::destroy(x->gameObject());
          },
          Random::range(0.0f, 1.0f));
    } else {
      if (Balloon* balloon = b->getBalloon()) balloon->explode(false);
      SceneObject::destroy(b->gameObject());
    }
  }
}
