/*
 * Rebuilds a vertical list from scratch on each updateItems: it clears the content area, asks the
 * owner's functions for a count, then for an item and a height per index, and finally sizes the
 * content. The functions must be set first with setCallback; without a count function the list is
 * simply empty.
 */
#include "ui/TableView.h"

#include <cstdlib>

#include "core/Utils.h"
#include "platform/base/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/ScrollRect.h"

REGISTER_COMPONENT(TableView) { t.field("_scrollview", &TableView::_scrollview); }

void TableView::awake() { init(); }

void TableView::init() {
  if (_initialized) return;
  _initialized = true;
  // A scroll view set in the content takes precedence over one on this object.
  if (!_scrollview) _scrollview = getComponent<ScrollRect>();
}

void TableView::setCallback(GetCount onGetCount, GetHeight onGetHeight, CreateItem onCreateItem,
                            UpdateItem onUpdateItem) {
  _onGetCount = std::move(onGetCount);
  _onGetHeight = std::move(onGetHeight);
  _onCreateItem = std::move(onCreateItem);
  _onUpdateItem = std::move(onUpdateItem);
}

void TableView::updateItems() {
  // Lets an owner fill the list before this component's awake has run.
  init();
  ScrollRect* sv = _scrollview.get();
  SceneObject* content = sv ? sv->content.get() : nullptr;
  if (!content) {
    Log::error("content error: TableView \"" + name() + "\" has no scroll view with a content area");
    return;
  }
  Utils::DestroyAllChildren(content, false);
  const int n = _onGetCount ? _onGetCount(this) : 0;
  // Runs downwards from the top: three items of height 130 are placed at 0, -130 and -260, and y
  // ends at -390.
  int y = 0;
  for (int idx = 0; idx < n; ++idx) {
    SceneObject* item = _onCreateItem ? _onCreateItem(this, idx) : nullptr;
    if (item) {
      item->setParent(content, false);
      Transform& t = item->transform();
      t.setLocalPosition({0.0f, static_cast<float>(y), t.localPosition().z});
    }
    // The height counts even when no item was created, which leaves an empty space in that place.
    y -= _onGetHeight ? _onGetHeight(this, idx) : 0;
  }
  // As tall as the items, keeping the content's anchors.
  RectData& r = content->transform().rect();
  const float parentH = content->parent() ? RectLayout::size(content->parent()).y : 0.0f;
  // sizeDelta is measured against the span of the anchors. For 390 of items in a parent 500 high,
  // anchors stretched from 0 to 1 need -110, while anchors that meet at the top need 390.
  r.sizeDelta.y = static_cast<float>(std::abs(y)) - parentH * (r.anchorMax.y - r.anchorMin.y);
  RectLayout::sync(content);
}
