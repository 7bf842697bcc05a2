/*
 * Packs label rasters into square pages by shelves, rows that fill left to right and take their
 * height from their first slot. A request is answered from its key's present slot if it still
 * fits, else from a returned slot or a shelf of some page, then from a new page, and last from the
 * room of slots not asked for this frame. Only the bookkeeping is done here: a version of 0 tells
 * the caller to send the pixels.
 */
#include "platform/ui/TextAtlas.h"

#include <algorithm>

namespace {
// Room to grow: a counter gaining a digit keeps its slot.
int roomFor(int n, int step) { return (n + step - 1) / step * step; }
}  // namespace

void TextAtlas::clear() {
  m_pages.clear();
  m_slots.clear();
}

bool TextAtlas::take(int page, int w, int h, Slot& out) {
  Page& p = m_pages[static_cast<size_t>(page)];
  for (size_t i = 0; i < p.free.size(); ++i) {
    const Slot& f = p.free[i];
    // A returned slot is handed out whole, so one over twice the height asked for is passed over
    // to keep small labels from using up tall slots.
    if (f.w >= w && f.h >= h && f.h <= h * 2) {
      out = f;
      p.free.erase(p.free.begin() + static_cast<long>(i));
      return true;
    }
  }
  for (Shelf& s : p.shelves) {
    if (h <= s.h && h * 2 > s.h && s.x + w <= m_side) {
      out = Slot{page, s.x, s.y, w, s.h, 0, 0};
      s.x += w;
      return true;
    }
  }
  if (p.top + h > m_side || w > m_side) return false;
  p.shelves.push_back(Shelf{p.top, h, w});
  out = Slot{page, 0, p.top, w, h, 0, 0};
  p.top += h;
  return true;
}

bool TextAtlas::evictUnseen(uint64_t frame) {
  bool any = false;
  for (auto it = m_slots.begin(); it != m_slots.end();) {
    if (it->second.seen == frame) {
      ++it;
      continue;
    }
    Slot s = it->second;
    s.version = 0;
    m_pages[static_cast<size_t>(s.page)].free.push_back(s);
    it = m_slots.erase(it);
    any = true;
  }
  return any;
}

TextAtlas::Slot* TextAtlas::place(uint64_t key, int w, int h, uint64_t frame) {
  const int needW = w + 2, needH = h + 2;
  if (needW > m_side || needH > m_side) return nullptr;
  auto it = m_slots.find(key);
  if (it != m_slots.end()) {
    Slot& s = it->second;
    if (s.w >= needW && s.h >= needH) {
      s.seen = frame;
      return &s;
    }
    // Grown past its room: give the slot back and find a bigger one.
    Slot old = s;
    old.version = 0;
    m_pages[static_cast<size_t>(old.page)].free.push_back(old);
    m_slots.erase(it);
  }
  // A 50 x 20 raster needs 52 x 22 with its border and gets 64 x 24, so it can grow to 62 x 22 in
  // place.
  const int roomW = std::min(m_side, roomFor(needW, 16)), roomH = std::min(m_side, roomFor(needH, 4));
  Slot got;
  bool ok = false;
  for (int attempt = 0; attempt < 2 && !ok; ++attempt) {
    for (int p = 0; p < pages() && !ok; ++p) ok = take(p, roomW, roomH, got);
    if (!ok && pages() < m_maxPages) {
      m_pages.emplace_back();
      ok = take(pages() - 1, roomW, roomH, got);
    }
    // Slots seen this frame are kept, as quads already collected sample them; a second try is
    // worthwhile only if something was given back.
    if (!ok && !evictUnseen(frame)) break;
  }
  if (!ok) return nullptr;
  got.seen = frame;
  got.version = 0;
  return &(m_slots[key] = got);
}
