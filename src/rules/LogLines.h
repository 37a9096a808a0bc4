#pragma once

#include <string>
#include <string_view>

namespace rules {

// A moment in UTC, as the system gives it.
struct UtcTime {
    int year, month, day, hour, minute, second;
};

// One line of the run's log: the ISO 8601 UTC time, a blank, the event and
// a CR LF ("2026-12-16T07:05:09Z written C:\...\x.mp3 (8124 bytes)").
std::string LogLine(const UtcTime& time, std::string_view event);

}  // namespace rules
