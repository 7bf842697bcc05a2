/*
 * Builds small tab bars and lists in code and checks how TabController and TableView arrange them.
 * The tab tests go from finding tab and view pairs by name, through a click, to the order of the
 * callbacks and the resulting colours, sprites and visible view. The list tests supply the item
 * count, heights and items through callbacks, then compare positions and content height before and
 * after the frame in which replaced items disappear.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "platform/ui/UiFixture.h"
#include "platform/render/Texture.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "ui/TabController.h"
#include "ui/TableView.h"

namespace {

const Color kWhite{1, 1, 1, 1};
// The chosen tab's title and icon turn navy and the others white. Titles start out green, so one
// that was never recoloured differs from both.
const Color kNavy{31 / 255.0f, 51 / 255.0f, 75 / 255.0f, 1};

class TabControllerTest : public UiFixture {
 protected:
  // A bar with the given pairs (a tab without a view when `view` is false);
  // each tab has a "title" and an "icon".
  TabController* bar(const std::vector<std::tuple<int, bool>>& pairs) {
    // The bar is built detached and the controller is added only once all tabs and views are in
    // place, so it can find them by name. Moving root into the canvas hands over ownership without
    // moving the object, so t stays valid.
    SceneObject* canvas = makeCanvas();
    auto root = SceneObject::createDetached("tabs");
    root->transform().rect();
    for (auto [i, view] : pairs) {
      auto tab = SceneObject::createDetached("tab_" + std::to_string(i));
      tab->transform().rect().sizeDelta = {200, 100};
      // Tabs are 200 wide at a 250 pitch, so they never overlap: tab_0 is centred at x = -600 and
      // tab_1 at -350.
      tab->transform().rect().anchoredPosition = {-600.0f + 250.0f * static_cast<float>(i), 800};
      tab->addComponent<Image>();
      tab->addComponent<Button>();
      auto title = SceneObject::createDetached("title");
      title->addComponent<Text>()->color = Color(0, 1, 0, 1);
      tab->adopt(std::move(title));
      auto icon = SceneObject::createDetached("icon");
      // The icon must not take the tap meant for the button on its tab.
      icon->addComponent<Image>()->raycastTarget = false;
      tab->adopt(std::move(icon));
      root->adopt(std::move(tab));
      if (view) root->adopt(SceneObject::createDetached("view_" + std::to_string(i)));
    }
    TabController* t = root->addComponent<TabController>();
    SceneObject::attach(std::move(root), canvas);
    return t;
  }
  static Color titleColour(TabController* t, int i) {
    return t->getButton(i)->gameObject()->findChild("title")->getComponent<Text>()->color;
  }
  static Color iconColour(TabController* t, int i) {
    return t->getButton(i)->gameObject()->findChild("icon")->getComponent<Image>()->color;
  }
};

TEST_F(TabControllerTest, PairsAreFoundUpToTheFirstGap) {
  TabController* t = bar({{0, true}, {1, true}, {3, true}});
  EXPECT_EQ(t->_infos.size(), 2u) << "tab_3 comes after the missing tab_2";
  EXPECT_EQ(t->getButton(1)->gameObject()->name, "tab_1");
  EXPECT_EQ(t->getView(1)->name, "view_1");
  EXPECT_EQ(t->getButton(2), nullptr);

  // tab_2 is complete here, but the search has already stopped at tab_1, so only pair 0 counts.
  TabController* noView = bar({{0, true}, {1, false}, {2, true}});
  EXPECT_EQ(noView->_infos.size(), 1u) << "a tab without its view ends the search";
}

TEST_F(TabControllerTest, ClickShowsItsViewAndRecoloursTheTabs) {
  TabController* t = bar({{0, true}, {1, true}, {2, true}});
  frames(1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(t->getView(i)->activeSelf()) << "nothing changes before the first click";
    EXPECT_EQ(titleColour(t, i), Color(0, 1, 0, 1));
  }
  std::vector<std::pair<int, bool>> updates;
  std::vector<int> clicks;
  t->setItemUpdateCallback([&](TabController* tc, Button* tab, SceneObject* view, int idx, bool sel) {
    EXPECT_EQ(tc, t);
    EXPECT_EQ(tab, t->getButton(idx));
    EXPECT_EQ(view, t->getView(idx));
    updates.emplace_back(idx, sel);
  });
  t->setCallback([&](TabController*, int idx) {
    // With three tabs a click gives four updates: each tab with false, then the chosen one with
    // true. The total is therefore 4 at the first click and 8 at the second.
    EXPECT_EQ(updates.size() % 4, 0u) << "the click callback comes after the updates";
    clicks.push_back(idx);
  });

  // This click goes through touch input and the next one calls click() directly; both must lead to
  // the same handling.
  tapAt(RectLayout::screenRect(t->getButton(1)->gameObject()).center());
  EXPECT_EQ(updates, (std::vector<std::pair<int, bool>>{{0, false}, {1, false}, {2, false}, {1, true}}));
  EXPECT_EQ(clicks, std::vector<int>{1});
  EXPECT_EQ(t->_currentSelected, 1);
  EXPECT_FALSE(t->getView(0)->activeSelf());
  EXPECT_TRUE(t->getView(1)->activeSelf());
  EXPECT_FALSE(t->getView(2)->activeSelf());
  EXPECT_EQ(titleColour(t, 0), kWhite);
  EXPECT_EQ(titleColour(t, 1), kNavy);
  EXPECT_EQ(titleColour(t, 2), kWhite);
  EXPECT_EQ(iconColour(t, 1), kNavy);
  EXPECT_EQ(iconColour(t, 2), kWhite);

  t->getButton(2)->click();
  EXPECT_TRUE(t->getView(2)->activeSelf());
  EXPECT_FALSE(t->getView(1)->activeSelf());
  EXPECT_EQ(titleColour(t, 1), kWhite);
  EXPECT_EQ(clicks, (std::vector<int>{1, 2}));
}

TEST_F(TabControllerTest, TabImagesSwapOnlyWithExactlyTwoSprites) {
  auto normal = std::make_shared<Texture>(2, 2), selected = std::make_shared<Texture>(2, 2);
  auto extra = std::make_shared<Texture>(2, 2);
  TabController* t = bar({{0, true}, {1, true}});
  auto image = [&](int i) { return t->getButton(i)->gameObject()->getComponent<Image>()->sprite; };
  t->tab_sprites = {normal, selected, extra};
  // Three sprites are ignored as a whole; the first two are not picked out of them.
  t->getButton(0)->click();
  EXPECT_EQ(image(0), nullptr);
  EXPECT_EQ(image(1), nullptr);
  t->tab_sprites = {normal, selected};
  // Tab 0 is already selected, yet clicking it again repeats the update and applies the new
  // sprites: the first is for unselected tabs, the second for the selected one.
  t->getButton(0)->click();
  EXPECT_EQ(image(0), selected);
  EXPECT_EQ(image(1), normal);
}

class TableViewTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    SceneObject* canvas = makeCanvas();
    SceneObject* view = makeRect("list", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {600, 400}, {0, 0});
    view->addComponent<Image>();
    // Stretched across the view's top edge with its pivot at the top, so the content grows
    // downwards as its height increases.
    content = makeRect("content", view, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 0});
    auto* scroll = view->addComponent<ScrollRect>();
    scroll->content = Ref<SceneObject>(content);
    // Added after the scroll view, because by default the table uses the one on its own object.
    table = view->addComponent<TableView>();
  }
  // Items are made top-anchored, as the list expects, named by index.
  void fill(const std::vector<int>& heights) {
    // heights is captured by value because the table keeps these callbacks after fill returns,
    // when the caller's vector may be gone.
    table->setCallback([heights](TableView*) { return static_cast<int>(heights.size()); },
                       [heights](TableView*, int i) { return heights[static_cast<size_t>(i)]; },
                       [this](TableView* t, int i) {
                         EXPECT_EQ(t, table);
                         SceneObject* o = makeRect("item" + std::to_string(i), nullptr, {0.5f, 1}, {0.5f, 1},
                                                   {0.5f, 1}, {600, 10}, {0, 0});
                         // The odd z lets the test see that placing an item changes only its x and
                         // y.
                         o->transform().setLocalPosition({0, 0, 7});
                         return o;
                       },
                       nullptr);
    table->updateItems();
  }
  SceneObject* content = nullptr;
  TableView* table = nullptr;
};

TEST_F(TableViewTest, ItemsStackFromTheTopByTheCallersHeights) {
  EXPECT_EQ(table->_scrollview.get(), table->getComponent<ScrollRect>()) << "its own scroll view by default";
  fill({100, 50, 80});
  ASSERT_EQ(content->childCount(), 3);
  // Each item starts where the ones above it end: 0, then -100, then -100 - 50 = -150. The content
  // height is the full sum, 100 + 50 + 80 = 230. The items' own height of 10 plays no part.
  const float ys[] = {0, -100, -150};
  for (int i = 0; i < 3; ++i) {
    const Transform& t = content->child(i)->transform();
    EXPECT_EQ(content->child(i)->name, "item" + std::to_string(i));
    EXPECT_EQ(t.localPosition(), glm::vec3(0, ys[i], 7)) << "z is kept";
  }
  EXPECT_FLOAT_EQ(RectLayout::size(content).y, 230);
  frames(1);
  // The view is centred at 960 and is 400 tall, so its top is at 1160; the third item starts 150
  // below that, at 1010.
  EXPECT_FLOAT_EQ(RectLayout::screenRect(content->child(2)).yMax(), 960 + 200 - 150) << "laid out where placed";

  // A rebuild: the old items are still children until the end of the frame.
  fill({40});
  // Three old items and one new one. Code that counts children straight after a rebuild sees both
  // sets.
  EXPECT_EQ(content->childCount(), 4);
  frames(1);
  ASSERT_EQ(content->childCount(), 1);
  EXPECT_FLOAT_EQ(RectLayout::size(content).y, 40);

  // An empty list must still clear the old item and bring the content height back to zero.
  fill({});
  frames(1);
  EXPECT_EQ(content->childCount(), 0);
  EXPECT_FLOAT_EQ(RectLayout::size(content).y, 0);
}

}  // namespace
