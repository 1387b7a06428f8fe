// A layer's light grid: the entries the lights leave at its locs, in a pool that follows the lit
// cells. The lighting code, its tests and benches use it; a map layer holds it by pointer.
#pragma once
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "tessel/model.hpp"

namespace tessel {

// The colour one light leaves at one loc.
struct LightColor {
  double r = 0, g = 0, b = 0;
};
// A layer's light entries: at each loc, the colour that each light leaves there, in the order the
// entries were made. Memory follows the lit cells: a per-loc index, made at the first entry, into
// one pool of entries shared by the whole layer.
class LightGrid {
 public:
  int width = 0;
  int height = 0;

  // An empty grid of w x h locs.
  void assign(int w, int h);
  bool has(int x, int y) const { return x >= 1 && y >= 1 && x <= width && y <= height; }
  // The entry of light `id` at a loc of the grid, or null.
  LightColor* find(int x, int y, int id);
  const LightColor* find(int x, int y, int id) const { return const_cast<LightGrid*>(this)->find(x, y, id); }
  // The entry of light `id` at a loc of the grid; a new one (black) is appended when there is
  // none, and `added` tells which. The reference holds until the entry is removed or the grid
  // cleared.
  LightColor& entry(int x, int y, int id, bool& added) {
    if (head_.empty()) makeIndex();
    std::uint32_t* link = &head_[index(x, y)];
    for (std::uint32_t n = *link; n != 0; n = *link) {
      Node& e = node(n);
      if (e.id == id) {
        added = false;
        return e.colour;
      }
      link = &e.next;
    }
    added = true;
    return append(*link, id);
  }
  // New entries of light `id`, which has none at these locs: at the n locs along row y from x,
  // the colours given, each after its loc's other entries.
  void appendRun(int x, int y, int n, int id, const LightColor* colours) {
    if (head_.empty()) makeIndex();
    std::uint32_t* head = &head_[index(x, y)];
    for (int k = 0; k < n;) {
      if (free_ != 0) {  // unused nodes go first, one at a time
        std::uint32_t* link = head + k;
        while (*link != 0) link = &node(*link).next;
        append(*link, id) = colours[k++];
        continue;
      }
      // Fresh nodes follow one another in the current block.
      const int b = blockOf(used_);
      Node* block = blocks_[static_cast<std::size_t>(b)].get();
      if (!block) block = addBlock(b);
      const std::size_t taken = used_ - blockStart(b);
      const std::size_t room = (std::size_t{kFirstBlock} << b) - taken;
      const int end = k + static_cast<int>(std::min(room, static_cast<std::size_t>(n - k)));
      live_ += static_cast<std::size_t>(end - k);
      for (Node* slot = block + taken; k < end; ++k, ++slot) {
        std::uint32_t* link = head + k;
        while (*link != 0) link = &node(*link).next;
        *link = ++used_;
        new (slot) Node{id, 0, colours[k]};
      }
    }
  }
  // Takes the entry of light `id` out of a loc of the grid; false when there was none.
  bool remove(int x, int y, int id);
  // f(id, colour) for every entry at a loc of the grid, in the order they were made.
  template <class F>
  void visit(int x, int y, F&& f) const {
    if (head_.empty()) return;
    for (std::uint32_t n = head_[index(x, y)]; n != 0; n = node(n).next) f(node(n).id, node(n).colour);
  }
  // No entries left; the size stays.
  void clear();
  std::size_t entries() const { return live_; }
  std::size_t bytes() const;

 private:
  struct Node {
    int id = 0;
    std::uint32_t next = 0;  // 1 + the next node of the loc, 0 for none
    LightColor colour;
  };
  // The pool grows in blocks that never move: block k holds kFirstBlock << k nodes, so growing
  // copies nothing and touches no memory before it is used.
  static constexpr unsigned kFirstBlockBits = 6;
  static constexpr std::uint32_t kFirstBlock = 1u << kFirstBlockBits;
  static constexpr int kBlocks = 33 - static_cast<int>(kFirstBlockBits);  // enough for every uint32 node
  struct FreeBlock {
    void operator()(Node* p) const noexcept { ::operator delete(p); }
  };
  // The block of node i (counted from 0), and the first node it holds.
  static int blockOf(std::uint32_t i) { return static_cast<int>(std::bit_width((i >> kFirstBlockBits) + 1)) - 1; }
  static std::uint32_t blockStart(int k) { return ((1u << k) - 1) << kFirstBlockBits; }
  // Node n, counted from 1.
  Node& node(std::uint32_t n) const {
    const std::uint32_t i = n - 1;
    const int k = blockOf(i);
    return blocks_[static_cast<std::size_t>(k)].get()[i - blockStart(k)];
  }
  std::size_t index(int x, int y) const {
    return static_cast<std::size_t>(y - 1) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x - 1);
  }
  void makeIndex();
  // A new black entry of light `id`, linked in at `link` (the end of a loc's chain).
  LightColor& append(std::uint32_t& link, int id) {
    Node* slot = nullptr;
    std::uint32_t fresh = free_;
    if (fresh != 0) {
      slot = &node(fresh);
      free_ = slot->next;
    } else {
      const int k = blockOf(used_);
      Node* block = blocks_[static_cast<std::size_t>(k)].get();
      if (!block) block = addBlock(k);
      slot = block + (used_ - blockStart(k));
      fresh = ++used_;
    }
    link = fresh;
    ++live_;
    return (new (slot) Node{id, 0, LightColor{}})->colour;
  }
  Node* addBlock(int k);
  std::vector<std::uint32_t> head_;  // per loc, 1 + its first node, 0 for none; empty while unlit
  std::array<std::unique_ptr<Node, FreeBlock>, kBlocks> blocks_;
  std::uint32_t used_ = 0;  // nodes handed out from the blocks, free ones included
  std::uint32_t free_ = 0;  // 1 + the first unused node, chained through `next`
  std::size_t live_ = 0;
};

// Gives a layer a new light grid and returns it (empty, of no size until assigned).
inline LightGrid& newLightGrid(MapLayer& layer) {
  layer.lighting.reset(new LightGrid());
  return *layer.lighting;
}

// A grid of stamps over locs, each `fill` until written. The cells are set to the fill a block of
// kBlock at a time when one of them is first written, so the locs nothing stamps cost no pass over
// them and, in fresh storage, no pages.
class StampGrid {
 public:
  int width = 0;
  int height = 0;

  void assign(int w, int h, double fill) {
    width = w > 0 ? w : 0;
    height = h > 0 ? h : 0;
    fill_ = fill;
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    cells_.reset(n ? new double[n] : nullptr);
    filled_.assign((n + kBlock - 1) / kBlock, 0);
  }
  bool has(int x, int y) const { return x >= 1 && y >= 1 && x <= width && y <= height; }
  // 1-based; the caller checks has() first.
  double at(int x, int y) const {
    const std::size_t i = index(x, y);
    return filled_[i / kBlock] ? cells_[i] : fill_;
  }
  double& at(int x, int y) {
    const std::size_t i = index(x, y);
    if (!filled_[i / kBlock]) fillBlock(i / kBlock);
    return cells_[i];
  }
  // `value` at the n locs along row y from x, where they are in the grid.
  void setRun(int x, int y, int n, double value) {
    if (y < 1 || y > height) return;
    const int from = std::max(x, 1), to = std::min(x + n - 1, width);
    if (from > to) return;
    const std::size_t first = index(from, y), last = index(to, y);
    for (std::size_t b = first / kBlock; b <= last / kBlock; ++b)
      if (!filled_[b]) fillBlock(b);
    std::fill(cells_.get() + first, cells_.get() + last + 1, value);
  }
  std::size_t bytes() const {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * sizeof(double) + filled_.capacity();
  }

 private:
  static constexpr std::size_t kBlock = 16;
  std::size_t index(int x, int y) const {
    return static_cast<std::size_t>(y - 1) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x - 1);
  }
  void fillBlock(std::size_t b) {
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t i = b * kBlock, end = std::min(n, i + kBlock); i < end; ++i) cells_[i] = fill_;
    filled_[b] = 1;
  }
  std::unique_ptr<double[]> cells_;   // a cell is read only once its block is filled
  std::vector<std::uint8_t> filled_;  // per block of kBlock cells
  double fill_ = 0;
};

// Gives a map's stamp slot a new grid and returns it (of no size until assigned).
inline StampGrid& newStampGrid(std::unique_ptr<StampGrid, StampGridFree>& slot) {
  slot.reset(new StampGrid());
  return *slot;
}

}  // namespace tessel
