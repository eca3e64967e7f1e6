#include "Forms.h"

#include "FormText.h"
#include "QtBridge.h"
#include "Reader.h"

#include <algorithm>

TForm::TForm(TComponent *AOwner) : TWinControl(AOwner)
{
    SetClassName("TForm");
}

TForm::~TForm()
{
    // The window goes with the form; owned controls first, their widgets with them.
    DestroyComponents();
    Application->FormDestroyed(this);
}

bool TForm::ReadProperty(TReader &Reader, const TFormProperty &Property)
{
    const std::string &name = Property.Name;
    if (name == "ClientWidth")
        FClientWidth = Reader.Integer(Property);
    else if (name == "ClientHeight")
        FClientHeight = Reader.Integer(Property);
    else if (name == "PixelsPerInch")
        FPixelsPerInch = Reader.Integer(Property);
    else if (name == "OnCreate")
        FOnCreate = Reader.Event(Property);
    else if (name == "Width" || name == "Height" || name == "TabOrder" || name == "TabStop")
        return false;  // a form's outer size is the window manager's; it is no tab stop
    else
        return TWinControl::ReadProperty(Reader, Property);
    return true;
}

void TForm::LoadFromText(std::string_view Description, const TPublished &Published)
{
    TFormObject tree = ParseFormText(Description);
    TReader(*this, Published).Read(tree);
    ScaleToScreen();
    DoneLoading(*this);
    AlignControls(FClientWidth, FClientHeight);
    if (FOnCreate)
        FOnCreate(this);
}

// The layout was made at PixelsPerInch. The window font keeps its size in
// points; when its text height at the screen's resolution differs from that at
// the design resolution, every control scales by the ratio, once.
void TForm::ScaleToScreen()
{
    const int points = Font()->Size(FPixelsPerInch);
    TFont designed;
    designed.Assign(*Font());
    Font()->SetSize(points, Screen->PixelsPerInch());
    const int designHeight = TextHeight(designed);
    const int screenHeight = TextHeight(*Font());
    if (screenHeight == designHeight)
        return;
    for (int i = 0; i < ControlCount(); ++i)
        Controls(i)->ChangeScale(screenHeight, designHeight);
}

void TForm::DoneLoading(TComponent &Component)
{
    Component.SetLoading(false);
    if (&Component != this)
        static_cast<TControl &>(Component).Loaded();
    for (int i = 0; i < Component.ComponentCount(); ++i)
        DoneLoading(*Component.Components(i));
}

int TForm::ScrollWidth() const
{
    int right = 0;
    for (int i = 0; i < ControlCount(); ++i) {
        const TControl *control = Controls(i);
        if (control->Visible() && control->Align() == alNone)
            right = std::max(right, control->Left() + control->Width());
    }
    return right;
}

int TForm::ScrollHeight() const
{
    int bottom = 0, docked = 0;
    for (int i = 0; i < ControlCount(); ++i) {
        const TControl *control = Controls(i);
        if (!control->Visible())
            continue;
        if (control->Align() == alBottom)
            docked += control->Height();
        else
            bottom = std::max(bottom, control->Top() + control->Height());
    }
    return bottom + docked;
}

void TForm::AlignControls(int AClientWidth, int AClientHeight)
{
    int bottom = AClientHeight;
    for (int i = ControlCount() - 1; i >= 0; --i) {
        TControl *control = Controls(i);
        if (control->Visible() && control->Align() == alBottom) {
            bottom -= control->Height();
            control->SetBounds(0, bottom, AClientWidth, control->Height());
        }
    }
}
