#include "Forms.h"

#include "ComponentClasses.h"
#include "FormText.h"
#include "Reader.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ranges>

TForm::TForm(TComponent *AOwner) : TWinControl(AOwner)
{
    SetClassName("TForm");
}

TForm::~TForm()
{
    // The window goes with the form; owned controls first, their handles with them.
    DestroyComponents();
    Application->FormDestroyed(this);
}

const TControlClass &TForm::StaticClass()
{
    static const TControlClass Class{
        "TForm", &TWinControl::StaticClass(), nullptr,
        {
            Property<TForm>("ClientWidth", [](TForm &c, auto &r, auto &p) { c.FClientWidth = r.Integer(p); }),
            Property<TForm>("ClientHeight", [](TForm &c, auto &r, auto &p) { c.FClientHeight = r.Integer(p); }),
            Property<TForm>("PixelsPerInch", [](TForm &c, auto &r, auto &p) { c.FPixelsPerInch = r.Integer(p); }),
            Property<TForm>("OnCreate", [](TForm &c, auto &r, auto &p) { c.FOnCreate = r.Event(p); }),
            // A form's outer size is the window manager's; it is no tab stop.
            Unpublished("Width"),
            Unpublished("Height"),
            Unpublished("TabOrder"),
            Unpublished("TabStop"),
        }};
    return Class;
}

void TForm::LoadFromText(std::string_view Description, const TPublished &Published)
{
    TFormObject tree = ParseFormText(Description, [](char16_t Unit) { return WidgetSet().AnsiFromUnicode(Unit); });
    TReader(*this, Published, ComponentClasses()).Read(tree);
    ScaleToScreen();
    DoneLoading(*this);
    AlignControls(FClientWidth, FClientHeight);
    if (FOnCreate)
        FOnCreate(this);
}

// The layout was made at PixelsPerInch. The window font keeps its size in
// points; when its text height at the screen's resolution differs from that at
// the design resolution, every control scales by the ratio, once, and so
// does the client area, so that the window opens showing all it holds (the
// widget set keeps it within the screen).
void TForm::ScaleToScreen()
{
    const int points = Font()->Size(FPixelsPerInch);
    TFont designed;
    designed.Assign(*Font());
    Font()->SetSize(points, Screen->PixelsPerInch());
    const int designHeight = WidgetSet().TextHeight(designed);
    const int screenHeight = WidgetSet().TextHeight(*Font());
    if (screenHeight == designHeight)
        return;
    for (int i = 0; i < ControlCount(); ++i)
        Controls(i)->ChangeScale(screenHeight, designHeight);
    FClientWidth = MulDiv(FClientWidth, screenHeight, designHeight);
    FClientHeight = MulDiv(FClientHeight, screenHeight, designHeight);
}

void TForm::DoneLoading(TComponent &Component)
{
    Component.SetLoading(false);
    if (&Component != this)
        static_cast<TControl &>(Component).Loaded();
    for (int i = 0; i < Component.ComponentCount(); ++i)
        DoneLoading(*Component.Components(i));
}

std::vector<TControl *> TForm::ShownControls(TAlign Align) const
{
    std::vector<TControl *> shown;
    for (int i = 0; i < ControlCount(); ++i)
        if (TControl *control = Controls(i); control->Visible() && control->Align() == Align)
            shown.push_back(control);
    return shown;
}

int TForm::ScrollWidth() const
{
    int right = 0;
    for (const TControl *control : ShownControls(alNone))
        right = std::max(right, control->Left() + control->Width());
    return right;
}

int TForm::ScrollHeight() const
{
    int bottom = 0;
    for (const TControl *control : ShownControls(alNone))
        bottom = std::max(bottom, control->Top() + control->Height());
    return bottom + DockedHeight();
}

int TForm::DockedHeight() const
{
    int docked = 0;
    for (const TControl *control : ShownControls(alBottom))
        docked += control->Height();
    return docked;
}

// The last docked control lies lowest.
void TForm::AlignControls(int AClientWidth, int AClientHeight)
{
    const std::vector<TControl *> docked = ShownControls(alBottom);
    int bottom = AClientHeight;
    for (TControl *control : std::views::reverse(docked)) {
        bottom -= control->Height();
        control->SetBounds(0, bottom, AClientWidth, control->Height());
    }
}

void TForm::ClientResized(int AClientWidth, int AClientHeight)
{
    AlignControls(AClientWidth, AClientHeight);
}

void TForm::WindowClosed()
{
    if (Application->MainForm() == this)
        Application->Terminate();
}

void TForm::Show()
{
    Realise();
    const std::vector<TWinControl *> sequence = TabSequence();
    WidgetSet().ShowForm(*this, sequence);
    // The first control in tab order that can take the focus has it.
    for (TWinControl *control : sequence)
        if (control->CanFocus()) {
            control->SetFocus();
            break;
        }
}

void TForm::Close()
{
    if (HandleAllocated())
        WidgetSet().CloseForm(*this);
}

void TForm::LoadFromResource(const TPublished &Published)
{
    std::optional<std::string> text = WidgetSet().FormResource(Published.ClassName());
    if (!text)
        throw EReadError("the program holds no window description for " + Published.ClassName());
    LoadFromText(*text, Published);
}

namespace {

// One axis of PlaceInWorkArea: the start and length within [low, high).
void PlaceSpan(int &start, int &length, int low, int high)
{
    if (start + length > high)
        start = high - length;
    if (start < low)
        start = low;
    length = std::min(length, high - start);
}

}  // namespace

TRect PlaceInWorkArea(const TRect &Designed, const TRect &WorkArea)
{
    int left = Designed.Left, width = Designed.Width();
    int top = Designed.Top, height = Designed.Height();
    PlaceSpan(left, width, WorkArea.Left, WorkArea.Right);
    PlaceSpan(top, height, WorkArea.Top, WorkArea.Bottom);
    return TRect{left, top, left + width, top + height};
}

namespace {
TApplication TheApplication;
}  // namespace

TApplication *Application = &TheApplication;

TApplication::TApplication() : TComponent(nullptr)
{
    SetClassName("TApplication");
}

TApplication::~TApplication()
{
    // Past main, the window system's own globals may be gone already: what
    // Finalize did not take down is left to the operating system.
    if (HasWidgetSet()) {
        AbandonWidgetSet();
        ForgetComponents();
    }
}

void TApplication::Finalize()
{
    // Forms and their handles go before the window system does.
    DestroyComponents();
    FMainForm = nullptr;
    DestroyWidgetSet();
}

void TApplication::Initialize()
{
    if (InitProc)
        InitProc();
}

void TApplication::Run()
{
    WidgetSet();
    if (!FMainForm)
        return;
    Dispatch([this] { FMainForm->Show(); });
    WidgetSet().Run();
    Finalize();
}

void TApplication::Terminate()
{
    if (HasWidgetSet())
        WidgetSet().Terminate();
}

AnsiString TApplication::Title() const
{
    const std::string path = ProgramPath();
    std::string name = path.empty() ? ProgramName : std::filesystem::path(path).stem().string();
    for (std::size_t i = 1; i < name.size(); ++i)
        if (name[i] >= 'A' && name[i] <= 'Z')
            name[i] = static_cast<char>(name[i] - 'A' + 'a');
    return AnsiString(name);
}

void TApplication::Dispatch(const std::function<void()> &Action)
{
    try {
        Action();
    } catch (const std::exception &error) {
        HandleException(this, error);
    }
}

void TApplication::HandleException(TObject *Sender, const std::exception &E)
{
    if (OnException)
        OnException(Sender, E);
    else
        ShowException(E);
}

void TApplication::ShowException(const std::exception &E)
{
    std::fprintf(stderr, "%s: %s\n", Title().c_str(), E.what());
    if (HasWidgetSet())
        WidgetSet().ShowMessageBox(FMainForm, Title(), AnsiString(E.what()));
    else
        ShowStartupError(Title(), AnsiString(E.what()));
}
