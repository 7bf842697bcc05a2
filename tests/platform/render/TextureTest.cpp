#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/base/Log.h"
#include "platform/prefs/TempDir.h"
#include "platform/render/RenderTestScene.h"
#include "platform/render/Texture.h"

namespace {

// A 2 x 3 PNG: the top row red, the middle green, the bottom blue (the
// right column half transparent).
std::vector<uint8_t> threeRows() {
  const uint8_t rows[3][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
  std::vector<uint8_t> px(2 * 3 * 4);
  for (size_t y = 0; y < 3; ++y)
    for (size_t x = 0; x < 2; ++x)
      for (size_t k = 0; k < 4; ++k) px[(y * 2 + x) * 4 + k] = k == 3 && x == 1 ? 128 : rows[y][k];
  std::vector<uint8_t> png;
  stbi_write_png_to_func([](void* ctx, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(ctx);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  }, &png, 2, 3, 4, px.data(), 2 * 4);
  return png;
}

TEST(TextureTest, DecodedImagesKeepTheBottomRowFirstAndLeaveStbAsItWas) {
  const std::vector<uint8_t> png = threeRows();
  ASSERT_FALSE(png.empty());
  std::string err;
  auto t = Texture::fromEncoded(png, err);
  ASSERT_TRUE(t) << err;
  EXPECT_EQ(t->pixel(0, 0), 0x0000FFFFu) << "row 0 is the bottom of the picture";
  EXPECT_EQ(t->pixel(0, 1), 0x00FF00FFu);
  EXPECT_EQ(t->pixel(0, 2), 0xFF0000FFu);
  EXPECT_EQ(t->pixel(1, 2), 0xFF000080u);

  // Any other reader in the process still gets the file's own order (a
  // screenshot test reads its PNG this way after sprites were loaded).
  int w = 0, h = 0, n = 0;
  uint8_t* raw = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &n, 4);
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw[0], 255) << "first row read is the top (red) one";
  EXPECT_EQ(raw[2], 0);
  stbi_image_free(raw);
}

TEST(TextureTest, UnreadableBytesSayWhy) {
  std::string err;
  EXPECT_FALSE(Texture::fromEncoded({}, err));
  EXPECT_FALSE(err.empty());
  err.clear();
  EXPECT_FALSE(Texture::fromEncoded({1, 2, 3, 4, 5}, err));
  EXPECT_FALSE(err.empty());
}

// A sprite's size is known at load; its pixels are decoded when first read.
// A file whose header reads but whose image does not is logged once then and
// reads clear, instead of failing the load.
class TextureFileTest : public RenderTestScene {
 protected:
  void SetUp() override {
    RenderTestScene::SetUp();
    std::filesystem::create_directories(dir.file("sprites"));
    Resources::setRoot(dir.path());
    Resources::clearCache();
  }
  void writeSprite(const std::string& name, std::vector<uint8_t> bytes) {
    TempDir::write(dir.file("sprites/" + name + ".png"), std::string(bytes.begin(), bytes.end()));
  }
  TempDir dir;
};

TEST_F(TextureFileTest, PixelsAreDecodedOnFirstReadAndABrokenImageReadsClear) {
  std::vector<uint8_t> png = threeRows();
  writeSprite("rows", png);
  auto t = Resources::load<Texture>("sprites/rows");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width(), 2);
  EXPECT_EQ(t->height(), 3);
  EXPECT_FALSE(t->holdsPixels());
  EXPECT_EQ(t->pixel(0, 2), 0xFF0000FFu);
  EXPECT_TRUE(t->holdsPixels());

  // The header survives, the image data does not.
  png.resize(png.size() / 2);
  writeSprite("cut", png);
  LogCapture log;
  auto cut = Resources::load<Texture>("sprites/cut");
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->width(), 2);
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(cut->pixel(1, 1), 0u);
  EXPECT_EQ(std::as_const(*cut).pixels().size(), 2u * 3u * 4u);
  EXPECT_EQ(log.count("texture \"sprites/cut.png\" could not be read"), 1);

  // Not even a header: the load fails and says so.
  writeSprite("junk", {1, 2, 3, 4, 5});
  EXPECT_EQ(Resources::load<Texture>("sprites/junk"), nullptr);
  EXPECT_TRUE(log.contains("texture \"sprites/junk\" could not be read"));
}

// A file whose header claims more than the largest side is refused before a
// pixel is decoded (a 61-byte file may claim 16000 x 16000: gigabytes).
TEST_F(TextureFileTest, AnImagePastTheLargestSideIsRefusedFromItsHeader) {
  struct Case {
    int maxSide;
    uint32_t w, h;
    bool refused;
  } cases[] = {
      {Texture::kDefaultMaxSide, 16000, 16000, true},
      {Texture::kDefaultMaxSide, 8192, 2, false},
      {4096, 4097, 16, true},  // Low quality
      {4096, 4096, 4096, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " under " + std::to_string(c.maxSide));
    Texture::setMaxSide(c.maxSide);
    std::vector<uint8_t> png = threeRows();
    for (int i = 0; i < 4; ++i) {  // the IHDR's width and height, big-endian
      png[16 + i] = static_cast<uint8_t>(c.w >> (24 - 8 * i));
      png[20 + i] = static_cast<uint8_t>(c.h >> (24 - 8 * i));
    }
    writeSprite("claims", png);
    Resources::clearCache();
    LogCapture log;
    auto t = Resources::load<Texture>("sprites/claims");
    EXPECT_EQ(t == nullptr, c.refused);
    EXPECT_EQ(log.count("past the largest side"), c.refused ? 1 : 0);
    std::string err;
    if (c.refused) {
      EXPECT_EQ(Texture::fromEncoded(png, err), nullptr);
      EXPECT_NE(err.find("past the largest side"), std::string::npos) << err;
    }
  }
  Texture::setMaxSide(Texture::kDefaultMaxSide);
}

}  // namespace
