// Reads a parsed description into a form: makes its components by the
// classes the registry names, sets their published properties and binds the
// form's fields and handlers.
#pragma once

#include "PropertyReader.h"

#include <functional>
#include <string>
#include <vector>

class TClassRegistry;
class TComponent;
class TPublished;
class TWinControl;

class TReader : public TPropertyReader {
public:
    TReader(TWinControl &Root, const TPublished &Published, const TClassRegistry &Classes);
    TReader(const TReader &) = delete;
    TReader &operator=(const TReader &) = delete;

    // Fills the root form from the description and binds the form's fields.
    void Read(const TFormObject &Description);

private:
    TNotifyEvent HandlerNamed(const TFormProperty &Property, const std::string &Name) const;
    void ReadProperties(TComponent &Component, const TFormObject &Object);
    void ReadChildren(TComponent &Parent, const TFormObject &Object);
    void BindFields();
    void ResolveReferences();

    TWinControl &FRoot;
    const TPublished &FPublished;
    const TClassRegistry &FClasses;
    struct TFixup {
        const TFormProperty *Property;
        std::function<void(TComponent *)> Assign;
    };
    std::vector<TFixup> FFixups;
};
