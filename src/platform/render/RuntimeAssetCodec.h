#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/scene/ComponentRegistry.h"

// Field codec for assets that may also be made at run time (a renderer's own
// material copy, a generated mesh). Those have no file to be named by, so an
// object copy refers to them by a run-time key instead and shares them, as
// the original did. T needs `bool loadedFromPath` and loadResource().
template <class T>
struct RuntimeAssetCodec {
  static std::map<std::string, std::weak_ptr<T>>& table() {
    static std::map<std::string, std::weak_ptr<T>> t;
    return t;
  }
  static bool read(std::shared_ptr<T>& out, const Json& j, const FieldReadContext& ctx, std::string& err) {
    if (j.is_null()) {
      out.reset();
      return true;
    }
    if (!j.is_string()) {
      err = "expected a resource path";
      return false;
    }
    const std::string s = j.get<std::string>();
    if (s.rfind("runtime:", 0) == 0) {
      auto it = table().find(s);
      out = it == table().end() ? nullptr : it->second.lock();
      if (!out) ctx.warning = "the run-time asset \"" + s + "\" is gone";
      return true;
    }
    out = Resources::load<T>(s);
    // Once per asset: the template is built again and again.
    if (!out && Resources::firstNotice("asset " + s)) ctx.warning = "asset \"" + s + "\" could not be loaded";
    return true;
  }
  static Json write(const std::shared_ptr<T>& v, const FieldWriteContext&) {
    if (!v) return nullptr;
    if (v->loadedFromPath) return v->resourcePath;
    auto& t = table();
    if (t.size() > 256) std::erase_if(t, [](const auto& kv) { return kv.second.expired(); });
    std::string key = "runtime:" + std::to_string(reinterpret_cast<uintptr_t>(v.get()));
    t[key] = v;
    return key;
  }
};
