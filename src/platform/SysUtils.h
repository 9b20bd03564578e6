#pragma once
// The class library's exception family, as the core raises and catches it.
// Message texts are Windows-1251 bytes, like every text of the core.

#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    std::string Message;
};

// A silent abort: the user has already been told (or needs no telling).
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};

// A file could not be opened, read, written or renamed.
class EInOutError : public Exception {
public:
    using Exception::Exception;
    EInOutError(std::string message, int error) : Exception(std::move(message)), Errno(error) {}
    // The system's error number when a system call failed, else 0: a
    // caller that words the failure itself gives its reason in its own
    // language (SystemErrorText).
    int Errno = 0;
};

// Memory for a buffer could not be had.
class EOutOfMemory : public Exception {
public:
    using Exception::Exception;
};

// Outside input (a page, chip, layout or translation file) is damaged.
class EDamagedFile : public Exception {
public:
    using Exception::Exception;
};
