// The values of a description's properties, as the published properties of
// a class read them; what they cannot take is an error naming the line.
#pragma once

#include "FormText.h"
#include "Graphics.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

class TComponent;

class TPropertyReader {
public:
    // What only the whole description knows: the form's handler of a name,
    // and the component of a name once every component is made.
    using THandlerOf = std::function<TNotifyEvent(const TFormProperty &Property, const std::string &Name)>;
    using TDeferredReference = std::function<void(const TFormProperty &Property, std::function<void(TComponent *)> Assign)>;
    TPropertyReader(THandlerOf HandlerOf, TDeferredReference DeferReference)
        : FHandlerOf(std::move(HandlerOf)), FDeferReference(std::move(DeferReference))
    {
    }

    int Integer(const TFormProperty &Property) const;
    bool Boolean(const TFormProperty &Property) const;
    AnsiString String(const TFormProperty &Property) const;
    TColor Color(const TFormProperty &Property) const;
    TFontStyles FontStyles(const TFormProperty &Property) const;
    const std::vector<std::uint8_t> &Binary(const TFormProperty &Property) const;
    const std::vector<TFormItem> &Collection(const TFormProperty &Property) const;
    // The form's handler that the property names.
    TNotifyEvent Event(const TFormProperty &Property) const;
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
    // `Holder` (a class, "a status panel") has no such property.
    [[noreturn]] void NoSuchProperty(const TFormProperty &Property, const std::string &Holder) const;

protected:
    const TFormValue &Value(const TFormProperty &Property, TFormValue::TKind Kind) const;
    const std::string &Identifier(const TFormProperty &Property) const;

private:
    THandlerOf FHandlerOf;
    TDeferredReference FDeferReference;
};

// "line 12: ", as the reader's messages begin.
std::string AtLine(int Line);
