#include <gtest/gtest.h>

#include "platform/render/RenderGl.h"

// At Low a caster goes from the shadow map only when nothing of it could
// reach a texel: the whole box, not its smallest side, is measured.
TEST(ShadowCaster, SkippedOnlyBelowATexel) {
  const float texel = 0.1f;
  struct Case {
    const char* what;
    glm::vec3 size;
    bool skipped;
  };
  const Case cases[] = {
      {"a speck", {0.02f, 0.02f, 0.02f}, true},
      {"a cube whose diagonal is just under", {0.05f, 0.05f, 0.05f}, true},
      {"a cube whose diagonal is just over", {0.06f, 0.06f, 0.06f}, false},
      {"a thin pole", {0.01f, 1.0f, 0.01f}, false},
      {"a flat sign", {0.5f, 0.0f, 0.5f}, false},
      {"a point", {0.0f, 0.0f, 0.0f}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(render_detail::belowShadowTexel(Bounds({3.0f, 1.0f, -2.0f}, c.size), texel), c.skipped) << c.what;
  // The same speck casts where the map is finer.
  EXPECT_FALSE(render_detail::belowShadowTexel(Bounds({}, glm::vec3(0.02f)), 0.01f));
}
