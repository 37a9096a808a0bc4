#pragma once

#include <string>
#include <string_view>
#include <vector>

// An ordered list of text lines, loaded from bytes by the manifest's line
// rules.
class TStringList {
public:
    void LoadFromBytes(std::string_view bytes);

    size_t Count() const { return lines_.size(); }
    const std::string& operator[](size_t index) const { return lines_[index]; }

private:
    std::vector<std::string> lines_;
};
