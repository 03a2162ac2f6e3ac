// The error kinds a calculation or a save can raise. Each carries the exact
// message the user sees (before the error box adds its full stop).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace hensai {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EConvertError : public Error {
public:
    using Error::Error;
    static EConvertError NotInteger(const std::string& text);
    static EConvertError NotReal(const std::string& text);
};

class EIntOverflow : public Error {
public:
    EIntOverflow();
    explicit EIntOverflow(const std::string& message) : Error(message) {}
};

class EZeroDivide : public Error {
public:
    EZeroDivide();
    explicit EZeroDivide(const std::string& message) : Error(message) {}
};

class EInvalidOp : public Error {
public:
    EInvalidOp();
    explicit EInvalidOp(const std::string& message) : Error(message) {}
};

class EOverflow : public Error {
public:
    EOverflow();
    explicit EOverflow(const std::string& message) : Error(message) {}
};

class EFCreateError : public Error {
public:
    explicit EFCreateError(const std::string& path);
    // With why, where the plain message would leave the user guessing.
    EFCreateError(const std::string& path, const std::string& why);
};

// A prepayment or rate change that cannot be placed: an amount below 1, a
// date that no row carries.
class EEventError : public Error {
public:
    using Error::Error;
};

class EWriteError : public Error {
public:
    EWriteError();
};

// Raises an error of the same kind as `error`, its message preceded by
// "name: ", so that the user learns what the error came from.
[[noreturn]] void RaiseNamed(const Error& error, const std::string& name);

// The error box's rule: a full stop is appended unless the message is empty
// or ends in a single-byte character of code 0x2E or lower.
std::string WithFullStop(std::string message);

// The length of the valid UTF-8 sequence at the start of `text`, or 0.
std::size_t Utf8Length(std::string_view text);

// Control characters and bytes that are not UTF-8 shown as \xNN, so that a
// message can quote any text: none acts on a terminal or garbles it, and a
// NUL byte does not end the message.
std::string Printable(std::string_view text);

}  // namespace hensai
