// The drawn window of one layer as a ring of cells: a row or column shift moves an origin and
// touches only the edge that leaves and the edge that enters.
#pragma once
#include <cstddef>
#include <vector>

namespace tessel {

template <class T>
class CellRing {
 public:
  // All cells empty (a default T).
  void reset(int w, int h) {
    w_ = w > 0 ? w : 0;
    h_ = h > 0 ? h : 0;
    width = w_;
    height = h_;
    ox_ = oy_ = 0;
    cells_.assign(static_cast<std::size_t>(w_) * static_cast<std::size_t>(h_), T{});
  }
  void clear() { reset(0, 0); }
  // Columns and rows, as a Grid has them (read only: reset() sets them).
  int width = 0, height = 0;
  bool has(long gx, long gy) const { return gx >= 1 && gx <= w_ && gy >= 1 && gy <= h_; }
  bool empty() const { return cells_.empty(); }

  // 1-based grid cell.
  T& at(int gx, int gy) { return cells_[index(gx, gy)]; }
  const T& at(int gx, int gy) const { return cells_[index(gx, gy)]; }

  // Row h becomes row 1 (the caller emptied it first); every other row moves one down.
  void rowsDown() { if (h_) oy_ = (oy_ + h_ - 1) % h_; }
  // Row 1 becomes row h; every other row moves one up.
  void rowsUp() { if (h_) oy_ = (oy_ + 1) % h_; }
  // Column w becomes column 1; every other column moves one right.
  void colsRight() { if (w_) ox_ = (ox_ + w_ - 1) % w_; }
  // Column 1 becomes column w; every other column moves one left.
  void colsLeft() { if (w_) ox_ = (ox_ + 1) % w_; }

 private:
  std::size_t index(int gx, int gy) const {
    const int px = (gx - 1 + ox_) % w_;
    const int py = (gy - 1 + oy_) % h_;
    return static_cast<std::size_t>(py) * static_cast<std::size_t>(w_) + static_cast<std::size_t>(px);
  }
  int w_ = 0, h_ = 0, ox_ = 0, oy_ = 0;
  std::vector<T> cells_;
};

}  // namespace tessel
