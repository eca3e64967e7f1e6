/*
 * Builds a form from a parsed description in four passes: the root's own properties, then each
 * child, made by its registry class's factory, parented and read depth first, then the queued
 * component references, then the form's declared fields. References wait in FFixups because a
 * property may name a component described later. The constructor gives the property reader base
 * two callbacks: one turns a handler name into a bound event, the other queues a reference.
 * Mismatches raise EReadError, most of them naming the description's line.
 */
#include "Reader.h"

#include "Controls.h"
#include "Published.h"
#include "Registry.h"

TReader::TReader(TWinControl &Root, const TPublished &Published, const TClassRegistry &Classes)
    : TPropertyReader([this](const TFormProperty &Property, const std::string &Name) { return HandlerNamed(Property, Name); },
                      [this](const TFormProperty &Property, std::function<void(TComponent *)> Assign) {
                          // Queued, not run: ResolveReferences runs it once every component
                          // exists, so a reference may name a component described further down.
                          FFixups.push_back({&Property, std::move(Assign)});
                      }),
      FRoot(Root), FPublished(Published), FClasses(Classes)
{
}

void TReader::Read(const TFormObject &Description)
{
    // The root is the program's own form, so the description must be of exactly its published
    // class.
    if (Description.ClassName != FPublished.ClassName())
        throw EReadError(AtLine(Description.Line) + "the description is of class " +
                         Description.ClassName + ", not of " + FPublished.ClassName());
    FRoot.SetName(Description.Name);
    FRoot.SetClassName(Description.ClassName);
    FRoot.SetLoading(true);
    ReadProperties(FRoot, Description);
    ReadChildren(FRoot, Description);
    // Resolving comes after every child is made and before fields are bound; resolving any earlier
    // would fail on a forward name.
    ResolveReferences();
    BindFields();
}

void TReader::ResolveReferences()
{
    for (const TFixup &fixup : FFixups) {
        const std::string &name = Identifier(*fixup.Property);
        // Lookups go through the root because each child is created with the root as owner,
        // whatever its parent is.
        TComponent *component = FRoot.FindComponent(name);
        if (!component)
            throw EReadError(AtLine(fixup.Property->Line) + fixup.Property->Name + " names " + name +
                             ", which the description lacks");
        fixup.Assign(component);
    }
    // Cleared so that a later Read does not run these assignments again.
    FFixups.clear();
}

void TReader::ReadProperties(TComponent &Component, const TFormObject &Object)
{
    auto &control = static_cast<TControl &>(Component);
    for (const TFormProperty &property : Object.Properties) {
        // Null also for a property that an ancestor has but this class leaves unpublished.
        const TPublishedProperty *published = control.ClassType().FindProperty(property.Name);
        if (!published)
            NoSuchProperty(property, Object.ClassName);
        published->Load(control, *this, property);
    }
}

void TReader::ReadChildren(TComponent &Parent, const TFormObject &Object)
{
    for (const TFormObject &child : Object.Children) {
        const TControlClass *controlClass = FClasses.Find(child.ClassName);
        if (!controlClass || !controlClass->Factory())
            throw EReadError(AtLine(child.Line) + "unknown class " + child.ClassName);
        auto *parent = dynamic_cast<TWinControl *>(&Parent);
        if (!parent)
            throw EReadError(AtLine(child.Line) + Object.ClassName + " cannot hold controls");
        // Unnamed children skip the check, so any number of them may be unnamed; it runs before
        // creation, so no component is made for a rejected child.
        if (!child.Name.empty() && FRoot.FindComponent(child.Name))
            throw EReadError(AtLine(child.Line) + "a second component named " + child.Name);
        TControl *control = controlClass->Factory()(&FRoot);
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

TNotifyEvent TReader::HandlerNamed(const TFormProperty &Property, const std::string &Name) const
{
    const TPublished::THandler *handler = FPublished.FindHandler(Name);
    if (!handler)
        throw EReadError(AtLine(Property.Line) + FPublished.ClassName() + " has no handler " + Name +
                         " for " + Property.Name);
    return handler->Make(FRoot);
}
