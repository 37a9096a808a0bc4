// The C++ library's error paths, ours in place of libstdc++'s, as is its
// terminate handler (UnexpectedError.cpp). The library's own build
// std::logic_error and its kin, which keep their text in the older,
// reference-counted string and bring that whole string into the program.
// Each of ours throws with the same words: the ones that carry a text throw
// our own error, which every catch site here handles as a std::exception,
// as it did the library's.
#include "rules/Error.h"

#include <cstdarg>
#include <cstddef>
#include <exception>
#include <new>
#include <string>
#include <typeinfo>

namespace {

[[noreturn]] void Throw(const char* what)
{
    throw rules::Error(what);
}

// The library's message formats hold only "%zu", "%s" and "%%".
std::string Formatted(const char* format, va_list arguments)
{
    std::string text;
    for (const char* at = format; *at; ++at) {
        if (at[0] == '%' && at[1] == 'z' && at[2] == 'u') {
            text += std::to_string(va_arg(arguments, std::size_t));
            at += 2;
        } else if (at[0] == '%' && at[1] == 's') {
            text += va_arg(arguments, const char*);
            ++at;
        } else if (at[0] == '%' && at[1] == '%') {
            text += '%';
            ++at;
        } else {
            text += *at;
        }
    }
    return text;
}

}  // namespace

namespace std {

void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_bad_cast() { throw bad_cast(); }
void __throw_bad_typeid() { throw bad_typeid(); }
void __throw_bad_exception() { throw bad_exception(); }

void __throw_logic_error(const char* what) { Throw(what); }
void __throw_domain_error(const char* what) { Throw(what); }
void __throw_invalid_argument(const char* what) { Throw(what); }
void __throw_length_error(const char* what) { Throw(what); }
void __throw_out_of_range(const char* what) { Throw(what); }
void __throw_runtime_error(const char* what) { Throw(what); }
void __throw_range_error(const char* what) { Throw(what); }
void __throw_overflow_error(const char* what) { Throw(what); }
void __throw_underflow_error(const char* what) { Throw(what); }

void __throw_out_of_range_fmt(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string text;
    try {
        text = Formatted(format, arguments);
    } catch (...) {
        // Formatting may run out of memory; the list is ended on every path.
        va_end(arguments);
        throw;
    }
    va_end(arguments);
    throw rules::Error(std::move(text));
}

}  // namespace std
