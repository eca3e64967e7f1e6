// The component classes: each unit describes its own (name, factory,
// published properties); a description names them, and each widget set
// makes one kind of handle per class.
#pragma once

#include "System.h"

#include <functional>
#include <string>
#include <vector>

class TComponent;
class TControl;
class TPropertyReader;
struct TFormProperty;

// A property a description may set, with how its value is read in.
struct TPublishedProperty {
    std::string Name;  // dotted: "Font.Height"
    // Empty: an ancestor's property that this class does not publish.
    std::function<void(TControl &, TPropertyReader &, const TFormProperty &)> Load;
};

// A property of class `T`, whose value `Load` takes from the description.
template <class T>
TPublishedProperty Property(const char *Name, void (*Load)(T &, TPropertyReader &, const TFormProperty &))
{
    return {Name, [Load](TControl &Control, TPropertyReader &Values, const TFormProperty &Value) {
                Load(static_cast<T &>(Control), Values, Value);
            }};
}

// An ancestor's property that class `T` does not publish.
inline TPublishedProperty Unpublished(const char *Name) { return {Name, nullptr}; }

class TControlClass {
public:
    using TFactory = TControl *(*)(TComponent *Owner);

    // `Create` is null for a class that descriptions cannot make (a form is the program's own).
    TControlClass(std::string Name, const TControlClass *Parent, TFactory Create,
                  std::vector<TPublishedProperty> Properties);
    TControlClass(const TControlClass &) = delete;
    TControlClass &operator=(const TControlClass &) = delete;

    const std::string &Name() const { return FName; }
    const TControlClass *Parent() const { return FParent; }
    TFactory Factory() const { return FCreate; }
    // This class's property or the nearest ancestor's; nothing when it has none.
    const TPublishedProperty *FindProperty(const std::string &Name) const;

private:
    std::string FName;
    const TControlClass *FParent;
    TFactory FCreate;
    std::vector<TPublishedProperty> FProperties;
};

template <class T>
TControl *MakeControl(TComponent *Owner)
{
    return new T(Owner);
}

// The classes of one kind (components, pictures) a description may name;
// `TClass` tells its Name().
template <class TClass>
class TNamedClasses {
public:
    // A second class of the same name is an error.
    void Register(const TClass &Class)
    {
        if (Find(Class.Name()))
            throw Exception("the class " + Class.Name() + " is registered twice");
        FClasses.push_back(&Class);
    }
    const TClass *Find(const std::string &Name) const
    {
        for (const TClass *c : FClasses)
            if (c->Name() == Name)
                return c;
        return nullptr;
    }

private:
    std::vector<const TClass *> FClasses;
};

// The component classes a description may name.
class TClassRegistry : public TNamedClasses<TControlClass> {};

// One widget set's handle makers, one per class; `TMaker` is its maker's type.
template <class TMaker>
class THandleMakers {
public:
    void Register(const TControlClass &Class, TMaker Maker) { FMakers.push_back({&Class, std::move(Maker)}); }
    // The maker of the control's class or of its nearest ancestor that has one.
    const TMaker *Find(const TControlClass &Class) const
    {
        for (const TControlClass *c = &Class; c; c = c->Parent())
            for (const auto &entry : FMakers)
                if (entry.first == c)
                    return &entry.second;
        return nullptr;
    }

private:
    std::vector<std::pair<const TControlClass *, TMaker>> FMakers;
};
