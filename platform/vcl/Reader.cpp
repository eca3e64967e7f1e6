#include "Reader.h"

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

#include <limits>

namespace {

using TFactory = TControl *(*)(TComponent *owner);

template <class T>
TControl *Make(TComponent *owner)
{
    return new T(owner);
}

struct TClassEntry {
    const char *Name;
    TFactory Create;
};

// The control classes a description may name.
constexpr TClassEntry Classes[] = {
    {"TButton", Make<TButton>},   {"TEdit", Make<TEdit>},   {"TGroupBox", Make<TGroupBox>},
    {"TImage", Make<TImage>},     {"TLabel", Make<TLabel>}, {"TStatusBar", Make<TStatusBar>},
};

std::string At(int line) { return "line " + std::to_string(line) + ": "; }

}  // namespace

TReader::TReader(TForm &Root, const TPublished &Published) : FRoot(Root), FPublished(Published) {}

void TReader::Read(const TFormObject &Description)
{
    if (Description.ClassName != FPublished.ClassName())
        throw EReadError(At(Description.Line) + "the description is of class " +
                         Description.ClassName + ", not of " + FPublished.ClassName());
    FRoot.SetName(Description.Name);
    FRoot.SetClassName(Description.ClassName);
    FRoot.SetLoading(true);
    ReadProperties(FRoot, Description);
    ReadChildren(FRoot, Description);
    ResolveReferences();
    BindFields();
}

void TReader::ResolveReferences()
{
    for (const TFixup &fixup : FFixups) {
        const std::string &name = Identifier(*fixup.Property);
        TComponent *component = FRoot.FindComponent(name);
        if (!component)
            throw EReadError(At(fixup.Property->Line) + fixup.Property->Name + " names " + name +
                             ", which the description lacks");
        fixup.Assign(component);
    }
    FFixups.clear();
}

void TReader::Reference(const TFormProperty &Property, std::function<void(TComponent *)> Assign) const
{
    Identifier(Property);  // an identifier, or the error now
    FFixups.push_back({&Property, std::move(Assign)});
}

void TReader::ReadProperties(TComponent &Component, const TFormObject &Object)
{
    auto &control = static_cast<TControl &>(Component);
    for (const TFormProperty &property : Object.Properties)
        if (!control.ReadProperty(*this, property))
            throw EReadError(At(property.Line) + Object.ClassName + " has no property " + property.Name);
}

void TReader::ReadChildren(TComponent &Parent, const TFormObject &Object)
{
    for (const TFormObject &child : Object.Children) {
        TFactory create = nullptr;
        for (const TClassEntry &entry : Classes)
            if (child.ClassName == entry.Name)
                create = entry.Create;
        if (!create)
            throw EReadError(At(child.Line) + "unknown class " + child.ClassName);
        auto *parent = dynamic_cast<TWinControl *>(&Parent);
        if (!parent)
            throw EReadError(At(child.Line) + Object.ClassName + " cannot hold controls");
        if (!child.Name.empty() && FRoot.FindComponent(child.Name))
            throw EReadError(At(child.Line) + "a second component named " + child.Name);
        TControl *control = create(&FRoot);
        control->SetName(child.Name);
        control->SetClassName(child.ClassName);
        control->SetLoading(true);
        control->SetParent(parent);
        ReadProperties(*control, child);
        ReadChildren(*control, child);
    }
}

void TReader::BindFields()
{
    for (const TPublished::TField &field : FPublished.Fields()) {
        TComponent *component = FRoot.FindComponent(field.Name);
        if (!component)
            throw EReadError(FPublished.ClassName() + " declares " + field.Name +
                             ", which its description lacks");
        if (!field.Bind(FRoot, component))
            throw EReadError(FPublished.ClassName() + "." + field.Name +
                             " is declared of another class than the description's " +
                             component->ClassName());
    }
}

void TReader::Fail(const TFormProperty &Property, const std::string &Expected) const
{
    throw EReadError(At(Property.Line) + Property.Name + ": expected " + Expected);
}

const TFormValue &TReader::Value(const TFormProperty &Property, TFormValue::TKind Kind) const
{
    const TFormValue &value = Property.Value.front();
    if (value.Kind != Kind)
        Fail(Property, std::string(KindName(Kind)) + ", not " + KindName(value.Kind));
    return value;
}

const std::string &TReader::Identifier(const TFormProperty &Property) const
{
    return Value(Property, TFormValue::TKind::Identifier).Text;
}

int TReader::Integer(const TFormProperty &Property) const
{
    std::int64_t value = Value(Property, TFormValue::TKind::Integer).Integer;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        Fail(Property, "a 32-bit integer");
    return static_cast<int>(value);
}

bool TReader::Boolean(const TFormProperty &Property) const
{
    return Enum<bool>(Property, {{"True", true}, {"False", false}});
}

AnsiString TReader::String(const TFormProperty &Property) const
{
    return AnsiString(Value(Property, TFormValue::TKind::String).Text);
}

TColor TReader::Color(const TFormProperty &Property) const
{
    const TFormValue &value = Property.Value.front();
    if (value.Kind == TFormValue::TKind::Integer)
        return static_cast<TColor>(static_cast<std::uint32_t>(value.Integer));
    TColor color = clBlack;
    if (value.Kind != TFormValue::TKind::Identifier || !ColorFromIdent(value.Text, color))
        Fail(Property, "a colour name such as clRed, or an integer");
    return color;
}

TFontStyles TReader::FontStyles(const TFormProperty &Property) const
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

TNotifyEvent TReader::Event(const TFormProperty &Property) const
{
    const std::string &name = Identifier(Property);
    const TPublished::THandler *handler = FPublished.FindHandler(name);
    if (!handler)
        throw EReadError(At(Property.Line) + FPublished.ClassName() + " has no handler " + name +
                         " for " + Property.Name);
    return handler->Make(FRoot);
}

const std::vector<std::uint8_t> &TReader::Binary(const TFormProperty &Property) const
{
    return Value(Property, TFormValue::TKind::Binary).Bytes;
}

const std::vector<TFormItem> &TReader::Collection(const TFormProperty &Property) const
{
    return Value(Property, TFormValue::TKind::Collection).Items;
}
