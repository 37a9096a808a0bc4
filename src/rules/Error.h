#pragma once

#include <exception>
#include <string>
#include <utility>

namespace rules {

// The base of the program's errors: the message in an ordinary string.
// std::runtime_error keeps its text in the library's older, reference-counted
// string, and one use of it links that whole string into the program.
class Error : public std::exception {
public:
    explicit Error(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

}  // namespace rules
