#include "DecimalText.h"

namespace rules {

std::string DecimalText(long long value)
{
    // Each digit counts how often its power of ten goes into what is left.
    static constexpr unsigned long long kPowers[] = {
        10000000000000000000ULL, 1000000000000000000ULL, 100000000000000000ULL, 10000000000000000ULL,
        1000000000000000ULL, 100000000000000ULL, 10000000000000ULL, 1000000000000ULL, 100000000000ULL,
        10000000000ULL, 1000000000ULL, 100000000ULL, 10000000ULL, 1000000ULL, 100000ULL, 10000ULL,
        1000ULL, 100ULL, 10ULL, 1ULL,
    };
    // In unsigned arithmetic, so that the most negative value has its size.
    const unsigned long long magnitude = static_cast<unsigned long long>(value);
    unsigned long long rest = value < 0 ? 0 - magnitude : magnitude;
    std::string text = value < 0 ? "-" : "";
    for (const unsigned long long power : kPowers) {
        char digit = '0';
        while (rest >= power) {
            rest -= power;
            ++digit;
        }
        if (digit != '0' || text.size() > (value < 0 ? 1u : 0u) || power == 1)
            text += digit;
    }
    return text;
}

}  // namespace rules
