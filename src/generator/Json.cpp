/*
 * Reads JSON text into a tree of TJsonValue and writes such a tree back, indented by two blanks
 * per level. The reader is a recursive descent parser: ReadValue picks a method by the next
 * character, and arrays and objects call it again for what they hold. All its methods share one
 * position and one path of keys and entries, from which Fail builds the place of an error. Numbers
 * stay text in both directions, so they lose no precision.
 */
#include "Json.h"

#include "Utf8.h"

#include <unordered_set>
#include <utility>

namespace brelvanto {

TJsonValue TJsonValue::Boolean(bool Value) {
    TJsonValue Result;
    Result.Kind = TKind::jkBool;
    Result.Bool = Value;
    return Result;
}

// Stores the decimal digits as text, the same form in which the parser delivers a number.
TJsonValue TJsonValue::Number(long long Value) {
    TJsonValue Result;
    Result.Kind = TKind::jkNumber;
    Result.Text = std::to_string(Value);
    return Result;
}

TJsonValue TJsonValue::String(std::string Value) {
    TJsonValue Result;
    Result.Kind = TKind::jkString;
    Result.Text = std::move(Value);
    return Result;
}

TJsonValue TJsonValue::EmptyArray() {
    TJsonValue Result;
    Result.Kind = TKind::jkArray;
    return Result;
}

TJsonValue TJsonValue::EmptyObject() {
    TJsonValue Result;
    Result.Kind = TKind::jkObject;
    return Result;
}

// Appends without looking for an equal key, so the caller has to keep keys unique; ParseJson
// refuses a document in which one comes twice.
TJsonValue& TJsonValue::Add(std::string Key, TJsonValue Value) {
    Object.push_back({std::move(Key), std::move(Value)});
    return Object.back().Value;
}

namespace {

// Deeper than any settings document; a bound keeps a hostile file from exhausting the stack.
constexpr int kMostNesting = 64;

// Serves one document: the position only moves forward in normal reading, and nothing resets it.
// The text is held by reference and must outlive the reader.
class TJsonReader {
public:
    explicit TJsonReader(const std::string& Text) : Text_(Text) {}

    TJsonValue Document() {
        // Skips a UTF-8 byte order mark, which some editors put at the start of a file. On a text
        // shorter than three bytes the comparison simply fails.
        if (Text_.compare(0, 3, "\xef\xbb\xbf") == 0) {
            At_ = 3;
        }
        SkipBlanks();
        TJsonValue Value = ReadValue(0);
        SkipBlanks();
        if (At_ < Text_.size()) {
            Fail("more text after the end of the document");
        }
        return Value;
    }

private:
    [[noreturn]] void Fail(const std::string& What) const {
        // The column counts characters, not bytes, as an editor shows them.
        std::size_t Line = 1;
        std::size_t Column = 1;
        for (std::size_t I = 0; I < At_ && I < Text_.size(); ++I) {
            if (Text_[I] == '\n') {
                ++Line;
                Column = 1;
            } else if ((static_cast<unsigned char>(Text_[I]) & 0xC0) != 0x80) {
                ++Column;
            }
        }
        std::string Where;
        // The throw leaves the methods without popping their steps, but Path_ is read before that,
        // so it still holds the whole way down, such as "recipients" entry 2 "name".
        for (const std::string& Step : Path_) {
            Where += (Where.empty() ? "" : " ") + Step;
        }
        throw TJsonError("line " + std::to_string(Line) + ", column " + std::to_string(Column) +
                             ": " + What,
                         Where);
    }

    bool AtEnd() const { return At_ >= Text_.size(); }
    // Gives NUL at the end, so callers can compare without a bounds check. A NUL byte in the text
    // looks the same, which is why the end itself is tested with AtEnd.
    char Peek() const { return AtEnd() ? '\0' : Text_[At_]; }

    void SkipBlanks() {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) {
            ++At_;
        }
    }

    // Steps over the wanted character or fails with the position still on the one found instead.
    void Expect(char Wanted, const char* Description) {
        if (AtEnd() || Peek() != Wanted) {
            Fail(std::string("expected ") + Description + Found());
        }
        ++At_;
    }

    std::string Found() const {
        if (AtEnd()) {
            return ", found the end of the text";
        }
        const char C = Peek();
        // Only printable ASCII is quoted in a message; a control character or a single byte of a
        // longer UTF-8 sequence would not be readable there.
        if (static_cast<unsigned char>(C) >= 0x20 && static_cast<unsigned char>(C) < 0x7F) {
            return std::string(", found \"") + C + "\"";
        }
        return "";
    }

    // Expects blanks to be skipped already. Depth is the number of arrays and objects around the
    // value, so each of those is read one level deeper. For null, the value is returned as it was
    // constructed.
    TJsonValue ReadValue(int Depth) {
        TJsonValue Value;
        if (AtEnd()) {
            Fail("expected a value, found the end of the text");
        }
        switch (Peek()) {
        case '{':
            Value = ReadObject(Depth + 1);
            break;
        case '[':
            Value = ReadArray(Depth + 1);
            break;
        case '"':
            Value = TJsonValue::String(ReadString());
            break;
        case 't':
            ReadWord("true");
            Value = TJsonValue::Boolean(true);
            break;
        case 'f':
            ReadWord("false");
            Value = TJsonValue::Boolean(false);
            break;
        case 'n':
            ReadWord("null");
            break;
        default:
            if (Peek() == '-' || (Peek() >= '0' && Peek() <= '9')) {
                Value.Kind = TJsonValue::TKind::jkNumber;
                Value.Text = ReadNumber();
            } else {
                Fail("expected a value" + Found());
            }
        }
        return Value;
    }

    // Does not look at what follows the word: in "truex" the "x" is left over, and the caller
    // refuses it as it expects a comma, a closing bracket or the end.
    void ReadWord(const char* Word) {
        const std::string Expected(Word);
        if (Text_.compare(At_, Expected.size(), Expected) != 0) {
            Fail("expected a value" + Found());
        }
        At_ += Expected.size();
    }

    // Checks the JSON grammar and returns the characters unchanged. "-0.5e+3" passes as sign,
    // single zero, point with "5", and exponent sign with "3"; "1." and "-" fail for want of a
    // digit.
    std::string ReadNumber() {
        const std::size_t Start = At_;
        // Steps over a run of digits and tells whether there was at least one.
        const auto Digits = [this] {
            const std::size_t First = At_;
            while (!AtEnd() && Peek() >= '0' && Peek() <= '9') {
                ++At_;
            }
            return At_ > First;
        };
        if (Peek() == '-') {
            ++At_;
        }
        // A leading zero must stand alone, so "0" and "0.5" pass and "07" is refused.
        if (Peek() == '0') {
            ++At_;
            if (Peek() >= '0' && Peek() <= '9') {
                Fail("a number must not start with 0");
            }
        } else if (!Digits()) {
            Fail("expected a digit" + Found());
        }
        if (Peek() == '.') {
            ++At_;
            if (!Digits()) {
                Fail("expected a digit after \".\"" + Found());
            }
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++At_;
            if (Peek() == '+' || Peek() == '-') {
                ++At_;
            }
            if (!Digits()) {
                Fail("expected a digit in the exponent" + Found());
            }
        }
        return Text_.substr(Start, At_ - Start);
    }

    // Builds the value from the highest digit down: "00e9" gives 0, 0, 14 and then 14 * 16 + 9 =
    // 233. At the end of the text Peek returns NUL, which is no digit, so a cut-off escape fails
    // too.
    unsigned ReadHexQuad() {
        unsigned Value = 0;
        for (int I = 0; I < 4; ++I) {
            const char C = Peek();
            unsigned Digit = 0;
            if (C >= '0' && C <= '9') {
                Digit = static_cast<unsigned>(C - '0');
            } else if (C >= 'a' && C <= 'f') {
                Digit = static_cast<unsigned>(C - 'a' + 10);
            } else if (C >= 'A' && C <= 'F') {
                Digit = static_cast<unsigned>(C - 'A' + 10);
            } else {
                Fail("expected four hexadecimal digits after \"\\u\"");
            }
            Value = Value * 16 + Digit;
            ++At_;
        }
        return Value;
    }

    // Returns the decoded text without its quotes; it serves keys as well as values.
    std::string ReadString() {
        Expect('"', "\"");
        std::string Value;
        for (;;) {
            if (AtEnd()) {
                Fail("a string is not closed");
            }
            const auto Byte = static_cast<unsigned char>(Peek());
            if (Byte == '"') {
                ++At_;
                return Value;
            }
            if (Byte < 0x20) {
                Fail("a control character inside a string must be written as an escape");
            }
            if (Byte == '\\') {
                ++At_;
                ReadEscape(Value);
                continue;
            }
            // Copies a whole character at a time, so the position never stops inside a sequence. A
            // length of 0 stands for invalid bytes.
            const std::size_t Length = Utf8SequenceLength(Text_, At_);
            if (Length == 0) {
                Fail("bytes that are not UTF-8");
            }
            Value.append(Text_, At_, Length);
            At_ += Length;
        }
    }

    // Called with the position just behind the backslash; appends the decoded character and leaves
    // the position behind the escape.
    void ReadEscape(std::string& Value) {
        const char C = Peek();
        ++At_;
        switch (C) {
        case '"':
            Value += '"';
            return;
        case '\\':
            Value += '\\';
            return;
        case '/':
            Value += '/';
            return;
        case 'b':
            Value += '\b';
            return;
        case 'f':
            Value += '\f';
            return;
        case 'n':
            Value += '\n';
            return;
        case 'r':
            Value += '\r';
            return;
        case 't':
            Value += '\t';
            return;
        case 'u':
            break;
        default:
            // Back to the backslash, so that the reported column is where the escape begins.
            At_ -= 2;
            Fail("an unknown escape in a string");
        }
        // The position of the backslash, since both it and the "u" have been passed.
        const std::size_t EscapeStart = At_ - 2;
        char32_t CodePoint = ReadHexQuad();
        // Code points above U+FFFF are written as two escapes, high surrogate first. A half
        // without its partner is no character and has no valid UTF-8 form, so it is refused.
        if (CodePoint >= 0xDC00 && CodePoint <= 0xDFFF) {
            At_ = EscapeStart;
            Fail("a \\u escape of a lone low surrogate");
        }
        if (CodePoint >= 0xD800 && CodePoint <= 0xDBFF) {
            if (Text_.compare(At_, 2, "\\u") != 0) {
                At_ = EscapeStart;
                Fail("a \\u escape of a high surrogate without its low surrogate");
            }
            At_ += 2;
            const char32_t Low = ReadHexQuad();
            if (Low < 0xDC00 || Low > 0xDFFF) {
                At_ = EscapeStart;
                Fail("a \\u escape of a high surrogate without its low surrogate");
            }
            CodePoint = 0x10000 + ((CodePoint - 0xD800) << 10) + (Low - 0xDC00);
        }
        AppendUtf8(Value, CodePoint);
    }

    void CheckDepth(int Depth) const {
        // The outermost array or object has depth 1, so 64 levels are accepted and the 65th is
        // refused before anything in it is read.
        if (Depth > kMostNesting) {
            Fail("nested more than " + std::to_string(kMostNesting) + " levels deep");
        }
    }

    TJsonValue ReadArray(int Depth) {
        CheckDepth(Depth);
        TJsonValue Array = TJsonValue::EmptyArray();
        Expect('[', "\"[\"");
        SkipBlanks();
        // The empty array is handled here alone. After a comma the loop demands a value, so "[1,]"
        // is refused.
        if (Peek() == ']') {
            ++At_;
            return Array;
        }
        // One step of the path is reused for all entries. It is kept as an index because nested
        // values push to Path_, and a reference could be left dangling when the vector grows.
        const std::size_t Step = Path_.size();
        Path_.emplace_back();
        for (;;) {
            // Set before the entry is read, so an error inside it names the right number, counted
            // from 1.
            Path_[Step] = "entry " + std::to_string(Array.Array.size() + 1);
            SkipBlanks();
            Array.Array.push_back(ReadValue(Depth));
            SkipBlanks();
            if (Peek() == ',') {
                ++At_;
                continue;
            }
            Expect(']', "\",\" or \"]\"");
            break;
        }
        Path_.pop_back();
        return Array;
    }

    TJsonValue ReadObject(int Depth) {
        CheckDepth(Depth);
        TJsonValue Object = TJsonValue::EmptyObject();
        Expect('{', "\"{\"");
        SkipBlanks();
        if (Peek() == '}') {
            ++At_;
            return Object;
        }
        // Holds the keys of this object only; nested objects may use the same ones again.
        std::unordered_set<std::string> Keys;
        for (;;) {
            SkipBlanks();
            if (Peek() != '"') {
                Fail("expected a key in double quotes" + Found());
            }
            const std::size_t KeyStart = At_;
            std::string Key = ReadString();
            if (!Keys.insert(Key).second) {
                At_ = KeyStart;
                Fail("the key \"" + Key + "\" comes twice");
            }
            // Must come before Key is moved into the object below. From here to the pop, errors
            // are reported as lying inside this member.
            Path_.push_back("\"" + Key + "\"");
            SkipBlanks();
            Expect(':', "\":\"");
            SkipBlanks();
            TJsonValue Value = ReadValue(Depth);
            Object.Object.push_back({std::move(Key), std::move(Value)});
            SkipBlanks();
            // Removed before the separator is checked, so a missing comma or brace is reported for
            // the object and not for its last member.
            Path_.pop_back();
            if (Peek() == ',') {
                ++At_;
                continue;
            }
            Expect('}', "\",\" or \"}\"");
            break;
        }
        return Object;
    }

    const std::string& Text_;
    // Offset in bytes of the next character to read.
    std::size_t At_ = 0;
    // The keys and entry numbers from the document's top down to the value being read, kept for
    // error messages.
    std::vector<std::string> Path_;
};

// Writes a quoted string that ReadString decodes to the same bytes, provided the value is valid
// UTF-8.
void WriteString(std::string& Out, const std::string& Value) {
    static const char* const kHex = "0123456789abcdef";
    Out += '"';
    for (const char C : Value) {
        const auto Byte = static_cast<unsigned char>(C);
        switch (C) {
        case '"':
            Out += "\\\"";
            break;
        case '\\':
            Out += "\\\\";
            break;
        case '\n':
            Out += "\\n";
            break;
        case '\r':
            Out += "\\r";
            break;
        case '\t':
            Out += "\\t";
            break;
        default:
            if (Byte < 0x20) {
                Out += "\\u00";
                Out += kHex[Byte >> 4];
                Out += kHex[Byte & 0xF];
            } else {
                Out += C;
            }
        }
    }
    Out += '"';
}

// Level is the depth of the value itself. The caller has already placed it on its line, so only
// the lines inside an array or object are indented here: at level 0 members get two blanks and the
// closing bracket none.
void WriteValue(std::string& Out, const TJsonValue& Value, int Level) {
    const std::string Indent(static_cast<std::size_t>(Level + 1) * 2, ' ');
    const std::string Closing(static_cast<std::size_t>(Level) * 2, ' ');
    switch (Value.Kind) {
    case TJsonValue::TKind::jkNull:
        Out += "null";
        break;
    case TJsonValue::TKind::jkBool:
        Out += Value.Bool ? "true" : "false";
        break;
    case TJsonValue::TKind::jkNumber:
        Out += Value.Text;
        break;
    case TJsonValue::TKind::jkString:
        WriteString(Out, Value.Text);
        break;
    case TJsonValue::TKind::jkArray:
        if (Value.Array.empty()) {
            Out += "[]";
            break;
        }
        Out += "[\n";
        for (std::size_t I = 0; I < Value.Array.size(); ++I) {
            Out += Indent;
            WriteValue(Out, Value.Array[I], Level + 1);
            // Every entry but the last is followed by a comma, since JSON allows none before the
            // closing bracket.
            Out += I + 1 < Value.Array.size() ? ",\n" : "\n";
        }
        Out += Closing + "]";
        break;
    case TJsonValue::TKind::jkObject:
        if (Value.Object.empty()) {
            Out += "{}";
            break;
        }
        Out += "{\n";
        for (std::size_t I = 0; I < Value.Object.size(); ++I) {
            Out += Indent;
            WriteString(Out, Value.Object[I].Key);
            Out += ": ";
            WriteValue(Out, Value.Object[I].Value, Level + 1);
            Out += I + 1 < Value.Object.size() ? ",\n" : "\n";
        }
        Out += Closing + "}";
        break;
    }
}

} // namespace

TJsonValue ParseJson(const std::string& Text) {
    return TJsonReader(Text).Document();
}

// Ends the document with a line feed, which ParseJson skips as a blank.
std::string WriteJson(const TJsonValue& Value) {
    std::string Out;
    WriteValue(Out, Value, 0);
    Out += '\n';
    return Out;
}

} // namespace brelvanto
