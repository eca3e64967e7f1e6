/*
 * Stores a component class's name, parent, factory and published properties, and looks properties
 * up along the class chain.
 */
#include "Registry.h"

TControlClass::TControlClass(std::string Name, const TControlClass *Parent, TFactory Create,
                             std::vector<TPublishedProperty> Properties)
    : FName(std::move(Name)), FParent(Parent), FCreate(Create), FProperties(std::move(Properties))
{
}

const TPublishedProperty *TControlClass::FindProperty(const std::string &Name) const
{
    // The nearest class naming the property decides: its Unpublished entry (empty Load) gives null
    // even where an ancestor publishes it.
    for (const TControlClass *c = this; c; c = c->FParent)
        for (const TPublishedProperty &property : c->FProperties)
            if (property.Name == Name)
                return property.Load ? &property : nullptr;
    return nullptr;
}
