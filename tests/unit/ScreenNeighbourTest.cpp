#include "../../src/rules/ScreenNeighbour.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using rules::ScreenBox;
using rules::ScreenDirection;

namespace {

// A window's layout, as the screen-reader listing numbers it:
//
//   0 title    [ 40, 10 .. 160, 30)
//   1 close    [170, 10 .. 190, 30)   beside the title, in its rows
//   2 status   [ 40, 50 .. 160, 70)   under the title
//   3 counter  [ 40, 50 .. 160, 70)   the same box as the status
//   4 bar      [ 20, 90 .. 180,100)   under both, wider
//   5 corner   [  0,  0 .. 10, 10)    shares no rows or columns with most
const std::vector<ScreenBox> kLayout = {
    {40, 10, 160, 30}, {170, 10, 190, 30}, {40, 50, 160, 70}, {40, 50, 160, 70}, {20, 90, 180, 100}, {0, 0, 10, 10},
};

struct Step {
    const char* what;
    std::size_t from;
    ScreenDirection direction;
    std::optional<std::size_t> to;
};

}  // namespace

TEST(ScreenNeighbourTest, LeadsToTheNearestBoxWhollyPastTheEdgeThatSharesColumnsOrRows)
{
    const Step steps[] = {
        {"down from the title: the status, first of two equals", 0, ScreenDirection::Down, 2},
        {"up from the counter: the title, past its twin", 3, ScreenDirection::Up, 0},
        {"down from the status: the wider bar, not its twin", 2, ScreenDirection::Down, 4},
        {"up from the bar: the nearer status, first of two equals", 4, ScreenDirection::Up, 2},
        {"right from the title: the close button in its rows", 0, ScreenDirection::Right, 1},
        {"left from the close button: the title", 1, ScreenDirection::Left, 0},
        {"down from the close button: the bar, the only box in its columns", 1, ScreenDirection::Down, 4},
        {"up from the title: nothing shares its columns above", 0, ScreenDirection::Up, std::nullopt},
        {"right from the close button: nothing", 1, ScreenDirection::Right, std::nullopt},
        {"left from the status: the corner shares no rows", 2, ScreenDirection::Left, std::nullopt},
        {"down from the corner: nothing shares its columns", 5, ScreenDirection::Down, std::nullopt},
    };
    for (const Step& step : steps)
        EXPECT_EQ(rules::NearestBeside(kLayout, step.from, step.direction), step.to) << step.what;
}

// Overlapping boxes are not past each other's edges; touching ones are.
TEST(ScreenNeighbourTest, TouchingCountsAndOverlappingDoesNot)
{
    const std::vector<ScreenBox> boxes = {{0, 0, 10, 10}, {0, 10, 10, 20}, {5, 5, 15, 15}};
    EXPECT_EQ(rules::NearestBeside(boxes, 0, ScreenDirection::Down), 1u);
    EXPECT_EQ(rules::NearestBeside(boxes, 2, ScreenDirection::Down), std::nullopt);
    EXPECT_EQ(rules::NearestBeside(boxes, 2, ScreenDirection::Up), std::nullopt);
}
