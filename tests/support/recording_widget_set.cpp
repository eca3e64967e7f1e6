/*
 * Stands in for a widget set in model tests. Nothing is drawn: each call of interest is appended
 * to Calls as a string such as "create Name" or "Bounds Name", which Count checks later. Text
 * metrics are fixed formulas, focus is one remembered pointer, and posted actions wait in a queue
 * that Run executes in order.
 */
#include "recording_widget_set.h"

#include "CodePage.h"
#include "Forms.h"

#include <algorithm>

namespace {
class TRecordedHandle : public TWSHandle {};

std::string Named(const std::string &what, const TControl &control) { return what + " " + control.Name().Bytes(); }

const char *ChangeName(TWSChange what)
{
    switch (what) {
    case TWSChange::Bounds: return "Bounds";
    case TWSChange::Text: return "Text";
    case TWSChange::Color: return "Color";
    case TWSChange::Font: return "Font";
    case TWSChange::Visible: return "Visible";
    case TWSChange::Hint: return "Hint";
    default: return "?";
    }
}
}  // namespace

std::unique_ptr<TWidgetSet> CreateWidgetSet() { return std::make_unique<TRecordingWidgetSet>(); }

std::string ProgramPath() { return "/opt/Recorded/ModelTests"; }

void ShowStartupError(const AnsiString &, const AnsiString &) {}

TRecordingWidgetSet &Recording() { return static_cast<TRecordingWidgetSet &>(WidgetSet()); }

int TRecordingWidgetSet::Count(const std::string &What, const std::string &Control) const
{
    // Counts exact matches of What, a space and Control: Count("show", "Form1") matches only "show
    // Form1".
    return static_cast<int>(std::count(Calls.begin(), Calls.end(), What + " " + Control));
}

// A font height of 12 or -12 gives 15.
int TRecordingWidgetSet::TextHeight(const TFont &Font) { return std::abs(Font.Height()) + 3; }

// Six per byte: "abc" gives 18.
int TRecordingWidgetSet::TextWidth(const TFont &, const AnsiString &Text) { return 6 * Text.Length(); }

std::optional<char> TRecordingWidgetSet::AnsiFromUnicode(char16_t Unit) { return CodeUnitToAnsi(Unit); }

std::unique_ptr<TWSHandle> TRecordingWidgetSet::CreateHandle(TControl &Control)
{
    Calls.push_back(Named("create", Control));
    return std::make_unique<TRecordedHandle>();
}

void TRecordingWidgetSet::Changed(TControl &Control, TWSChange What)
{
    Calls.push_back(Named(ChangeName(What), Control));
}

// The qualified call reads TControl's own text, bypassing any override.
AnsiString TRecordingWidgetSet::HandleText(const TControl &Control) { return Control.TControl::Text(); }

bool TRecordingWidgetSet::CanFocus(const TWinControl &Control) { return Control.TabStop() && Control.Visible(); }

void TRecordingWidgetSet::SetFocus(TWinControl &Control) { FFocused = &Control; }

bool TRecordingWidgetSet::Focused(const TWinControl &Control) { return FFocused == &Control; }

void TRecordingWidgetSet::ShowForm(TForm &Form, const std::vector<TWinControl *> &)
{
    Calls.push_back(Named("show", Form));
}

void TRecordingWidgetSet::CloseForm(TForm &Form)
{
    Calls.push_back(Named("close", Form));
    // Records the close, then tells the form its window has closed, since no real window will.
    Form.WindowClosed();
}

std::optional<std::string> TRecordingWidgetSet::FormResource(const std::string &ClassName)
{
    auto found = Forms.find(ClassName);
    if (found == Forms.end())
        return std::nullopt;
    return found->second;
}

void TRecordingWidgetSet::SetClipboardText(const AnsiString &Text)
{
    Calls.push_back("clipboard");
    Clipboard = Text;
}

void TRecordingWidgetSet::ShowMessageBox(TForm *, const AnsiString &Caption, const AnsiString &Text)
{
    Calls.push_back("message " + Caption.Bytes() + ": " + Text.Bytes());
}

void TRecordingWidgetSet::Post(std::function<void()> Action) { FPosted.push_back(std::move(Action)); }

void TRecordingWidgetSet::Run()
{
    // Runs what was posted until the application ends; a real loop would wait for events.
    FTerminated = false;
    // Actions run front first. One posted while another runs goes to the back and runs in the same
    // loop. Terminate stops the loop after the current action and leaves the rest queued; an empty
    // queue also ends Run.
    while (!FTerminated && !FPosted.empty()) {
        auto action = std::move(FPosted.front());
        FPosted.erase(FPosted.begin());
        action();
    }
}

void TRecordingWidgetSet::Terminate() { FTerminated = true; }
