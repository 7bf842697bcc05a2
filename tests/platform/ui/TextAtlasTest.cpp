#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/ui/TextAtlas.h"

namespace {

struct Placed {
  uint64_t key;
  TextAtlas::Slot slot;
};

// No two slots handed out for one frame share a texel, and all lie in a page
// with their border.
void expectApart(const TextAtlas& atlas, const std::vector<Placed>& placed) {
  for (size_t i = 0; i < placed.size(); ++i) {
    const TextAtlas::Slot& a = placed[i].slot;
    EXPECT_GE(a.x, 0);
    EXPECT_GE(a.y, 0);
    EXPECT_LE(a.x + a.w, atlas.pageSide());
    EXPECT_LE(a.y + a.h, atlas.pageSide());
    for (size_t j = i + 1; j < placed.size(); ++j) {
      const TextAtlas::Slot& b = placed[j].slot;
      const bool meet = a.page == b.page && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
      EXPECT_FALSE(meet) << "labels " << placed[i].key << " and " << placed[j].key;
    }
  }
}

TEST(TextAtlasTest, ALabelKeepsItsSlotUntilItGrowsPastItsRoomAndThenItsOldSlotIsReused) {
  TextAtlas atlas(128, 1);
  TextAtlas::Slot* s = atlas.place(1, 20, 10, 1);
  ASSERT_NE(s, nullptr);
  const TextAtlas::Slot first = *s;
  EXPECT_GE(first.w, 22);  // a texel of border each side
  EXPECT_GE(first.h, 12);
  s->version = 7;
  // Same size, and a digit more within its room: same place, pixels kept.
  for (int w : {20, first.w - 2}) {
    s = atlas.place(1, w, 10, 2);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->x, first.x);
    EXPECT_EQ(s->y, first.y);
    EXPECT_EQ(s->version, 7u) << w;
  }
  // Past its room: elsewhere, its pixels to send.
  s = atlas.place(1, first.w + 10, 10, 3);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->x == first.x && s->y == first.y);
  EXPECT_EQ(s->version, 0u);
  // The slot it left fits the next label of its size.
  s = atlas.place(2, 20, 10, 3);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->x, first.x);
  EXPECT_EQ(s->y, first.y);
  EXPECT_EQ(s->version, 0u);
}

TEST(TextAtlasTest, FullPagesStartNewOnesThenEvictLabelsNotDrawnAndRefuseOnlyWhatCannotFit) {
  struct Case {
    const char* what;
    int side, maxPages;
    int labels, w, h;  // all asked for in frame 1
    bool againNextFrame;  // the same number of other labels in frame 2
    int wantPages;
    bool allPlaced;
  };
  const Case cases[] = {
      {"one page holds them", 256, 4, 10, 40, 12, false, 1, true},
      {"a full page starts another", 128, 4, 30, 40, 12, false, 2, true},
      {"too many for every page at once", 64, 2, 40, 40, 12, false, 2, false},
      {"labels not drawn make room", 128, 1, 12, 40, 12, true, 1, true},
      {"larger than a page", 64, 4, 1, 63, 10, false, 0, false},
  };
  for (const Case& c : cases) {
    TextAtlas atlas(c.side, c.maxPages);
    std::vector<Placed> placed;
    bool all = true;
    const uint64_t frames = c.againNextFrame ? 2 : 1;
    for (uint64_t frame = 1; frame <= frames; ++frame) {
      placed.clear();
      for (int i = 0; i < c.labels; ++i) {
        const uint64_t key = frame * 1000 + static_cast<uint64_t>(i);
        TextAtlas::Slot* s = atlas.place(key, c.w, c.h, frame);
        if (s) placed.push_back({key, *s});
        else all = false;
      }
      expectApart(atlas, placed);
    }
    EXPECT_EQ(all, c.allPlaced) << c.what;
    EXPECT_EQ(atlas.pages(), c.wantPages) << c.what;
  }
}

TEST(TextAtlasTest, LabelsOfChangingSizesOverManyFramesNeverShareTexels) {
  TextAtlas atlas(256, 2);
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> width(1, 120), height(4, 40), shown(0, 3);
  for (uint64_t frame = 1; frame <= 200; ++frame) {
    std::vector<Placed> placed;
    for (uint64_t key = 1; key <= 24; ++key) {
      if (shown(rng) == 0) continue;  // a label hidden this frame
      if (TextAtlas::Slot* s = atlas.place(key, width(rng), height(rng), frame)) placed.push_back({key, *s});
    }
    expectApart(atlas, placed);
    if (HasFailure()) FAIL() << "frame " << frame;
  }
}

}  // namespace
