#pragma once

// A block of wall cells, the one shape for a selection, a block a command goes to and the
// cells a command shows: rows and columns 0-based, bounds included, empty by default. Its
// fields are named wherever one is made (CellBlock{.top = 0, .left = 1, ...}); a frame that
// wants them in another order says so where its bytes are made.

namespace tessara::link {

struct CellBlock {
    int top = 0;
    int left = 0;
    int bottom = -1;
    int right = -1;

    static constexpr CellBlock cell(int row, int column)
    {
        return {.top = row, .left = column, .bottom = row, .right = column};
    }
    [[nodiscard]] constexpr bool empty() const { return bottom < top || right < left; }
    [[nodiscard]] constexpr bool isSingleCell() const { return top == bottom && left == right; }
    [[nodiscard]] constexpr bool contains(int row, int column) const
    {
        return row >= top && row <= bottom && column >= left && column <= right;
    }
    bool operator==(const CellBlock&) const = default;
};

} // namespace tessara::link
