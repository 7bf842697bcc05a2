/*
 * Builds the records screen by editing template JSON before it becomes objects. awake() walks the
 * menu's games once, and each pass makes a tab and a view that share one index, so "tab_2" and
 * "view_2" belong to the same game. The view gets no values, only the lists from which its
 * RecordsTable later reads them.
 */
#include "ui/RecordTabs.h"

#include <algorithm>
#include <string>

#include "core/Games.h"
#include "core/GlobalData.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/ObjectTemplate.h"
#include "ui/GameRows.h"

REGISTER_COMPONENT(RecordTabs) {
  t.field("tabTemplate", &RecordTabs::tabTemplate);
  t.field("viewTemplate", &RecordTabs::viewTemplate);
  t.field("tabStep", &RecordTabs::tabStep);
  t.field("tabGap", &RecordTabs::tabGap);
  t.field("tabY", &RecordTabs::tabY);
  t.field("row", &RecordTabs::row);
}

void RecordTabs::awake() {
  const auto games = Games::onMenu();
  const int n = static_cast<int>(games.size());
  // At most `tabStep`, less when the row is short: 4 games keep 230 (920 / 4), 5 games get 184.
  // The test on n avoids a division by zero.
  const float step = n > 0 ? std::min(tabStep, row / static_cast<float>(n)) : tabStep;
  for (int i = 0; i < n; ++i) {
    const Games::Game& g = *games[static_cast<size_t>(i)];
    const std::string index = std::to_string(i);
    if (tabTemplate)
      GameRows::instantiate(*tabTemplate, gameObject(), [&](Json& tab) {
        tab["name"] = "tab_" + index;
        tab["rect"]["anchoredPosition"] = {GameRows::spread(i, n, step), tabY};
        // Only squeezed tabs are resized, here to 184 - 10 = 174; otherwise the template's own
        // width stays.
        if (step < tabStep) tab["rect"]["sizeDelta"][0] = step - tabGap;
        GameRows::component(GameRows::child(tab, "title"), "Text")["key"] = g.tab;
      });
    if (viewTemplate)
      GameRows::instantiate(*viewTemplate, gameObject(), [&](Json& view) {
        view["name"] = "view_" + index;
        // Full store names: the records screen opens in the menu, outside every scope.
        Json keys = {GlobalData::scopedKey(g.scene, GlobalData::KEY_CURRENT_LEVEL)};
        // The four lists are read by position, so an entry added to one needs its partner in the
        // others.
        Json labels = {"records.level_reached"}, formats = {"records.value_level"}, offsets = {1};
        for (const Games::Record& r : g.upgrades) {
          keys.push_back(GlobalData::scopedKey(g.scene, r.key));
          labels.push_back(r.label);
          formats.push_back("records.value_upgrade");
          offsets.push_back(1);
        }
        // The coins key goes in unscoped, and the empty format shows the bare number.
        keys.push_back(GlobalData::KEY_COINS);
        labels.push_back("records.coins");
        formats.push_back("");
        offsets.push_back(0);
        Json& table = GameRows::component(view, "RecordsTable");
        table["keys"] = keys;
        table["labels"] = labels;
        table["formats"] = formats;
        table["offsets"] = offsets;
        GameRows::component(GameRows::child(view, "badge"), "Image")["color"] = g.colour;
        Json& heading = GameRows::component(GameRows::child(view, "heading"), "Text");
        heading["key"] = g.label;
        heading["color"] = g.colour;
      });
  }
}
