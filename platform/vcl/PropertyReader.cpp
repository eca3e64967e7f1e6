/*
 * Checks each description property against the kind its caller asks for and converts it. A wrong
 * kind, range or name throws EReadError, beginning "line N: " and naming the property. Plain
 * values come straight from the TFormValue. Event handlers and component references go through the
 * two callbacks given at construction, and references are resolved only once every component
 * exists.
 */
#include "PropertyReader.h"

#include <limits>

std::string AtLine(int Line) { return "line " + std::to_string(Line) + ": "; }

void TPropertyReader::Fail(const TFormProperty &Property, const std::string &Expected) const
{
    throw EReadError(AtLine(Property.Line) + Property.Name + ": expected " + Expected);
}

void TPropertyReader::NoSuchProperty(const TFormProperty &Property, const std::string &Holder) const
{
    throw EReadError(AtLine(Property.Line) + Holder + " has no property " + Property.Name);
}

// Every typed reader goes through here. A mismatch therefore reports both the kind wanted and the
// kind found, after the line and the property name.
const TFormValue &TPropertyReader::Value(const TFormProperty &Property, TFormValue::TKind Kind) const
{
    const TFormValue &value = Property.Value;
    if (value.Kind != Kind)
        Fail(Property, std::string(KindName(Kind)) + ", not " + KindName(value.Kind));
    return value;
}

const std::string &TPropertyReader::Identifier(const TFormProperty &Property) const
{
    return Value(Property, TFormValue::TKind::Identifier).Text;
}

// Values are held in 64 bits. Anything outside int's range, such as 3000000000, fails instead of
// wrapping.
int TPropertyReader::Integer(const TFormProperty &Property) const
{
    std::int64_t value = Value(Property, TFormValue::TKind::Integer).Integer;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        Fail(Property, "a 32-bit integer");
    return static_cast<int>(value);
}

bool TPropertyReader::Boolean(const TFormProperty &Property) const
{
    return Enum<bool>(Property, {{"True", true}, {"False", false}});
}

AnsiString TPropertyReader::String(const TFormProperty &Property) const
{
    return AnsiString(Value(Property, TFormValue::TKind::String).Text);
}

// An integer keeps its low 32 bits, so values with the top bit set come through as system colours.
// Any other kind, or an identifier ColorFromIdent does not know, fails.
TColor TPropertyReader::Color(const TFormProperty &Property) const
{
    const TFormValue &value = Property.Value;
    if (value.Kind == TFormValue::TKind::Integer)
        return static_cast<TColor>(static_cast<std::uint32_t>(value.Integer));
    TColor color = clBlack;
    if (value.Kind != TFormValue::TKind::Identifier || !ColorFromIdent(value.Text, color))
        Fail(Property, "a colour name such as clRed, or an integer");
    return color;
}

// An empty set gives no styles. A repeated name is harmless, since adding a style twice changes
// nothing. Any unknown name fails.
TFontStyles TPropertyReader::FontStyles(const TFormProperty &Property) const
{
    TFontStyles styles;
    for (const std::string &name : Value(Property, TFormValue::TKind::Set).Names) {
        if (name == "fsBold")
            styles << fsBold;
        else if (name == "fsItalic")
            styles << fsItalic;
        else if (name == "fsUnderline")
            styles << fsUnderline;
        else if (name == "fsStrikeOut")
            styles << fsStrikeOut;
        else
            Fail(Property, "fsBold, fsItalic, fsUnderline or fsStrikeOut, not " + name);
    }
    return styles;
}

const std::vector<std::uint8_t> &TPropertyReader::Binary(const TFormProperty &Property) const
{
    return Value(Property, TFormValue::TKind::Binary).Bytes;
}

const std::vector<TFormItem> &TPropertyReader::Collection(const TFormProperty &Property) const
{
    return Value(Property, TFormValue::TKind::Collection).Items;
}

TNotifyEvent TPropertyReader::Event(const TFormProperty &Property) const
{
    return FHandlerOf(Property, Identifier(Property));
}

// The kind is checked at once, so a wrong value is reported against its line now. The name is
// looked up later, through FDeferReference.
void TPropertyReader::Reference(const TFormProperty &Property, std::function<void(TComponent *)> Assign) const
{
    Identifier(Property);  // an identifier, or the error now
    FDeferReference(Property, std::move(Assign));
}
