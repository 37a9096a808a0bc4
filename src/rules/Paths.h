#pragma once

namespace rules {

// A name in a folder, the way Windows writes it: the folder, one backslash,
// the name. Every path the program makes is joined here, so the log and the
// boxes show Windows paths.
template <class String>
String JoinPath(const String& folder, const String& name)
{
    return folder + typename String::value_type('\\') + name;
}

}  // namespace rules
