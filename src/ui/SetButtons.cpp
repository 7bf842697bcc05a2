#include "ui/SetButtons.h"

#include "core/Actions.h"
#include "core/GlobalData.h"
#include "core/Utils.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(SetButtons) {}

void SetButtons::awake() {
  // Buttons send "onBtnClicked" with themselves (Button::clickTarget).
  registerMessage("onBtnClicked", [this](const std::any& a) {
    if (auto* b = std::any_cast<SceneObject*>(&a)) onBtnClicked(*b);
  });
}

namespace {
void setChildActive(SceneObject* parent, const char* name, bool on) {
  if (!parent) return;
  if (SceneObject* c = parent->findChild(name)) c->setActive(on);
}
}  // namespace

void SetButtons::start() {
  showSetButtons(false, false);
  updateSetButtons();
  showPauseButton(false);
}

void SetButtons::showPauseButton(bool show) {
  SceneObject* set = gameObject()->findChild("btn_set");
  setChildActive(set, "pause", show);
  setChildActive(set, "set", !show);
  showSetButtons(false, false);
}

void SetButtons::onBtnClicked(SceneObject* btn) {
  if (!btn) return;
  const std::string name = btn->name;
  if (name == "btn_set") {
    showSetButtons(!_isSetButtonShown, true);
  } else if (name == "btn_restart" || name == "btn_no_ads") {
    showSetButtons(false, false);
  } else if (name == "btn_shake") {
    GlobalData::toggleSwitch(GlobalData::KEY_PHONE_VIBRATE);
    updateSetButtons();
  } else if (name == "btn_sound") {
    GlobalData::toggleSwitch(GlobalData::KEY_PLAY_SOUND);
    updateSetButtons();
  }
  if (_callback) _callback(name);
}

void SetButtons::updateSetButtons() {
  updateOptionButton("btn_shake", GlobalData::intByKey(GlobalData::KEY_PHONE_VIBRATE, 0) == 0);
  updateOptionButton("btn_sound", GlobalData::intByKey(GlobalData::KEY_PLAY_SOUND, 0) == 0);
}

void SetButtons::updateOptionButton(const std::string& btn, bool check) {
  SceneObject* b = gameObject()->findChild(btn);
  setChildActive(b, "yes", check);
  setChildActive(b, "no", !check);
}

void SetButtons::showSetButtons(bool show, bool animated) {
  _isSetButtonShown = show;
  const int gen = ++m_generation;
  Ref<SetButtons> self(this);
  popOutButtons(this, gameObject(), show, animated, [self, gen] { return self && self->m_generation == gen; });
}

void SetButtons::popOutButtons(Component* host, SceneObject* parent, bool show, bool animated,
                               std::function<bool()> current) {
  if (!parent) return;
  constexpr int count = static_cast<int>(std::size(POP_OUT_BUTTONS));
  for (int i = 0; i < count; ++i) {
    SceneObject* b = parent->findChild(POP_OUT_BUTTONS[i]);
    if (!b) continue;
    Actions* tween = b->getComponent<Actions>();
    if (!animated || !tween) {
      b->setActive(show);
      continue;
    }
    tween->duration = POP_TIME;
    // Shown in list order, hidden in reverse order.
    float wait = (show ? i : count - 1 - i) * STAGGER;
    Ref<SceneObject> rb(b);
    Ref<Actions> rt(tween);
    Utils::runDelay(host, [rb, rt, show, current] {
      SceneObject* o = rb.get();
      if (!o || !current()) return;
      o->setActive(true);
      if (Actions* a = rt.get())
        a->runAction(show, [rb, show, current](Actions*) {
          if (SceneObject* ob = rb.get(); ob && current()) ob->setActive(show);
        });
    }, wait, true);
  }
}
