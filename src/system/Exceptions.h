#pragma once

#include "../rules/Error.h"

#include <windows.h>

#include <string>

// Errors raised by the services and the component layer. The message is
// what the standard error box shows, in UTF-8.
class Exception : public rules::Error {
public:
    using rules::Error::Error;
};

class EResNotFound : public Exception {
public:
    using Exception::Exception;
};

class EWriteError : public Exception {
public:
    using Exception::Exception;
};

// The system's words for an error code, without the full stop and line end
// at their end; empty for a code without words.
std::string SystemText(unsigned long code);

// A call to the system that failed, made right after the call. It reads
// GetLastError() itself, before anything else runs; `describe` then makes
// the message from the system's words for the code:
//   throw ESystemError([&](const std::string& reason) { return "Cannot ... " + reason; });
class ESystemError : public Exception {
public:
    template <class Describe>
    explicit ESystemError(Describe describe) : ESystemError(::GetLastError(), describe)
    {
    }
    template <class Describe>
    ESystemError(unsigned long code, Describe describe) : Exception(describe(SystemText(code))), code_(code)
    {
    }
    unsigned long Code() const { return code_; }

private:
    unsigned long code_;
};

// A file the system would not create.
class EFCreateError : public ESystemError {
public:
    using ESystemError::ESystemError;
};
