#include "core/AutoCreateInstance.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

REGISTER_COMPONENT(AutoCreateInstance) { t.field("objectTemplate", &AutoCreateInstance::objectTemplate); }

namespace {

// The templates being expanded, outermost first, and whether this expansion
// has already said why it stopped (one line per outermost call).
std::vector<const ObjectTemplate*> g_chain;
bool g_stopReported = false;

std::string templateName(const ObjectTemplate* t) {
  return t->resourcePath.empty() ? t->file : t->resourcePath;
}

}  // namespace

void AutoCreateInstance::expandAll(SceneObject* root) {
  if (!root) return;
  // Weak references: expanding one creator may destroy others (those inside
  // its object), and a raw pointer to them would then point at freed memory.
  std::vector<Ref<AutoCreateInstance>> all;
  std::vector<std::string> names;
  for (AutoCreateInstance* a : root->getComponentsInChildren<AutoCreateInstance>(false)) {
    all.emplace_back(a);
    names.push_back(a->gameObject()->name);
  }
  for (size_t i = 0; i < all.size(); ++i) {
    if (AutoCreateInstance* a = all[i].get()) {
      a->createObjectAndDeleteSelf();
    } else {
      Log::error("AutoCreateInstance on \"" + names[i] + "\" sat inside another creator's object and went with it");
    }
  }
}

SceneObject* AutoCreateInstance::createObjectAndDeleteSelf() {
  if (!objectTemplate) return nullptr;
  const ObjectTemplate* tpl = objectTemplate.get();
  const bool cycle = std::find(g_chain.begin(), g_chain.end(), tpl) != g_chain.end();
  if (cycle || static_cast<int>(g_chain.size()) >= MAX_DEPTH) {
    if (!g_stopReported) {
      g_stopReported = true;
      Log::error("AutoCreateInstance on \"" + gameObject()->name + "\": template \"" + templateName(tpl) + "\" " +
                 (cycle ? "holds a creator of itself" : "nests creators deeper than " + std::to_string(MAX_DEPTH)) +
                 "; not expanded further");
    }
    return nullptr;
  }

  SceneObject* self = gameObject();
  Transform& tr = self->transform();
  SceneObject* made = tpl->instantiate(tr.position(), tr.rotation(), self->parent());
  if (!made) return nullptr;
  made->transform().setLocalScale(tr.localScale());
  Ref<SceneObject> keep(made);

  if (g_chain.empty()) g_stopReported = false;
  g_chain.push_back(tpl);
  expandAll(made);
  g_chain.pop_back();

  SceneObject::destroyImmediate(self);
  return keep.get();
}
