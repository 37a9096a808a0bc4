#pragma once

namespace rules {

// Tells whether a byte opens a double-byte character of the system's ANSI code
// page. The rules take it as a parameter so that they stay free of Win32 and
// can be tested natively with a stand-in code page.
using LeadByteTest = bool (*)(unsigned char);

inline bool NoLeadBytes(unsigned char) { return false; }

}  // namespace rules
