/*
 * Runs the six time fields through one table of value, width and following character, then adds
 * the event unchanged.
 */
#include "LogLines.h"

namespace rules {

namespace {

// Zero-padded decimal; no printf, which would bring its whole machinery in.
void Append(std::string& text, int value, int width)
{
    std::string digits = std::to_string(value);
    // The test keeps the unsigned subtraction from wrapping when the digits outgrow the width: 7
    // at width 2 gives "07", 123 stays "123".
    text.append(digits.size() < static_cast<size_t>(width) ? width - digits.size() : 0, '0');
    text += digits;
}

}  // namespace

std::string LogLine(const UtcTime& t, std::string_view event)
{
    const struct {
        int value;
        int width;
        char after;
    } fields[] = {{t.year, 4, '-'}, {t.month, 2, '-'}, {t.day, 2, 'T'},
                  {t.hour, 2, ':'}, {t.minute, 2, ':'}, {t.second, 2, 'Z'}};
    std::string line;
    for (const auto& field : fields) {
        Append(line, field.value, field.width);
        line += field.after;
    }
    line += ' ';
    line += event;
    line += "\r\n";
    return line;
}

}  // namespace rules
