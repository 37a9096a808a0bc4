#pragma once

#include <string>
#include <string_view>

namespace rules {

// The file version "a.b.c.d" from a version resource as stored (the fixed
// part with its signature 0xFEEF04BD); empty when there is none.
std::string FileVersionOf(std::string_view versionResource);

}  // namespace rules
