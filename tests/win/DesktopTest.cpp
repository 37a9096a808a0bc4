// Whether a person can see the run's window station: where nobody can, no
// window and no box may wait for an answer.
#include "../../src/system/Desktop.h"
#include "../../src/system/Handles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

// The test's own station is the one Wine shows; one made here is seen by
// nobody, as a service's is.
TEST(DesktopTest, VisibleOnlyWhereAPersonCanSeeIt)
{
    std::string whyNot;
    EXPECT_TRUE(DesktopIsVisible(whyNot));
    EXPECT_EQ(whyNot, "");

    const HWINSTA shown = ::GetProcessWindowStation();
    const UniqueWindowStation hidden(::CreateWindowStationW(L"QvTestHiddenStation", 0, WINSTA_ALL_ACCESS, nullptr));
    ASSERT_TRUE(hidden) << ::GetLastError();
    ASSERT_TRUE(::SetProcessWindowStation(hidden.get()));
    const bool visibleThere = DesktopIsVisible(whyNot);
    ASSERT_TRUE(::SetProcessWindowStation(shown));
    EXPECT_FALSE(visibleThere);
    EXPECT_EQ(whyNot, "") << "the flags were read";
}

}  // namespace
