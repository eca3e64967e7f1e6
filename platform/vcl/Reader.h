// Reads a parsed description into a form: makes its components by class
// name, sets their properties and binds the form's fields and handlers.
#pragma once

#include "FormText.h"
#include "Graphics.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

class TComponent;
class TForm;
class TPublished;

class TReader {
public:
    TReader(TForm &Root, const TPublished &Published);

    // Fills the root form from the description and binds the form's fields.
    void Read(const TFormObject &Description);

    int Integer(const TFormProperty &Property) const;
    bool Boolean(const TFormProperty &Property) const;
    AnsiString String(const TFormProperty &Property) const;
    TColor Color(const TFormProperty &Property) const;
    TFontStyles FontStyles(const TFormProperty &Property) const;
    TNotifyEvent Event(const TFormProperty &Property) const;
    const std::vector<std::uint8_t> &Binary(const TFormProperty &Property) const;
    const std::vector<TFormItem> &Collection(const TFormProperty &Property) const;
    // A component of the form named by the property; `Assign` gets it once
    // the whole description is read, so it may name a later one.
    void Reference(const TFormProperty &Property, std::function<void(TComponent *)> Assign) const;

    template <class E>
    E Enum(const TFormProperty &Property, std::initializer_list<std::pair<const char *, E>> Names) const
    {
        const std::string &ident = Identifier(Property);
        for (const auto &entry : Names)
            if (ident == entry.first)
                return entry.second;
        std::string expected;
        for (const auto &entry : Names)
            expected += (expected.empty() ? "" : ", ") + std::string(entry.first);
        Fail(Property, "one of " + expected);
    }

    [[noreturn]] void Fail(const TFormProperty &Property, const std::string &Expected) const;

private:
    const TFormValue &Value(const TFormProperty &Property, TFormValue::TKind Kind) const;
    const std::string &Identifier(const TFormProperty &Property) const;
    void ReadProperties(TComponent &Component, const TFormObject &Object);
    void ReadChildren(TComponent &Parent, const TFormObject &Object);
    void BindFields();
    void ResolveReferences();

    TForm &FRoot;
    const TPublished &FPublished;
    struct TFixup {
        const TFormProperty *Property;
        std::function<void(TComponent *)> Assign;
    };
    mutable std::vector<TFixup> FFixups;
};
