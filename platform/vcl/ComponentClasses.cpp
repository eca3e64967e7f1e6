#include "ComponentClasses.h"

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "StdCtrls.h"
#include "jpeg.h"

// One call per unit, made here rather than by objects that register
// themselves: a self-registering unit that nothing else references would be
// left out of a static library's link, and the order of static
// initialisation would not matter either way.
const TClassRegistry &ComponentClasses()
{
    static const TClassRegistry classes = [] {
        TClassRegistry registry;
        RegisterStdCtrls(registry);
        RegisterExtCtrls(registry);
        RegisterComCtrls(registry);
        return registry;
    }();
    return classes;
}

const TGraphicClasses &GraphicClasses()
{
    static const TGraphicClasses classes = [] {
        TGraphicClasses registry;
        RegisterJpeg(registry);
        return registry;
    }();
    return classes;
}
