#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace brelvanto {

// A JSON document (RFC 8259) held as it was written: members in their order, numbers as their
// text. Only as much JSON as a small settings document needs, and strictly: the reader takes
// exactly the RFC's grammar, well-formed UTF-8 only, and no object with a key twice.
struct TJsonMember;

struct TJsonValue {
    enum class TKind { jkNull, jkBool, jkNumber, jkString, jkArray, jkObject };

    TKind Kind = TKind::jkNull;
    bool Bool = false;
    std::string Text; // a string's value, or a number as written
    std::vector<TJsonValue> Array;
    std::vector<TJsonMember> Object;

    static TJsonValue Boolean(bool Value);
    static TJsonValue Number(long long Value);
    static TJsonValue String(std::string Value);
    static TJsonValue EmptyArray();
    static TJsonValue EmptyObject();
    // Appends a member to an object; the caller keeps the keys unique.
    TJsonValue& Add(std::string Key, TJsonValue Value);
};

struct TJsonMember {
    std::string Key;
    TJsonValue Value;
};

// Text that is not one well-formed JSON document. what() gives the line and column and what
// is wrong; Where() names the member being read, as a path such as "recipients" entry 2
// "name", or is empty at the top.
class TJsonError : public std::runtime_error {
public:
    TJsonError(const std::string& Message, std::string Where)
        : std::runtime_error(Message), Where_(std::move(Where)) {}
    const std::string& Where() const { return Where_; }

private:
    std::string Where_;
};

// Reads one document; blanks around it and a UTF-8 byte order mark before it are allowed.
TJsonValue ParseJson(const std::string& Text);

// Writes a document two blanks to a level, one member or entry a line, "\n" after every line.
// Strings must be UTF-8; they are written as they are but for " \ and control characters.
std::string WriteJson(const TJsonValue& Value);

} // namespace brelvanto
