#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

// Where labels' rasters sit in the UI's shared pages, so labels draw from one
// texture and a changed label sends only its own rectangle. Each raster gets
// a slot one texel larger all round, filled with copies of its edge (what
// clamping its own texture would sample), and some room to grow. A slot not
// asked for in a frame stays until its room is wanted; pages are square.
class TextAtlas {
 public:
  struct Slot {
    int page = -1;
    int x = 0, y = 0;  // the slot's corner; the raster starts one texel in
    int w = 0, h = 0;  // room, border included
    uint64_t version = 0;  // of the raster the page holds there (0: none yet)
    uint64_t seen = 0;  // the last frame that asked for it
  };

  static constexpr int kPageSide = 512, kMaxPages = 4;
  explicit TextAtlas(int pageSide = kPageSide, int maxPages = kMaxPages) : m_side(pageSide), m_maxPages(maxPages) {}

  int pageSide() const { return m_side; }
  int pages() const { return static_cast<int>(m_pages.size()); }
  // The slot for raster `key` of `w` x `h` texels this frame, or null when
  // it fits no page (it then draws from its own texture). A slot whose
  // version differs from the raster's needs its pixels sent.
  Slot* place(uint64_t key, int w, int h, uint64_t frame);
  // Forgets every slot (a new context: the pages are gone).
  void clear();

 private:
  struct Shelf {
    int y = 0, h = 0, x = 0;  // x: where its free part starts
  };
  struct Page {
    std::vector<Shelf> shelves;
    int top = 0;  // where the next shelf starts
    std::vector<Slot> free;  // slots given back, reused whole
  };
  bool take(int page, int w, int h, Slot& out);
  bool evictUnseen(uint64_t frame);

  int m_side, m_maxPages;
  std::vector<Page> m_pages;
  std::unordered_map<uint64_t, Slot> m_slots;
};
