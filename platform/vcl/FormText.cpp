/*
 * Parses the text form format by recursive descent. Document reads one object and allows only
 * blanks after it; Object reads its header, then properties and nested objects until 'end';
 * Property reads a dotted name, '=' and a Value, which picks a string, number, name, set, list,
 * collection or binary data by its first character. Every method moves the shared pos_, and line_
 * is advanced only by SkipBlanks, the one place that steps over newlines. Each error goes through
 * Fail, which throws EParserError naming the line, what was expected and what Found sees there.
 */
#include "FormText.h"


#include <cctype>
#include <cstdlib>

namespace {

class TParser {
public:
    // toAnsi_ is held by reference, so the function must outlive the parser.
    TParser(std::string_view text, const TCodeUnitToAnsi &toAnsi) : text_(text), toAnsi_(toAnsi) {}

    TFormObject Document()
    {
        SkipBlanks();
        TFormObject root = Object();
        SkipBlanks();
        // Text after the root's 'end', such as a second object, is an error.
        if (pos_ < text_.size())
            Fail("the end of the description");
        return root;
    }

private:
    std::string_view text_;
    const TCodeUnitToAnsi &toAnsi_;
    std::size_t pos_ = 0;
    int line_ = 1;

    [[noreturn]] void Fail(const std::string &expected) const
    {
        throw EParserError("line " + std::to_string(line_) + ": expected " + expected +
                           " but found " + Found());
    }

    // Describes what stands at pos_ for an error message: the end of the text or line, a control
    // or non-ASCII byte by its number, a whole name such as 'Width', or one other character.
    std::string Found() const
    {
        if (pos_ >= text_.size())
            return "the end of the text";
        char c = text_[pos_];
        if (c == '\n' || c == '\r')
            return "the end of the line";
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)
            return "byte " + std::to_string(static_cast<unsigned char>(c));
        std::size_t end = pos_ + 1;
        if (IsNameChar(c))
            while (end < text_.size() && IsNameChar(text_[end]))
                ++end;
        return "'" + std::string(text_.substr(pos_, end - pos_)) + "'";
    }

    static bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
    static bool IsNameChar(char c) { return IsNameStart(c) || std::isdigit(static_cast<unsigned char>(c)); }

    char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

    void SkipBlanks()
    {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c == '\n')
                ++line_;
            else if (c != ' ' && c != '\t' && c != '\r')
                return;
            ++pos_;
        }
    }

    void Expect(char c, const std::string &what)
    {
        SkipBlanks();
        if (Peek() != c)
            Fail(what);
        ++pos_;
    }

    // Name refuses these words, so 'end' is never read as a property or component name.
    bool AtKeyword() { return AtWord("end") || AtWord("object") || AtWord("item"); }

    std::string Name(const char *what)
    {
        SkipBlanks();
        if (!IsNameStart(Peek()) || AtKeyword())
            Fail(what);
        std::size_t start = pos_;
        while (IsNameChar(Peek()))
            ++pos_;
        return std::string(text_.substr(start, pos_ - start));
    }

    // A word at the current place, without taking it.
    bool AtWord(std::string_view word)
    {
        // Skips blanks first, so a false answer still moves pos_ past them; the word must not run
        // on into a name, so "ending" is not "end".
        SkipBlanks();
        if (text_.substr(pos_, word.size()) != word)
            return false;
        std::size_t after = pos_ + word.size();
        return after >= text_.size() || !IsNameChar(text_[after]);
    }

    TFormObject Object()
    {
        SkipBlanks();
        TFormObject object;
        object.Line = line_;
        if (!AtWord("object"))
            Fail("'object'");
        // Six is the length of "object"; the Line above was taken after blanks, so it is the
        // keyword's line.
        pos_ += 6;
        std::string first = Name("a component name or class name");
        SkipBlanks();
        // "Form1: TForm1" gives a name and a class; "TForm1" alone gives only the class and leaves
        // Name empty.
        if (Peek() == ':') {
            ++pos_;
            object.Name = first;
            object.ClassName = Name("a class name after ':'");
        } else {
            object.ClassName = first;
        }
        for (;;) {
            SkipBlanks();
            if (AtWord("end")) {
                pos_ += 3;
                return object;
            }
            if (AtWord("object"))
                object.Children.push_back(Object());
            else if (IsNameStart(Peek()))
                object.Properties.push_back(Property());
            else
                Fail("a property, 'object' or 'end'");
        }
    }

    TFormProperty Property()
    {
        TFormProperty property;
        property.Line = line_;
        property.Name = Name("a property name");
        // The '.' must follow the name directly, as in Font.Style; blanks may come only after it.
        while (Peek() == '.') {
            ++pos_;
            property.Name += "." + Name("a property name after '.'");
        }
        Expect('=', "'=' after " + property.Name);
        property.Value = Value();
        return property;
    }

    TFormValue Value()
    {
        SkipBlanks();
        TFormValue value;
        value.Line = line_;
        char c = Peek();
        if (c == '\'' || c == '#') {
            value.Kind = TFormValue::TKind::String;
            value.Text = StringValue();
        } else if (c == '-' || c == '+' || c == '$' || std::isdigit(static_cast<unsigned char>(c))) {
            Number(value);
        } else if (IsNameStart(c) && !AtKeyword()) {
            value.Kind = TFormValue::TKind::Identifier;
            value.Text = Name("a value");
            while (Peek() == '.') {
                ++pos_;
                value.Text += "." + Name("a name after '.'");
            }
        } else if (c == '[') {
            value.Kind = TFormValue::TKind::Set;
            SetValue(value);
        } else if (c == '(') {
            value.Kind = TFormValue::TKind::List;
            ++pos_;
            // List elements are separated by blanks only; reaching the end of the text before ')'
            // fails.
            for (SkipBlanks(); Peek() != ')'; SkipBlanks()) {
                if (pos_ >= text_.size())
                    Fail("')'");
                value.Values.push_back(Value());
            }
            ++pos_;
        } else if (c == '<') {
            value.Kind = TFormValue::TKind::Collection;
            CollectionValue(value);
        } else if (c == '{') {
            value.Kind = TFormValue::TKind::Binary;
            BinaryValue(value);
        } else {
            Fail("a value");
        }
        return value;
    }

    // 'text', #nnn and '' joined without blanks, parts joined by + across lines.
    std::string StringValue()
    {
        std::string bytes;
        for (;;) {
            bool any = false;
            for (;;) {
                char c = Peek();
                if (c == '\'') {
                    Quoted(bytes);
                } else if (c == '#') {
                    CharCode(bytes);
                } else {
                    break;
                }
                any = true;
            }
            // A '+' not followed by a quoted part or #code fails here.
            if (!any)
                Fail("a string");
            // When no '+' follows, pos_ and line_ go back together so that the blanks are skipped,
            // and their newlines counted, once by the caller. 'ab' + on one line and 'cd' on the
            // next give abcd.
            std::size_t save = pos_;
            int saveLine = line_;
            SkipBlanks();
            if (Peek() != '+') {
                pos_ = save;
                line_ = saveLine;
                return bytes;
            }
            ++pos_;
            SkipBlanks();
        }
    }

    // A doubled quote stands for one: 'it''s' gives it's. A string cannot cross a line, and bytes
    // outside printable ASCII other than a tab must be written as #nnn.
    void Quoted(std::string &bytes)
    {
        ++pos_;
        for (;;) {
            if (pos_ >= text_.size() || text_[pos_] == '\n' || text_[pos_] == '\r')
                Fail("a closing quote");
            char c = text_[pos_];
            if (static_cast<unsigned char>(c) > 126 || (static_cast<unsigned char>(c) < 32 && c != '\t'))
                Fail("a printable ASCII character (write others as #nnn)");
            ++pos_;
            if (c == '\'') {
                if (Peek() != '\'')
                    return;
                ++pos_;
            }
            bytes += c;
        }
    }

    // A run of decimal or hex digits at the current place; empty when there is none.
    std::string Digits(bool hex)
    {
        std::size_t start = pos_;
        while (hex ? std::isxdigit(static_cast<unsigned char>(Peek())) : std::isdigit(static_cast<unsigned char>(Peek())))
            ++pos_;
        return std::string(text_.substr(start, pos_ - start));
    }

    void CharCode(std::string &bytes)
    {
        ++pos_;
        bool hex = Peek() == '$';
        if (hex)
            ++pos_;
        std::string digits = Digits(hex);
        if (digits.empty())
            Fail(hex ? "hex digits after '#$'" : "a character code after '#'");
        unsigned long code = std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10);
        // At most five digits, so #000065 fails although its value is 65; codes above 65535 fail
        // too.
        if (digits.size() > 5 || code > 0xFFFF)
            Fail("a character code up to 65535");
        // The code unit goes through toAnsi_, and one it has no byte for fails.
        auto byte = toAnsi_(static_cast<char16_t>(code));
        if (!byte)
            Fail("a character that Windows-1252 can hold");
        bytes += *byte;
    }

    void Number(TFormValue &value)
    {
        std::size_t start = pos_;
        // The sign is remembered for a hex number only; a decimal number is converted below from
        // text that still includes its sign.
        bool negative = Peek() == '-';
        if (Peek() == '-' || Peek() == '+')
            ++pos_;
        value.Kind = TFormValue::TKind::Integer;
        if (Peek() == '$') {
            ++pos_;
            std::string digits = Digits(true);
            if (digits.empty())
                Fail("hex digits after '$'");
            value.Integer = static_cast<std::int64_t>(std::strtoull(digits.c_str(), nullptr, 16));
            if (negative)
                value.Integer = -value.Integer;
            return;
        }
        if (Digits(false).empty())
            Fail("a number");
        // A fraction needs a digit right after the '.', so "1." leaves the '.' unread.
        if (Peek() == '.' && pos_ + 1 < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_ + 1]))) {
            value.Kind = TFormValue::TKind::Float;
            ++pos_;
            Digits(false);
        }
        if (Peek() == 'e' || Peek() == 'E') {
            value.Kind = TFormValue::TKind::Float;
            ++pos_;
            if (Peek() == '-' || Peek() == '+')
                ++pos_;
            if (Digits(false).empty())
                Fail("an exponent");
        }
        // A letter, digit or '_' right after the number, as in "12px", fails instead of starting a
        // new token.
        if (IsNameChar(Peek()))
            Fail("a number");
        std::string number(text_.substr(start, pos_ - start));
        // "-1.5e2" becomes Float -150; "-12" becomes Integer -12.
        if (value.Kind == TFormValue::TKind::Float)
            value.Float = std::strtod(number.c_str(), nullptr);
        else
            value.Integer = std::strtoll(number.c_str(), nullptr, 10);
    }

    void SetValue(TFormValue &value)
    {
        ++pos_;
        SkipBlanks();
        // "[]" is an empty set.
        if (Peek() == ']') {
            ++pos_;
            return;
        }
        for (;;) {
            // A trailing comma, as in "[fsBold,]", fails here because a name must follow it.
            value.Names.push_back(Name("a set element"));
            SkipBlanks();
            if (Peek() == ']') {
                ++pos_;
                return;
            }
            Expect(',', "',' or ']'");
        }
    }

    // Each 'item' holds only properties up to its 'end', never nested objects; blanks may come
    // between items and before '>'.
    void CollectionValue(TFormValue &value)
    {
        ++pos_;
        for (;;) {
            SkipBlanks();
            if (Peek() == '>') {
                ++pos_;
                return;
            }
            if (!AtWord("item"))
                Fail("'item' or '>'");
            TFormItem item;
            item.Line = line_;
            // Four is the length of "item"; the item's Line is the keyword's line.
            pos_ += 4;
            for (;;) {
                SkipBlanks();
                if (AtWord("end")) {
                    pos_ += 3;
                    break;
                }
                if (!IsNameStart(Peek()))
                    Fail("a property or 'end'");
                item.Properties.push_back(Property());
            }
            value.Items.push_back(std::move(item));
        }
    }

    // Pairs of hex digits become bytes, with blanks and newlines allowed between any two digits;
    // an odd count fails at '}'.
    void BinaryValue(TFormValue &value)
    {
        ++pos_;
        int high = -1;
        for (;;) {
            SkipBlanks();
            char c = Peek();
            if (c == '}') {
                if (high >= 0)
                    Fail("a second hex digit");
                ++pos_;
                return;
            }
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                Fail("a hex digit or '}'");
            // Upper and lower case hex digits give the same value: in {1f} the 1 becomes high and
            // f gives the byte 1*16+15=31.
            int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::toupper(c) - 'A' + 10);
            ++pos_;
            if (high < 0) {
                high = digit;
            } else {
                value.Bytes.push_back(static_cast<std::uint8_t>(high * 16 + digit));
                high = -1;
            }
        }
    }
};

}  // namespace

TFormObject ParseFormText(std::string_view Text, const TCodeUnitToAnsi &ToAnsi)
{
    // The parser is a temporary; ToAnsi is only borrowed for this call.
    return TParser(Text, ToAnsi).Document();
}

const char *KindName(TFormValue::TKind Kind)
{
    switch (Kind) {
    case TFormValue::TKind::Integer: return "an integer";
    case TFormValue::TKind::Float: return "a number";
    case TFormValue::TKind::String: return "a string";
    case TFormValue::TKind::Identifier: return "a name";
    case TFormValue::TKind::Set: return "a set";
    case TFormValue::TKind::List: return "a list";
    case TFormValue::TKind::Collection: return "a collection";
    case TFormValue::TKind::Binary: return "binary data";
    }
    // Reached only for a value outside the listed kinds.
    return "a value";
}
