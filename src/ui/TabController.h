#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "platform/base/Color.h"
#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class Button;
class Texture;

// A tab bar over numbered child pairs "tab_N" (a button) and "view_N": a
// click on a tab shows its view, hides the others and recolours the tabs'
// "title" texts and "icon" images (and swaps the tab images when exactly two
// sprites are given). No tab is selected until the first click.
class TabController : public Component {
 public:
  struct ItemInfo {
    Ref<Button> tab;
    Ref<SceneObject> view;
  };
  using ItemClicked = std::function<void(TabController* t, int idx)>;
  using ItemUpdate = std::function<void(TabController* t, Button* tab, SceneObject* view, int idx, bool selected)>;

  static constexpr int MAX_TABS = 100;

  std::vector<ItemInfo> _infos;
  ItemClicked _onItemClicked;
  ItemUpdate _onItemUpdate;
  int _currentSelected = 0;
  bool _initialized = false;
  // 0 = normal, 1 = selected; any other count leaves the tab images alone.
  std::vector<std::shared_ptr<Texture>> tab_sprites;
  Color normal_color{1.0f, 1.0f, 1.0f, 1.0f};
  Color selected_color{31 / 255.0f, 51 / 255.0f, 75 / 255.0f, 1.0f};

  void init();
  void setCallback(ItemClicked onItemClicked) { _onItemClicked = std::move(onItemClicked); }
  void setItemUpdateCallback(ItemUpdate onItemUpdate) { _onItemUpdate = std::move(onItemUpdate); }
  Button* getButton(int index) const;
  SceneObject* getView(int index) const;

  void awake() override;

 private:
  void onTabClicked(int idx);
  void setItemState(int idx, int sprite, bool shown);
};
