// libFuzzer target for the content loader: a template or scene text in (the
// first byte chooses), the objects built, a few frames played, all torn down.
// Seeds: the JSON files under assets/; dictionary: fuzz/content.dict.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/Log.h"
#include "platform/base/Time.h"
#include "platform/input/Input.h"
#include "platform/prefs/Prefs.h"
#include "platform/scene/ContentJson.h"
#include "platform/scene/Engine.h"
#include "platform/scene/ObjectTemplate.h"
#include "platform/scene/Resources.h"
#include "platform/scene/TemplateLoader.h"

namespace {

std::string g_root;

void setUpOnce() {
  Log::setSink([](Log::Level, const std::string&) {});
  // Scenes are read from files: a private copy of the assets takes them.
  char tmpl[] = "/tmp/quartet-fuzz-XXXXXX";
  g_root = mkdtemp(tmpl);
  std::filesystem::copy(QUARTET_DEFAULT_ASSETS, g_root, std::filesystem::copy_options::recursive);
  Resources::setRoot(g_root);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (setUpOnce(), true);
  (void)ready;
  if (size < 1) return 0;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  Time::reset();
  Input::reset();
  if (data[0] & 1) {
    std::ofstream(g_root + "/scenes/fuzz_case.json", std::ios::binary | std::ios::trunc) << text;
    Resources::clearCache();
    Engine::instance().loadScene("fuzz_case");
  } else {
    ObjectTemplate t;
    t.resourcePath = "fuzz case";
    t.file = "fuzz input";
    t.text = text;
    std::string err;
    int line = 0;
    if (ContentJson::parse(t.text, t.json, err, line)) TemplateLoader::instantiate(t, nullptr);
  }
  for (int i = 0; i < 3; ++i) Engine::instance().frame(1.0f / 60.0f);
  Engine::instance().clear();
  return 0;
}
