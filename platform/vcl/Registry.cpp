#include "Registry.h"

#include "System.h"

TControlClass::TControlClass(std::string Name, const TControlClass *Parent, TFactory Create,
                             std::vector<TPublishedProperty> Properties)
    : FName(std::move(Name)), FParent(Parent), FCreate(Create), FProperties(std::move(Properties))
{
}

const TPublishedProperty *TControlClass::FindProperty(const std::string &Name) const
{
    for (const TControlClass *c = this; c; c = c->FParent)
        for (const TPublishedProperty &property : c->FProperties)
            if (property.Name == Name)
                return property.Load ? &property : nullptr;
    return nullptr;
}

void TClassRegistry::Register(const TControlClass &Class)
{
    if (Find(Class.Name()))
        throw Exception("the class " + Class.Name() + " is registered twice");
    FClasses.push_back(&Class);
}

const TControlClass *TClassRegistry::Find(const std::string &Name) const
{
    for (const TControlClass *c : FClasses)
        if (c->Name() == Name)
            return c;
    return nullptr;
}
