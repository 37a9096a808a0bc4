#pragma once

#include <stdexcept>
#include <string>

// Errors raised by the component layer. The message is what the standard
// error box shows, in UTF-8.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EResNotFound : public Exception {
public:
    using Exception::Exception;
};

class EFCreateError : public Exception {
public:
    using Exception::Exception;
};

class EWriteError : public Exception {
public:
    using Exception::Exception;
};

// A native window the system would not create, with the system's reason.
class EWindowCreateError : public Exception {
public:
    EWindowCreateError(const std::string& windowClass, const std::string& reason)
        : Exception("Cannot create the window \"" + windowClass + "\". " + reason)
    {
    }
};

// A window description that names something the layer does not know.
class EComponentError : public Exception {
public:
    using Exception::Exception;
};
