// Basic types of the window library: texts, errors, events.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

// An 8-bit text in the Windows-1252 code page. Converted to Unicode only where
// a widget set draws it (QtConvert.h, Win32Text.h).
class AnsiString {
public:
    AnsiString() = default;
    AnsiString(const char *bytes) : bytes_(bytes ? bytes : "") {}
    AnsiString(std::string bytes) : bytes_(std::move(bytes)) {}

    const char *c_str() const { return bytes_.c_str(); }
    const std::string &Bytes() const { return bytes_; }
    int Length() const { return static_cast<int>(bytes_.size()); }
    bool IsEmpty() const { return bytes_.empty(); }

    friend AnsiString operator+(const AnsiString &a, const AnsiString &b)
    {
        return AnsiString(a.bytes_ + b.bytes_);
    }
    friend bool operator==(const AnsiString &a, const AnsiString &b) = default;

private:
    std::string bytes_;
};

// The library's errors carry a message meant for the user.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string &message) : std::runtime_error(message) {}
    AnsiString Message() const { return AnsiString(what()); }
};

// A malformed window description; the message names the line.
class EParserError : public Exception {
public:
    using Exception::Exception;
};

// A description that does not fit the classes it names.
class EReadError : public Exception {
public:
    using Exception::Exception;
};

// A rectangle on the screen by its edges, right and bottom excluded.
struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    friend bool operator==(const TRect &a, const TRect &b) = default;
};

class TObject {
public:
    virtual ~TObject() = default;
};

// A handler bound to its object, as the event properties hold it.
using TNotifyEvent = std::function<void(TObject *Sender)>;
