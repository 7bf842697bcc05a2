#pragma once
// A scene fixture whose content root is a fresh temporary folder: a test
// writes the templates it needs with put("prefabs/x", json) and loads them.
#include <filesystem>
#include <string>

#include "SceneFixture.h"
#include "platform/prefs/TempDir.h"
#include "platform/scene/Resources.h"

class ContentFolderFixture : public SceneFixture {
 protected:
  TempDir dir;
  void SetUp() override {
    SceneFixture::SetUp();
    std::filesystem::create_directories(dir.file("prefabs"));
    Resources::setRoot(dir.path());
    Resources::clearCache();
  }
  void TearDown() override {
    Resources::clearCache();
    SceneFixture::TearDown();
  }
  void put(const std::string& res, const std::string& text) { TempDir::write(dir.file(res + ".json"), text); }
};
