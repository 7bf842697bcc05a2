/*
 * Checks the static registry of colours, textures and templates, which outlives a single test and
 * is therefore emptied both before and after each one.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/ResourcesData.h"

namespace {

class ResourcesDataTest : public ::testing::Test {
 protected:
  void SetUp() override { ResourcesData::clear(); }
  void TearDown() override { ResourcesData::clear(); }
};

TEST_F(ResourcesDataTest, ColorByIndexIsBlackOutsideTheRegisteredColours) {
  // On the empty registry even index 0 is out of range, and the fallback is opaque black, with
  // alpha 1 rather than 0.
  for (int i : {-1, 0, 5}) EXPECT_EQ(ResourcesData::getColorByIndex(i), Color(0, 0, 0, 1)) << i;
  ResourcesData::registerColor(Color(1, 0, 0, 1));
  ResourcesData::registerColor(Color(0, 1, 0, 0.5f));
  EXPECT_EQ(ResourcesData::getColorByIndex(0), Color(1, 0, 0, 1));
  EXPECT_EQ(ResourcesData::getColorByIndex(1), Color(0, 1, 0, 0.5f));
  for (int i : {-1, 2, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()})
    EXPECT_EQ(ResourcesData::getColorByIndex(i), Color(0, 0, 0, 1)) << i;
}

TEST_F(ResourcesDataTest, LookupsFindOnlyWhatWasRegistered) {
  EXPECT_FALSE(ResourcesData::initialized());
  ResourcesData::loadData();
  // A second load leaves the registry initialized, and names nobody registered still come back as
  // null.
  ResourcesData::loadData();
  EXPECT_TRUE(ResourcesData::initialized());
  EXPECT_EQ(ResourcesData::getTexture2DByName("sky"), nullptr);
  EXPECT_EQ(ResourcesData::getTemplateByName("crate"), nullptr);
}

}  // namespace
