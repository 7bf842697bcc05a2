/*
 * Turns parallel lists into table rows. onEnable() calls refresh(), which gives the TableView its
 * callbacks and has it rebuild; the row callback then fills a template copy, taking the number
 * from valueText(). Stored values are read while a row is made, so a later change shows only after
 * another refresh().
 */
#include "ui/RecordsTable.h"

#include "core/Lang.h"
#include "platform/prefs/Prefs.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/ObjectTemplate.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "ui/TableView.h"

REGISTER_COMPONENT(RecordsTable) {
  t.field("table", &RecordsTable::table);
  t.field("rowTemplate", &RecordsTable::rowTemplate);
  t.field("rowHeight", &RecordsTable::rowHeight);
  t.field("keys", &RecordsTable::keys);
  t.field("labels", &RecordsTable::labels);
  t.field("formats", &RecordsTable::formats);
  t.field("offsets", &RecordsTable::offsets);
  t.field("evenColor", &RecordsTable::evenColor);
  t.field("oddColor", &RecordsTable::oddColor);
}

namespace {
// Lets the lists differ in length: a missing entry becomes `def`. The number of rows depends on
// `keys` alone.
template <class T>
T itemOr(const std::vector<T>& v, int i, T def) {
  return i >= 0 && i < static_cast<int>(v.size()) ? v[static_cast<size_t>(i)] : def;
}
void setText(SceneObject* row, const char* child, const std::string& s) {
  SceneObject* o = row->findChild(child);
  if (Text* t = o ? o->getComponent<Text>() : nullptr) t->text = s;
}
}  // namespace

std::string RecordsTable::valueText(int idx) const {
  // Full names: the menu reads another game's progress without its scope.
  const std::string key = itemOr<std::string>(keys, idx, "");
  // A stored 4 with offset 1 gives 5; a key never stored counts as 0 and gives 1.
  const int v = Prefs::getInt(key, 0) + itemOr(offsets, idx, 0);
  const std::string format = itemOr<std::string>(formats, idx, "");
  return format.empty() ? Lang::number(v) : Lang::text(format, {{"value", int64_t{v}}});
}

void RecordsTable::onEnable() { refresh(); }

void RecordsTable::refresh() {
  TableView* tv = table.get();
  if (!tv || !rowTemplate) return;
  // The table keeps these callbacks after refresh() returns, so they hold a Ref and report no rows
  // once this component is gone.
  Ref<RecordsTable> self(this);
  tv->setCallback([self](TableView*) { return self ? static_cast<int>(self->keys.size()) : 0; },
                  [self](TableView*, int) { return self ? self->rowHeight : 0; },
                  [self](TableView*, int idx) -> SceneObject* {
                    RecordsTable* r = self.get();
                    SceneObject* row = r ? r->rowTemplate->instantiate(nullptr) : nullptr;
                    if (!row) return nullptr;
                    // Must equal what the height callback returns, since the table stacks rows by
                    // that figure; a difference would leave gaps or overlaps.
                    row->transform().rect().sizeDelta.y = static_cast<float>(r->rowHeight);
                    setText(row, "label", Lang::text(itemOr<std::string>(r->labels, idx, "")));
                    setText(row, "value", r->valueText(idx));
                    if (SceneObject* bg = row->findChild("bg"))
                      if (Image* i = bg->getComponent<Image>()) i->color = idx % 2 ? r->oddColor : r->evenColor;
                    return row;
                  },
                  nullptr);
  tv->updateItems();
}
