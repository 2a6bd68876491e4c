#pragma once
// The five failure kinds every part of the program raises. Messages are complete
// and shown to the user unchanged.
#include <exception>
#include <stdexcept>
#include <string>

namespace tolvane {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // Name of the failure's kind, shown when the message is empty.
    virtual const char* kind() const noexcept = 0;
};

// Bad input data or a bad request.
class ValueError : public Error {
public:
    using Error::Error;
    const char* kind() const noexcept override { return "ValueError"; }
};

// A missing component; also the base of UpdateError.
class RuntimeError : public Error {
public:
    using Error::Error;
    const char* kind() const noexcept override { return "RuntimeError"; }
};

// File or network system failures.
class IoError : public Error {
public:
    using Error::Error;
    const char* kind() const noexcept override { return "OSError"; }
};

class FileNotFoundError : public IoError {
public:
    using IoError::IoError;
    const char* kind() const noexcept override { return "FileNotFoundError"; }
};

// Every failure the update client anticipates.
class UpdateError : public RuntimeError {
public:
    using RuntimeError::RuntimeError;
    const char* kind() const noexcept override { return "UpdateError"; }
};

// The message of a failure, or the name of its kind when the message is empty.
std::string failure_text(const std::exception& error);

}  // namespace tolvane
