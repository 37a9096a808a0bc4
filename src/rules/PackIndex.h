#pragma once

#include "Error.h"

#include <string>
#include <string_view>
#include <vector>

namespace rules {

// One item the executable carries: the file that holds it and the type and
// name it is stored under.
struct PackResource {
    std::string type;
    std::string name;  // upper case, as stored
    std::string file;  // the manifest line that names it
};

struct PackError : Error {
    using Error::Error;
};

// Works out, with the same rules the installer uses at run time, which item
// each manifest line asks for, and checks that the pack is whole: every line
// names one item, every file is named by one line, no two lines give the same
// key, no file name is a device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9),
// and every stored name is upper-case letters and digits (not digits alone,
// which would read as a number).
std::vector<PackResource> IndexPack(std::string_view manifest, const std::vector<std::string>& files);

}  // namespace rules
