#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace rules {

// A rectangle on the screen: left and top inside, right and bottom just past.
struct ScreenBox {
    long left, top, right, bottom;
};

enum class ScreenDirection { Up, Down, Left, Right };

// Where "up", "down", "left" and "right" lead from boxes[from]: the nearest
// box wholly past that edge that shares columns (up, down) or rows (left,
// right) with it; the first in the list among equals; none when there is
// none.
std::optional<std::size_t> NearestBeside(const std::vector<ScreenBox>& boxes, std::size_t from,
                                         ScreenDirection direction);

}  // namespace rules
