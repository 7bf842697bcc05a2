/*
 * Builds trees of scene objects from parsed JSON and writes trees back as JSON for copying. A file
 * is built in two passes: buildNode makes the objects and components and queues the component
 * fields, then applyPending writes those fields once the tree is complete. A nested template goes
 * through both passes in its own BuildCtx before the outer file's overrides touch it. Trees stay
 * detached until they are finished, so a failed build is simply freed. The first error is kept in
 * the BuildCtx while null or false travels up, and the outermost caller logs it.
 */
#include "platform/scene/TemplateLoader.h"

#include <functional>

#include "platform/base/Log.h"
#include "platform/scene/ContentJson.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Layers.h"
#include "platform/scene/ObjectTemplate.h"
#include "platform/scene/SceneObject.h"

namespace {

// The outermost file has depth 0, so files down to depth 16 are built and one at 17 is refused.
// This is what ends a template that contains itself.
constexpr int kMaxNesting = 16;
// Objects one build may make: a fan-out of templates (each listing ten of the
// next) stays inside the nesting limit and still asks for 10^8 objects.
constexpr int kMaxObjectsPerBuild = 100000;
// Nested files add to the same count, since buildFile does not reset it.
int g_objectsBuilt = 0;  // in the build under way; reset where a build starts

// The field values of one component, held back until the tree is complete. The component pointer
// is not owned: it belongs to an object in the tree, so the queue must be applied while that tree
// exists.
struct PendingFields {
  Component* component;
  const ComponentType* type;
  Json values;
  // JSON pointer of the component's entry. Field names are appended to it for messages.
  std::string pointer;
};

// One file being built: errors and warnings name it.
struct BuildCtx {
  std::string resPath;
  std::string file;
  // Not owned. The template must outlive the context.
  const std::string* text = nullptr;
  std::vector<PendingFields> pending;
  // Empty means nothing has failed yet. Callers rely on this to tell a rejected value from an
  // unknown key.
  std::string error;
  int depth = 0;

  void fail(const std::string& pointer, const std::string& msg) {
    // The first message wins, because it comes from closest to the fault. Later calls on the way
    // out would only be vaguer.
    if (!error.empty()) return;
    error = where(pointer) + ": " + msg;
  }
  std::string where(const std::string& pointer) const {
    std::string s = "content error in \"" + resPath + "\" (" + file + ")";
    // lineOf gives 0 when it can't find the place, and the line is then left out. That is the case
    // for fields of a copied live object, whose text is empty.
    int line = text ? TemplateLoader::lineOf(*text, pointer) : 0;
    if (line > 0) s += ", line " + std::to_string(line);
    if (!pointer.empty()) s += ", field \"" + pointer.substr(1) + "\"";
    return s;
  }
};

// Escapes a key for use as one JSON pointer segment. Override keys are child paths, so "body/arm"
// must become "body~1arm" or it would read as two levels. lineOf escapes keys the same way, which
// is what makes the two pointers comparable.
std::string esc(const std::string& k) {
  std::string o;
  for (char c : k) {
    if (c == '~')
      o += "~0";
    else if (c == '/')
      o += "~1";
    else
      o += c;
  }
  return o;
}

std::unique_ptr<SceneObject> buildNode(const Json& j, const std::string& ptr, BuildCtx& ctx);

bool readVec3(const Json& j, glm::vec3& out, const std::string& ptr, BuildCtx& ctx) {
  std::string err;
  FieldReadContext rc;
  if (!FieldCodec<glm::vec3>::read(out, j, rc, err)) {
    ctx.fail(ptr, err);
    return false;
  }
  return true;
}

bool applyRect(SceneObject& o, const Json& j, const std::string& ptr, BuildCtx& ctx) {
  if (!j.is_object()) {
    ctx.fail(ptr, "expected an object");
    return false;
  }
  // Values are written straight into the object's rectangle, so a later bad key leaves it half
  // changed. That does no harm here because the failure discards the whole tree.
  RectData& r = o.transform().rect();
  FieldReadContext rc;
  for (auto& [k, v] : j.items()) {
    glm::vec2* dst = k == "anchorMin"          ? &r.anchorMin
                     : k == "anchorMax"        ? &r.anchorMax
                     : k == "pivot"            ? &r.pivot
                     : k == "sizeDelta"        ? &r.sizeDelta
                     : k == "size"             ? &r.sizeDelta
                     : k == "anchoredPosition" ? &r.anchoredPosition
                                               : nullptr;
    // Shorthand that sets both anchors to one point: "anchor": [0.5, 0.5] gives anchorMin and
    // anchorMax the same value.
    if (k == "anchor") {
      std::string err;
      glm::vec2 a;
      if (!FieldCodec<glm::vec2>::read(a, v, rc, err)) {
        ctx.fail(ptr + "/" + esc(k), err);
        return false;
      }
      r.anchorMin = r.anchorMax = a;
      continue;
    }
    if (!dst) {
      ctx.fail(ptr + "/" + esc(k), "unknown rectangle key \"" + k + "\"");
      return false;
    }
    std::string err;
    if (!FieldCodec<glm::vec2>::read(*dst, v, rc, err)) {
      ctx.fail(ptr + "/" + esc(k), err);
      return false;
    }
  }
  return true;
}

// Keys an object entry may set on its root (also allowed as overrides).
bool applyObjectKey(SceneObject& o, const std::string& k, const Json& v, const std::string& p,
                    BuildCtx& ctx) {
  if (k == "name") {
    // fail returns nothing, so the comma operator supplies the false. The same form is used
    // throughout the file.
    if (!v.is_string()) return ctx.fail(p, "expected a text"), false;
    o.name = v.get<std::string>();
  } else if (k == "tag") {
    if (!v.is_string()) return ctx.fail(p, "expected a text"), false;
    o.tag = v.get<std::string>();
    Layers::addTag(o.tag);
  } else if (k == "layer") {
    // Numbers are compared at 64 bits before they are narrowed: 4294967296 is refused instead of
    // being cut down to layer 0. A number written as 3.0 matches no branch, keeps -1 and is
    // refused too.
    int l = -1;
    if (v.is_string())
      l = Layers::nameToLayer(v.get<std::string>());
    else if (v.is_number_integer() && !v.is_number_unsigned())
      l = v.get<int64_t>() >= 0 && v.get<int64_t>() < Layers::kCount ? static_cast<int>(v.get<int64_t>()) : -1;
    else if (v.is_number_unsigned())
      l = v.get<uint64_t>() < static_cast<uint64_t>(Layers::kCount) ? static_cast<int>(v.get<uint64_t>()) : -1;
    if (l < 0 || l >= Layers::kCount) return ctx.fail(p, "unknown layer " + v.dump()), false;
    o.layer = l;
  } else if (k == "active") {
    if (!v.is_boolean()) return ctx.fail(p, "expected true or false"), false;
    o.setActive(v.get<bool>());
  } else if (k == "position") {
    glm::vec3 x;
    if (!readVec3(v, x, p, ctx)) return false;
    o.transform().setLocalPosition(x);
  } else if (k == "rotation") {
    glm::quat q;
    std::string err;
    FieldReadContext rc;
    if (!FieldCodec<glm::quat>::read(q, v, rc, err)) return ctx.fail(p, err), false;
    o.transform().setLocalRotation(q);
  } else if (k == "scale") {
    glm::vec3 x;
    // A single number scales evenly: 2 becomes (2, 2, 2).
    if (v.is_number()) {
      float s = 1;
      std::string err;
      if (!fieldcodec_detail::readNumber(s, v, err)) return ctx.fail(p, err), false;
      x = glm::vec3(s);
    } else if (!readVec3(v, x, p, ctx)) {
      return false;
    }
    o.transform().setLocalScale(x);
  } else if (k == "rect") {
    return applyRect(o, v, p, ctx);
  } else {
    // The key is unknown, and no error is set on purpose: callers see the empty ctx.error and word
    // the message for their own case. A bad value, by contrast, returns false with the error
    // already set.
    return false;
  }
  return true;
}

// Creates the components at once but only queues their fields, so a field can refer to an object
// or component that appears later in the file.
bool addComponents(SceneObject& o, const Json& list, const std::string& ptr, BuildCtx& ctx) {
  if (!list.is_array()) return ctx.fail(ptr, "expected a list of components"), false;
  for (size_t i = 0; i < list.size(); ++i) {
    const Json& cj = list[i];
    std::string cp = ptr + "/" + std::to_string(i);
    if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
      return ctx.fail(cp, "a component needs a \"type\""), false;
    std::string type = cj["type"].get<std::string>();
    const ComponentType* t = ComponentRegistry::find(type);
    if (!t) return ctx.fail(cp + "/type", "unknown component type \"" + type + "\""), false;
    if (!t->create) return ctx.fail(cp + "/type", "component type \"" + type + "\" cannot be created"), false;
    Component* c = o.addComponent(t->create());
    // Applied here rather than queued: applyPending skips "enabled" and "type", which are not
    // looked up as fields.
    if (cj.contains("enabled")) {
      if (!cj["enabled"].is_boolean()) return ctx.fail(cp + "/enabled", "expected true or false"), false;
      c->setEnabled(cj["enabled"].get<bool>());
    }
    ctx.pending.push_back({c, t, cj, cp});
  }
  return true;
}

bool addChildren(SceneObject& o, const Json& list, const std::string& ptr, BuildCtx& ctx) {
  if (!list.is_array()) return ctx.fail(ptr, "expected a list of objects"), false;
  for (size_t i = 0; i < list.size(); ++i) {
    auto child = buildNode(list[i], ptr + "/" + std::to_string(i), ctx);
    // The child's failure is already recorded in ctx. Returning lets the owners up the stack free
    // what was built.
    if (!child) return false;
    child->transform().markDirty();
    SceneObject* raw = child.get();
    (void)raw;
    o.adopt(std::move(child));
  }
  return true;
}

// Applies the field values of one file once its whole tree exists, so that
// child paths resolve.
bool applyPending(BuildCtx& ctx, const FieldReadContext& rc) {
  for (auto& pf : ctx.pending) {
    for (auto& [k, v] : pf.values.items()) {
      // Keys starting with an underscore are passed over, so they never count as unknown fields.
      // buildNode does the same for object keys.
      if (k == "type" || k == "enabled" || (!k.empty() && k[0] == '_')) continue;
      std::string fp = pf.pointer + "/" + esc(k);
      const FieldInfo* f = pf.type->field(k);
      if (!f) return ctx.fail(fp, "unknown field \"" + k + "\" of component " + pf.type->name), false;
      std::string err;
      // One rc serves every field of the file, so a warning left over from the field before would
      // be logged again under this one's name.
      rc.warning.clear();
      if (!f->read(pf.component, v, rc, err)) return ctx.fail(fp, err), false;
      if (!rc.warning.empty()) Log::warning(ctx.where(fp) + ": " + rc.warning);
    }
  }
  ctx.pending.clear();
  return true;
}

std::unique_ptr<SceneObject> buildFile(const ObjectTemplate& t, int depth, std::string& error);

// Changes objects inside a nested template that is already built, its own fields included.
// Overriding fields go into the outer file's queue, so they are written later and win, and they
// are read with the outer file's root as context.
bool applyOverrides(SceneObject& root, const Json& ov, const std::string& ptr, BuildCtx& ctx) {
  if (!ov.is_object()) return ctx.fail(ptr, "expected an object of child paths"), false;
  for (auto& [path, entry] : ov.items()) {
    std::string p = ptr + "/" + esc(path);
    // An empty path or "." means the nested root itself. Other paths go through findChild, so "#2"
    // can pick a child by index.
    SceneObject* target = path.empty() || path == "." ? &root : root.findChild(path);
    if (!target) return ctx.fail(p, "no child \"" + path + "\" in the nested template"), false;
    if (!entry.is_object()) return ctx.fail(p, "expected an object"), false;
    for (auto& [k, v] : entry.items()) {
      std::string kp = p + "/" + esc(k);
      if (k == "components") {
        if (!v.is_object()) return ctx.fail(kp, "expected {\"Type\": {fields}}"), false;
        for (auto& [type, fields] : v.items()) {
          const ComponentType* ct = ComponentRegistry::find(type);
          Component* c = nullptr;
          // Matches the exact class, not a base class, and stops at the first one. With two
          // components of the same type on an object, only the first can be overridden.
          if (ct)
            for (auto& comp : target->components())
              if (const Component& cc = *comp; std::type_index(typeid(cc)) == ct->type) {
                c = comp.get();
                break;
              }
          if (!c) return ctx.fail(kp + "/" + esc(type), "no component " + type + " there"), false;
          if (!fields.is_object()) return ctx.fail(kp + "/" + esc(type), "expected an object"), false;
          if (fields.contains("enabled") && fields["enabled"].is_boolean())
            c->setEnabled(fields["enabled"].get<bool>());
          ctx.pending.push_back({c, ct, fields, kp + "/" + esc(type)});
        }
      } else if (k == "addComponents") {
        if (!addComponents(*target, v, kp, ctx)) return false;
      } else if (!applyObjectKey(*target, k, v, kp, ctx)) {
        // Only an unknown key arrives here without an error. A bad value has already given its
        // reason.
        if (ctx.error.empty()) ctx.fail(kp, "unknown override key \"" + k + "\"");
        return false;
      }
    }
  }
  return true;
}

// Makes one object entry and everything below it, detached. The caller owns the result; null means
// that ctx.error says why.
std::unique_ptr<SceneObject> buildNode(const Json& j, const std::string& ptr, BuildCtx& ctx) {
  if (!j.is_object()) {
    ctx.fail(ptr, "expected an object");
    return nullptr;
  }
  std::unique_ptr<SceneObject> o;
  if (j.contains("template")) {
    const Json& tp = j["template"];
    if (!tp.is_string()) {
      ctx.fail(ptr + "/template", "expected a template path");
      return nullptr;
    }
    if (ctx.depth + 1 > kMaxNesting) {
      ctx.fail(ptr + "/template", "templates nested too deep (a template that contains itself?)");
      return nullptr;
    }
    // Goes through the cache, so a template used many times is parsed once, and a missing one is
    // not looked up again.
    auto nested = Resources::load<ObjectTemplate>(tp.get<std::string>());
    if (!nested) {
      ctx.fail(ptr + "/template", "template \"" + tp.get<std::string>() + "\" could not be loaded");
      return nullptr;
    }
    std::string err;
    o = buildFile(*nested, ctx.depth + 1, err);
    if (!o) {
      // Copied as it stands instead of passed to fail, because the text already names the nested
      // file and its line. fail would put the outer file in front.
      ctx.error = err;
      return nullptr;
    }
  } else {
    // Only plain entries are counted. An entry with "template" gets its object from the nested
    // file, where it was counted. Object number 100000 is still made; the next one fails the
    // build.
    if (++g_objectsBuilt > kMaxObjectsPerBuild) {
      ctx.fail(ptr, "more than " + std::to_string(kMaxObjectsPerBuild) +
                        " objects in one build (templates that fan out too far?)");
      return nullptr;
    }
    // This name stays if the entry has no "name".
    o = SceneObject::createDetached("Object");
  }
  // For a template entry these keys land on the finished nested root, so a "name" or "position"
  // here replaces the one from the nested file.
  for (auto& [k, v] : j.items()) {
    std::string p = ptr + "/" + esc(k);
    // These keys are handled below in a fixed order, whatever their order in the file. Overrides
    // come last, so their paths can also reach the children this entry adds.
    if (k == "template" || k == "components" || k == "children" || k == "overrides" ||
        (!k.empty() && k[0] == '_'))
      continue;
    if (!applyObjectKey(*o, k, v, p, ctx)) {
      if (ctx.error.empty()) ctx.fail(p, "unknown key \"" + k + "\"");
      return nullptr;
    }
  }
  if (j.contains("components") && !addComponents(*o, j["components"], ptr + "/components", ctx)) return nullptr;
  if (j.contains("children") && !addChildren(*o, j["children"], ptr + "/children", ctx)) return nullptr;
  if (j.contains("overrides")) {
    if (!j.contains("template")) {
      ctx.fail(ptr + "/overrides", "\"overrides\" needs a \"template\"");
      return nullptr;
    }
    if (!applyOverrides(*o, j["overrides"], ptr + "/overrides", ctx)) return nullptr;
  }
  return o;
}

// Runs both passes for one file. Its fields are written before it returns, with this file's root
// as context, so a nested template resolves its references the same way wherever it is used.
std::unique_ptr<SceneObject> buildFile(const ObjectTemplate& t, int depth, std::string& error) {
  BuildCtx ctx;
  ctx.resPath = t.resourcePath;
  ctx.file = t.file;
  ctx.text = &t.text;
  ctx.depth = depth;
  auto root = buildNode(t.json, "", ctx);
  if (root) {
    FieldReadContext rc;
    rc.root = root.get();
    // Applied while root still owns the queued components. On failure the whole tree is dropped.
    if (!applyPending(ctx, rc)) root.reset();
  }
  if (!root) error = ctx.error;
  return root;
}

// A null argument keeps the pose from the template. These are not the local setters used for the
// template's keys, so the parent must be in place before this is called.
void placeAt(SceneObject* o, const glm::vec3* pos, const glm::quat* rot) {
  if (pos) o->transform().setPosition(*pos);
  if (rot) o->transform().setRotation(*rot);
}

}  // namespace

std::shared_ptr<ObjectTemplate> ObjectTemplate::loadResource(const std::string& resPath) {
  auto file = Resources::find(resPath, {".json"});
  if (!file) {
    Log::error("missing template \"" + resPath + "\" (no file " + Resources::root() + "/" + resPath + ".json)");
    return nullptr;
  }
  auto text = Resources::readText(resPath, ".json");
  auto t = std::make_shared<ObjectTemplate>();
  t->resourcePath = resPath;
  t->file = *file;
  // A file that exists but could not be read gives empty text, which is left for the parser to
  // judge.
  t->text = text ? *text : std::string();
  std::string err;
  int line = 0;
  if (!ContentJson::parse(t->text, t->json, err, line)) {
    Log::error("content error in \"" + resPath + "\" (" + *file + ")" +
               (line > 0 ? ", line " + std::to_string(line) : std::string()) + ": " + err);
    return nullptr;
  }
  return t;
}

SceneObject* ObjectTemplate::instantiate(SceneObject* parent) const {
  return TemplateLoader::instantiate(*this, parent);
}

SceneObject* ObjectTemplate::instantiate(const glm::vec3& pos, const glm::quat& rot, SceneObject* parent) const {
  return TemplateLoader::instantiate(*this, parent, &pos, &rot);
}

std::unique_ptr<SceneObject> TemplateLoader::build(const ObjectTemplate& t) {
  // A template that failed once fails the same way every time: say it once.
  if (t.buildFailed) return nullptr;
  std::string err;
  // Reset here and not in buildFile, so the limit covers the outermost template together with all
  // it nests.
  g_objectsBuilt = 0;
  auto o = buildFile(t, 0, err);
  if (!o) {
    Log::error(err);
    // The flag lives on the template, so for one held in the cache it lasts until the cache is
    // cleared and the file is loaded again.
    t.buildFailed = true;
  }
  return o;
}

SceneObject* TemplateLoader::instantiate(const ObjectTemplate& t, SceneObject* parent, const glm::vec3* pos,
                                         const glm::quat* rot) {
  auto o = build(t);
  if (!o) return nullptr;
  // Placed before it comes to life so awake/onEnable see the final pose.
  SceneObject* raw = o.get();
  // raw stays valid after the move, since only ownership passes to the parent or the scene.
  if (parent) {
    parent->adopt(std::move(o));
    raw->transform().markDirty();
    placeAt(raw, pos, rot);
    // Under a parent that is not live yet, the new object stays dormant too. This lets trees be
    // assembled before any of their callbacks run.
    if (parent->isLive()) raw->goLive();
  } else {
    placeAt(raw, pos, rot);
    SceneObject::attach(std::move(o), nullptr);
  }
  return raw;
}

SceneObject* TemplateLoader::instantiate(const std::string& resPath, SceneObject* parent, const glm::vec3* pos,
                                         const glm::quat* rot) {
  auto t = Resources::load<ObjectTemplate>(resPath);
  if (!t) return nullptr;
  return instantiate(*t, parent, pos, rot);
}

// Writes the same shape that buildNode reads, which is what lets copy feed the result back into a
// build. Nested templates come out as plain objects, with no "template" or "overrides" keys.
Json TemplateLoader::serialize(const SceneObject* o) {
  FieldWriteContext wc;
  wc.root = o;
  // A std::function because the lambda calls itself for the children.
  std::function<Json(const SceneObject*)> ser = [&](const SceneObject* x) {
    Json j;
    j["name"] = x->name;
    j["tag"] = x->tag;
    j["layer"] = static_cast<int>(x->layer);
    j["active"] = x->activeSelf();
    const Transform& t = x->transform();
    glm::vec3 p = t.localPosition(), s = t.localScale();
    glm::quat q = t.localRotation();
    j["position"] = {p.x, p.y, p.z};
    // Written as x, y, z, w, although glm's quaternion constructor takes w first.
    j["rotation"] = {q.x, q.y, q.z, q.w};
    j["scale"] = {s.x, s.y, s.z};
    if (t.hasRect()) {
      const RectData& r = t.rect();
      j["rect"] = {{"anchorMin", {r.anchorMin.x, r.anchorMin.y}},
                   {"anchorMax", {r.anchorMax.x, r.anchorMax.y}},
                   {"pivot", {r.pivot.x, r.pivot.y}},
                   {"sizeDelta", {r.sizeDelta.x, r.sizeDelta.y}},
                   {"anchoredPosition", {r.anchoredPosition.x, r.anchoredPosition.y}}};
    }
    Json comps = Json::array();
    for (auto& c : x->components()) {
      const Component& cc = *c;
      const ComponentType* ct = ComponentRegistry::find(typeid(cc));
      if (!ct) {
        Log::warning("copy of \"" + x->name + "\" leaves out an unregistered component");
        continue;
      }
      Json cj;
      cj["type"] = ct->name;
      cj["enabled"] = c->enabled();
      for (const FieldInfo* f : ct->allFields()) cj[f->name] = f->write(c.get(), wc);
      comps.push_back(cj);
    }
    j["components"] = comps;
    Json ch = Json::array();
    for (SceneObject* c : x->children()) ch.push_back(ser(c));
    j["children"] = ch;
    return j;
  };
  return ser(o);
}

SceneObject* TemplateLoader::copy(const SceneObject* original, SceneObject* parent) {
  if (!original) return nullptr;
  // A temporary template outside the cache. Its failure flag goes with it, so each failed copy is
  // logged, and the object limit applies to the copy as to any other build.
  ObjectTemplate t;
  t.resourcePath = "copy of " + original->name;
  t.file = "live object";
  t.json = serialize(original);
  return instantiate(t, parent);
}

bool TemplateLoader::loadScene(const std::string& name) {
  std::string resPath = "scenes/" + name;
  auto t = Resources::load<ObjectTemplate>(resPath);
  if (!t) return false;
  // One context serves the whole scene, so the fields of all roots wait in one queue and are
  // written after the last root is built.
  BuildCtx ctx;
  ctx.resPath = resPath;
  ctx.file = t->file;
  ctx.text = &t->text;
  const Json& j = t->json;
  if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array()) {
    ctx.fail("", "a scene needs \"objects\": [...]");
    Log::error(ctx.error);
    return false;
  }
  // Owns the roots until everything has succeeded. Any return before adoption frees them, and
  // nothing of the broken scene is added.
  std::vector<std::unique_ptr<SceneObject>> built;
  // The limit is for the scene as a whole, not for each root.
  g_objectsBuilt = 0;
  for (size_t i = 0; i < j["objects"].size(); ++i) {
    auto o = buildNode(j["objects"][i], "/objects/" + std::to_string(i), ctx);
    if (!o) {
      Log::error(ctx.error);
      return false;
    }
    built.push_back(std::move(o));
  }
  FieldReadContext rc;
  // A scene has no single root, so all of them are listed as the context for reading fields.
  for (auto& o : built) rc.roots.push_back(o.get());
  if (!applyPending(ctx, rc)) {
    Log::error(ctx.error);
    return false;
  }
  // All roots exist before any comes to life, so awake can find the others.
  std::vector<SceneObject*> raws;
  for (auto& o : built) raws.push_back(Engine::instance().adoptRoot(std::move(o)));
  for (SceneObject* r : raws)
    if (Ref<SceneObject>(r)) r->goLive();
  return true;
}

// A small scanner that follows the JSON structure and reports the line on
// which the value at `pointer` starts.
int TemplateLoader::lineOf(const std::string& text, const std::string& pointer) {
  size_t i = 0;
  int line = 1;
  int found = 0;
  std::function<void(const std::string&)> value;
  auto ws = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '\t' || text[i] == '\r')) {
      if (text[i] == '\n') ++line;
      ++i;
    }
  };
  auto str = [&]() -> std::string {
    std::string s;
    if (i >= text.size() || text[i] != '"') return s;
    ++i;
    while (i < text.size() && text[i] != '"') {
      // The backslash and the character after it are taken together, so an escaped quote does not
      // end the string.
      if (text[i] == '\\' && i + 1 < text.size()) {
        s += text[i + 1];
        i += 2;
        continue;
      }
      if (text[i] == '\n') ++line;
      s += text[i++];
    }
    ++i;
    return s;
  };
  value = [&](const std::string& path) {
    ws();
    // Once the place is found, the calls still open unwind without scanning further.
    if (found) return;
    if (path == pointer) {
      found = line;
      return;
    }
    if (i >= text.size()) return;
    char c = text[i];
    if (c == '{') {
      ++i;
      ws();
      while (i < text.size() && text[i] != '}' && !found) {
        // Noted before the key is read, so a member is reported at its key even if its value
        // starts on a later line.
        int keyLine = line;
        std::string k = str();
        ws();
        if (i < text.size() && text[i] == ':') ++i;
        std::string child = path + "/" + esc(k);
        if (child == pointer) {
          found = keyLine;
          return;
        }
        value(child);
        ws();
        if (i < text.size() && text[i] == ',') ++i;
        ws();
      }
      ++i;
    } else if (c == '[') {
      ++i;
      ws();
      int idx = 0;
      while (i < text.size() && text[i] != ']' && !found) {
        value(path + "/" + std::to_string(idx++));
        ws();
        if (i < text.size() && text[i] == ',') ++i;
        ws();
      }
      ++i;
    } else if (c == '"') {
      str();
    } else {
      while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']' && text[i] != '\n') ++i;
    }
  };
  value("");
  return found;
}
