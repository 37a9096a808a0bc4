/*
 * Makes one pass over the boxes, giving each one except the start a gap in the wanted direction,
 * and keeps the smallest gap that is not negative.
 */
#include "ScreenNeighbour.h"

namespace rules {

std::optional<std::size_t> NearestBeside(const std::vector<ScreenBox>& boxes, std::size_t from,
                                         ScreenDirection direction)
{
    // at() throws std::out_of_range when `from` is outside the list, which includes an empty list.
    const ScreenBox& start = boxes.at(from);
    std::optional<std::size_t> nearest;
    long nearestGap = 0;
    for (std::size_t index = 0; index < boxes.size(); ++index) {
        if (index == from)
            continue;
        const ScreenBox& box = boxes[index];
        // Strict comparisons fit the exclusive right and bottom edges: columns 0 to 10 and 10 to
        // 20 share nothing.
        const bool sharesColumns = box.left < start.right && start.left < box.right;
        const bool sharesRows = box.top < start.bottom && start.top < box.bottom;
        // How far past the edge the box lies; negative: not wholly past it.
        long gap = -1;
        switch (direction) {
        case ScreenDirection::Up:
            gap = sharesColumns ? start.top - box.bottom : -1;
            break;
        case ScreenDirection::Down:
            gap = sharesColumns ? box.top - start.bottom : -1;
            break;
        case ScreenDirection::Left:
            gap = sharesRows ? start.left - box.right : -1;
            break;
        case ScreenDirection::Right:
            gap = sharesRows ? box.left - start.right : -1;
            break;
        }
        // Going up from top 50, a box with bottom 50 touches and has gap 0, bottom 40 gives 10,
        // and bottom 60 gives -10 and is out. The strict < leaves an earlier box in place on a
        // tie.
        if (gap >= 0 && (!nearest || gap < nearestGap)) {
            nearest = index;
            nearestGap = gap;
        }
    }
    return nearest;
}

}  // namespace rules
