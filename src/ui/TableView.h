#pragma once
#include <functional>

#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class ScrollRect;

// Fills the content area of a scroll view with items the caller creates,
// stacked from the top by heights the caller gives; the content is made as
// tall as the items together. Item templates have their pivot and anchors at
// the top.
class TableView : public Component {
 public:
  using CreateItem = std::function<SceneObject*(TableView* t, int idx)>;
  using UpdateItem = std::function<void(TableView* t, SceneObject* item, int idx)>;
  using GetCount = std::function<int(TableView* t)>;
  using GetHeight = std::function<int(TableView* t, int idx)>;

  // The scroll view on this object when not set.
  Ref<ScrollRect> _scrollview;
  CreateItem _onCreateItem;
  UpdateItem _onUpdateItem;  // kept for callers; the list never calls it
  GetCount _onGetCount;
  GetHeight _onGetHeight;
  bool _initialized = false;

  void init();
  void setCallback(GetCount onGetCount, GetHeight onGetHeight, CreateItem onCreateItem, UpdateItem onUpdateItem);
  // Rebuilds the list: the old items go at the end of the frame.
  void updateItems();

  void awake() override;
};
