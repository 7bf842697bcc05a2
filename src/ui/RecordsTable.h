#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Color.h"
#include "platform/base/Ref.h"
#include "platform/scene/Component.h"

class ObjectTemplate;
class TableView;

// One game's stored values as rows of a TableView: row i shows the text of
// the text key labels[i] and v = the stored int under keys[i] + offsets[i],
// written by the text key formats[i] as its {value} (v alone where the
// format is empty). Keys are full
// store names ("balloongun.current_level", "coins"). Filled each time the
// object is shown.
class RecordsTable : public Component {
 public:
  Ref<TableView> table;
  std::shared_ptr<ObjectTemplate> rowTemplate;  // children "bg", "label", "value"
  int rowHeight = 130;
  std::vector<std::string> keys;
  std::vector<std::string> labels;
  std::vector<std::string> formats;
  std::vector<int> offsets;
  Color evenColor{0.95f, 0.97f, 1.0f, 1.0f};
  Color oddColor{1.0f, 1.0f, 1.0f, 1.0f};

  // The text of row `idx`'s value.
  std::string valueText(int idx) const;
  void refresh();

  void onEnable() override;
};
