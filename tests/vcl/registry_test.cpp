// The registry of component classes: names, published properties along the
// ancestry, and each widget set's handle makers.
#include "Registry.h"
#include "System.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void Load(TControl &, TPropertyReader &, const TFormProperty &) {}
void LoadOwn(TControl &, TPropertyReader &, const TFormProperty &) {}

// A base class, a child that publishes a property of its own, hides one of
// the base's and takes over another, and a grandchild with none of its own.
const TControlClass Base{"TBase", nullptr, nullptr,
                         {{"Left", Load}, {"Width", Load}, {"Caption", Load}}};
const TControlClass Child{"TChild", &Base, nullptr,
                          {{"Checked", Load}, Unpublished("Width"), {"Caption", LoadOwn}}};
const TControlClass Grandchild{"TGrandchild", &Child, nullptr, {}};

TEST(Registry, APropertyIsTheClassesOwnOrItsNearestAncestorsUnlessUnpublished)
{
    using TLoad = void (*)(TControl &, TPropertyReader &, const TFormProperty &);
    struct Case {
        const TControlClass *of;
        const char *property;
        TLoad load;  // nullptr: the class has no such property
    };
    const Case cases[] = {
        {&Base, "Left", Load},           {&Grandchild, "Left", Load},     {&Child, "Checked", Load},
        {&Base, "Checked", nullptr},     {&Base, "Width", Load},          {&Child, "Width", nullptr},
        {&Grandchild, "Width", nullptr}, {&Child, "Caption", LoadOwn},    {&Grandchild, "Caption", LoadOwn},
        {&Base, "Caption", Load},        {&Grandchild, "Top", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.of->Name() + "." + c.property);
        const TPublishedProperty *found = c.of->FindProperty(c.property);
        if (!c.load) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(*found->Load.target<TLoad>(), c.load);
    }
}

TEST(Registry, AClassIsFoundByItsNameAndRegisteredOnce)
{
    TClassRegistry classes;
    classes.Register(Base);
    classes.Register(Child);
    EXPECT_EQ(classes.Find("TChild"), &Child);
    EXPECT_EQ(classes.Find("TGrandchild"), nullptr);
    const TControlClass other{"TBase", nullptr, nullptr, {}};
    try {
        classes.Register(other);
        FAIL() << "a second class named TBase was registered";
    } catch (const Exception &error) {
        EXPECT_STREQ(error.what(), "the class TBase is registered twice");
    }
    EXPECT_EQ(classes.Find("TBase"), &Base);
}

TEST(Registry, AControlIsMadeByTheMakerOfItsClassOrOfItsNearestAncestor)
{
    struct Case {
        const char *registered;  // the classes with a maker of their own: B, C, G
        const TControlClass *of;
        const char *maker;       // nullptr: none
    };
    const Case cases[] = {
        {"B", &Grandchild, "B"}, {"BC", &Grandchild, "C"}, {"BCG", &Grandchild, "G"},
        {"BC", &Base, "B"},      {"C", &Base, nullptr},    {"", &Child, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.registered) + " for " + c.of->Name());
        THandleMakers<std::string> makers;
        for (const char *k = c.registered; *k; ++k)
            makers.Register(*k == 'B' ? Base : *k == 'C' ? Child : Grandchild, std::string(1, *k));
        const std::string *maker = makers.Find(*c.of);
        if (c.maker) {
            ASSERT_NE(maker, nullptr);
            EXPECT_EQ(*maker, c.maker);
        } else {
            EXPECT_EQ(maker, nullptr);
        }
    }
}

}  // namespace
