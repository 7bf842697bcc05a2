/*
 * Handles a settings panel by button name: onBtnClicked() folds the pop-out buttons or flips a
 * stored switch, then passes the name to the owner's callback. The static helpers work on whatever
 * panel they are given, and the instance methods call them with their own object. showSetButtons()
 * is the one place that changes the open state, and it supplies the test by which delayed steps
 * notice that they are outdated.
 */
#include "ui/SetButtons.h"

#include "core/Actions.h"
#include "core/GlobalData.h"
#include "core/Utils.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"

REGISTER_COMPONENT(SetButtons) { t.field("popOutNames", &SetButtons::popOutNames); }

void SetButtons::awake() {
  // Buttons send "onBtnClicked" with themselves (Button::clickTarget).
  Button::routeClicks(*this, [this](SceneObject* b) { onBtnClicked(b); });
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
  } else {
    toggleOptionButton(gameObject(), name);
  }
  // Called last, so the owner already sees the new _isSetButtonShown and the new switch value;
  // TemplateFlowButtons relies on this to decide on pausing.
  if (_callback) _callback(name);
}

namespace {
struct OptionSwitch {
  const char* button;
  const char* key;
};
constexpr OptionSwitch kOptions[] = {{"btn_shake", GlobalData::KEY_PHONE_VIBRATE},
                                     {"btn_sound", GlobalData::KEY_PLAY_SOUND}};

void showOption(SceneObject* panel, const OptionSwitch& o) {
  if (!panel) return;
  SceneObject* b = panel->findChild(o.button);
  const bool on = GlobalData::intByKey(o.key, 0) == 0;  // 0 (or never set) = on
  setChildActive(b, "yes", on);
  setChildActive(b, "no", !on);
}
}  // namespace

bool SetButtons::toggleOptionButton(SceneObject* panel, const std::string& name) {
  for (const OptionSwitch& o : kOptions) {
    if (name != o.button) continue;
    // Toggled before showOption(), which reads the stored value back to choose the icon.
    GlobalData::toggleSwitch(o.key);
    showOption(panel, o);
    return true;
  }
  return false;
}

void SetButtons::showOptionButtons(SceneObject* panel) {
  for (const OptionSwitch& o : kOptions) showOption(panel, o);
}

void SetButtons::updateSetButtons() { showOptionButtons(gameObject()); }

void SetButtons::updateOptionButton(const std::string& btn, bool check) {
  SceneObject* b = gameObject()->findChild(btn);
  setChildActive(b, "yes", check);
  setChildActive(b, "no", !check);
}

void SetButtons::showSetButtons(bool show, bool animated) {
  // Changes at once, not when the tweens end, so a second click on the gear during the animation
  // reverses it.
  _isSetButtonShown = show;
  const int gen = ++m_generation;
  Ref<SetButtons> self(this);
  popOutButtons(this, gameObject(), popOutNames, show, animated,
                [self, gen] { return self && self->m_generation == gen; });
}

void SetButtons::popOutButtons(Component* host, SceneObject* parent, bool show, bool animated,
                               std::function<bool()> current) {
  popOutButtons(host, parent, {std::begin(POP_OUT_BUTTONS), std::end(POP_OUT_BUTTONS)}, show, animated,
                std::move(current));
}

void SetButtons::popOutButtons(Component* host, SceneObject* parent, const std::vector<std::string>& names,
                               bool show, bool animated, std::function<bool()> current) {
  if (!parent) return;
  const int count = static_cast<int>(names.size());
  for (int i = 0; i < count; ++i) {
    SceneObject* b = parent->findChild(names[static_cast<size_t>(i)]);
    if (!b) continue;
    Actions* tween = b->getComponent<Actions>();
    // Without animation, or for a button that has no Actions, the state is set directly and
    // `current` is not asked.
    if (!animated || !tween) {
      b->setActive(show);
      continue;
    }
    tween->duration = POP_TIME;
    // Shown in list order, hidden in reverse order.
    float wait = (show ? i : count - 1 - i) * STAGGER;
    // The step runs later, when the button may be destroyed, hence the Refs.
    Ref<SceneObject> rb(b);
    Ref<Actions> rt(tween);
    Utils::runDelay(host, [rb, rt, show, current] {
      SceneObject* o = rb.get();
      if (!o || !current()) return;
      // Switched on for hiding too, so that the tween plays on an active object; the completion
      // callback then sets the final state.
      o->setActive(true);
      if (Actions* a = rt.get())
        a->runAction(show, [rb, show, current](Actions*) {
          if (SceneObject* ob = rb.get(); ob && current()) ob->setActive(show);
        });
    }, wait, true);
  }
}
