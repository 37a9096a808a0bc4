/*
 * Checks rules::DecimalText against std::to_string at zero, at changes of digit count, around the
 * 32-bit limits and at both ends of long long, whose lowest value has no positive counterpart.
 */
#include "../../src/rules/DecimalText.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

TEST(DecimalTextTest, WritesEveryRangeAsTheLibraryDoes)
{
    for (const long long value : {0LL, 7LL, -1LL, 10LL, 100LL, 1000000000LL, 2147483647LL, 2147483648LL,
                                  -2147483649LL, 4294967285LL, 4294967296LL, 999999999999999999LL, 1000000000000000000LL,
                                  LLONG_MAX, LLONG_MIN, LLONG_MIN + 1}) {
        EXPECT_EQ(rules::DecimalText(value), std::to_string(value));
    }
}
