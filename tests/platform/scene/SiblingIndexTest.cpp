/*
 * Checks that moving a child by sibling index shifts the others, keeps the parent and treats an
 * index past the end as last.
 */
#include <gtest/gtest.h>

#include <string>

#include "SceneFixture.h"
#include "platform/scene/SceneObject.h"

namespace {

class SiblingIndexTest : public SceneFixture {};

TEST_F(SiblingIndexTest, MovesAChildWithinItsParent) {
  SceneObject* p = SceneObject::create("p");
  for (const char* n : {"a", "b", "c"}) SceneObject::create(n, p);
  auto names = [&] {
    std::string s;
    for (SceneObject* c : p->children()) s += c->name;
    return s;
  };
  // c goes from slot 2 to slot 0, pushing a and b along.
  p->child(2)->setSiblingIndex(0);
  EXPECT_EQ(names(), "cab");
  EXPECT_EQ(p->child(0)->parent(), p);
  p->child(0)->setSiblingIndex(99);  // past the end: last
  EXPECT_EQ(names(), "abc");
  EXPECT_EQ(p->child(1)->siblingIndex(), 1);
}

}  // namespace
