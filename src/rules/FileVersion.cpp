#include "FileVersion.h"

#include "LittleEndian.h"

#include <cstdint>

namespace rules {

std::string FileVersionOf(std::string_view resource)
{
    // The fixed part starts 32-bit aligned; its version words follow the
    // signature and the structure version.
    for (size_t at = 0; at + 16 <= resource.size(); at += 4) {
        if (LittleEndian32(resource, at) != 0xFEEF04BD)
            continue;
        const uint32_t high = LittleEndian32(resource, at + 8);
        const uint32_t low = LittleEndian32(resource, at + 12);
        return std::to_string(high >> 16) + "." + std::to_string(high & 0xFFFF) + "." +
               std::to_string(low >> 16) + "." + std::to_string(low & 0xFFFF);
    }
    return {};
}

}  // namespace rules
