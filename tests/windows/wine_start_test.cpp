// Portlotse.exe started as a shortcut or `start` starts it, under Wine, seen
// from outside as a user sees it: minimised, only the taskbar's entry shows,
// no form; restored, the form stands where a normal start puts it, with the
// focus a normal start gives, and Enter sweeps. Minimised from its form, by
// another program or Alt+Tab, again and again, it comes back as it was; the
// keyboard's Enter reaches it after other programs' windows came and went.
// COM1 and COM2 are free
// pseudo-terminals, COM3 to COM8 links to a folder (scripts/test-windows).
// wine_start_tests [GTEST FLAGS] PORTLOTSE_EXE
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <ostream>
#include <string>
#include <vector>

namespace {

std::wstring ProgramPath;

constexpr DWORD Deadline = 60000;  // ms; Wine starts programs slowly on a busy machine

std::wstring ClassOf(HWND wnd)
{
    wchar_t name[64] = {};
    GetClassNameW(wnd, name, 64);
    return name;
}

// A window's text, asked of the program that owns it.
std::wstring TextOf(HWND wnd)
{
    wchar_t text[256] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(wnd, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, Deadline, &copied);
    return text;
}

std::string Narrow(const std::wstring &text)
{
    std::string bytes;
    for (wchar_t c : text)
        bytes += c < 0x80 ? static_cast<char>(c) : '?';
    return bytes;
}

// What the user sees of a form: shown and not minimised, and where.
struct Seen {
    bool shown = false;
    RECT place{};
    std::string focus;  // the focused control: its class, text and place in the form

    friend std::ostream &operator<<(std::ostream &out, const Seen &s)
    {
        out << (s.shown ? "shown at " : "not shown, at ") << s.place.left << "," << s.place.top << " "
            << s.place.right - s.place.left << "x" << s.place.bottom - s.place.top;
        return out << ", focus on " << (s.focus.empty() ? "nothing" : s.focus);
    }
};

bool Poll(const auto &Done)
{
    for (DWORD waited = 0; waited < Deadline; waited += 50) {
        if (Done())
            return true;
        Sleep(50);
    }
    return Done();
}

// Portlotse.exe, started with a show command as a shortcut or `start` gives it.
class Program {
public:
    explicit Program(WORD show)
    {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = show;
        std::wstring command = L"\"" + ProgramPath + L"\"";
        if (!CreateProcessW(ProgramPath.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &FProcess)) {
            ADD_FAILURE() << "cannot start " << Narrow(ProgramPath) << ": error " << GetLastError();
            return;
        }
        WaitForInputIdle(FProcess.hProcess, Deadline);
        // Started: in the taskbar, minimised or with the form focused.
        if (!Poll([this] { return FindWindows() && (IsIconic(FApplication) || InForm(Focus())); }))
            ADD_FAILURE() << "the program did not come up";
        Settle();
    }

    ~Program()
    {
        if (!FProcess.hProcess)
            return;
        if (FApplication)
            PostMessageW(FApplication, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(FProcess.hProcess, Deadline) != WAIT_OBJECT_0) {
            ADD_FAILURE() << "the program did not end when closed";
            TerminateProcess(FProcess.hProcess, 1);
        }
        CloseHandle(FProcess.hThread);
        CloseHandle(FProcess.hProcess);
    }

    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    bool Running() const { return FApplication && FForm; }
    HWND Application() const { return FApplication; }
    HWND Form() const { return FForm; }

    // Until the program has handled everything sent to it so far.
    void Settle() const
    {
        DWORD_PTR result = 0;
        if (FApplication)
            SendMessageTimeoutW(FApplication, WM_NULL, 0, 0, SMTO_NORMAL, Deadline, &result);
    }

    bool InForm(HWND wnd) const { return wnd && GetAncestor(wnd, GA_ROOT) == FForm; }

    HWND Focus() const
    {
        GUITHREADINFO gui{};
        gui.cbSize = sizeof gui;
        return GetGUIThreadInfo(FProcess.dwThreadId, &gui) ? gui.hwndFocus : nullptr;
    }

    Seen Now() const
    {
        Seen seen;
        seen.shown = IsWindowVisible(FForm) && !IsIconic(FForm);
        GetWindowRect(FForm, &seen.place);
        if (HWND focus = Focus(); InForm(focus)) {
            RECT place;
            GetWindowRect(focus, &place);
            MapWindowPoints(HWND_DESKTOP, FForm, reinterpret_cast<POINT *>(&place), 2);
            seen.focus = Narrow(ClassOf(focus) + L" \"" + TextOf(focus) + L"\" at " + std::to_wstring(place.left) +
                                L"," + std::to_wstring(place.top));
        } else if (focus) {
            seen.focus = Narrow(ClassOf(focus)) + " outside the form";
        }
        return seen;
    }

    // A key as the keyboard sends it, to the control with the focus.
    void Key(WPARAM key) const
    {
        HWND focus = Focus();
        PostMessageW(focus, WM_KEYDOWN, key, 1);
        PostMessageW(focus, WM_KEYUP, key, 0xC0000001);
    }

    // Until the form shows, with the focus on one of its controls.
    bool ShownAndFocused() const
    {
        return Poll([this] { return Now().shown && InForm(Focus()); });
    }

    // The eight fields' texts, top to bottom.
    std::vector<std::wstring> Fields() const
    {
        std::vector<HWND> edits;
        EnumChildWindows(
            FForm,
            [](HWND wnd, LPARAM list) {
                if (_wcsicmp(ClassOf(wnd).c_str(), L"Edit") == 0)
                    reinterpret_cast<std::vector<HWND> *>(list)->push_back(wnd);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&edits));
        std::sort(edits.begin(), edits.end(), [](HWND a, HWND b) {
            RECT ra, rb;
            GetWindowRect(a, &ra);
            GetWindowRect(b, &rb);
            return ra.top < rb.top;
        });
        std::vector<std::wstring> texts;
        for (HWND edit : edits)
            texts.push_back(TextOf(edit));
        return texts;
    }

private:
    // The application's window (in the taskbar) and the form it owns.
    bool FindWindows()
    {
        FForm = nullptr;
        EnumWindows(
            [](HWND wnd, LPARAM self) {
                auto *program = reinterpret_cast<Program *>(self);
                DWORD process = 0;
                GetWindowThreadProcessId(wnd, &process);
                if (process == program->FProcess.dwProcessId && ClassOf(wnd) == L"TVclForm")
                    program->FForm = wnd;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(this));
        FApplication = FForm ? GetWindow(FForm, GW_OWNER) : nullptr;
        return FApplication && IsWindowVisible(FApplication);
    }

    PROCESS_INFORMATION FProcess{};
    HWND FApplication = nullptr;
    HWND FForm = nullptr;
};

bool SamePlace(const RECT &a, const RECT &b) { return EqualRect(&a, &b) != 0; }

// What a normal start shows: the form's place and first focus.
const Seen &NormalStart()
{
    static const Seen seen = [] {
        Program program(SW_SHOWNORMAL);
        return program.Now();
    }();
    return seen;
}

const std::vector<std::wstring> Swept = {L"vorhanden",          L"vorhanden",          L" nicht verf\u00fcgbar",
                                         L" nicht verf\u00fcgbar", L" nicht verf\u00fcgbar", L" nicht verf\u00fcgbar",
                                         L" nicht verf\u00fcgbar", L" nicht verf\u00fcgbar"};

struct Restore {
    const char *how;
    void (*restore)(HWND application);
};

const Restore Restores[] = {
    // What a taskbar sends when its entry is picked.
    {"its taskbar entry picked", [](HWND application) { PostMessageW(application, WM_SYSCOMMAND, SC_RESTORE, 0); }},
    {"ShowWindow(SW_RESTORE) from another program", [](HWND application) { ShowWindowAsync(application, SW_RESTORE); }},
};

// A start's show command, named.
struct Start {
    WORD show;
    const char *name;

    friend void PrintTo(const Start &start, std::ostream *out) { *out << start.name; }
};

class StartedMinimised : public ::testing::TestWithParam<Start> {};

TEST_P(StartedMinimised, ShowsOnlyTheTaskbarEntryUntilRestoredThenTheFormAsANormalStartDoes)
{
    const Seen &normal = NormalStart();
    ASSERT_TRUE(normal.shown) << "a normal start shows no form";
    ASSERT_FALSE(normal.focus.empty()) << "a normal start focuses nothing";
    for (const Restore &restore : Restores) {
        SCOPED_TRACE(std::string("restored by ") + restore.how);
        Program program(GetParam().show);
        ASSERT_TRUE(program.Running());
        EXPECT_TRUE(IsIconic(program.Application())) << "the taskbar entry is not minimised";
        EXPECT_FALSE(program.Now().shown) << "the form shows while minimised: " << program.Now();

        restore.restore(program.Application());
        EXPECT_TRUE(program.ShownAndFocused()) << "not restored: " << program.Now();
        program.Settle();
        const Seen restored = program.Now();
        EXPECT_FALSE(IsIconic(program.Application()));
        EXPECT_TRUE(restored.shown) << restored;
        EXPECT_TRUE(SamePlace(restored.place, normal.place)) << "restored: " << restored << "; normal: " << normal;
        EXPECT_EQ(restored.focus, normal.focus);

        program.Key(VK_RETURN);
        EXPECT_TRUE(Poll([&] { return program.Fields() == Swept; })) << "Enter did not sweep";
    }
}

INSTANTIATE_TEST_SUITE_P(ShowCommands, StartedMinimised,
                         ::testing::Values(Start{SW_SHOWMINNOACTIVE, "SW_SHOWMINNOACTIVE"},
                                           Start{SW_SHOWMINIMIZED, "SW_SHOWMINIMIZED"}),
                         [](const auto &start) { return std::string(start.param.name); });

TEST(StartedNormally, MinimisedFromItsFormItHidesTheFormAndRestoredBringsItBackAsItWas)
{
    for (const Restore &restore : Restores) {
        SCOPED_TRACE(std::string("restored by ") + restore.how);
        Program program(SW_SHOWNORMAL);
        ASSERT_TRUE(program.Running());
        program.Key(VK_TAB);  // the focus moves on from the first control
        ASSERT_TRUE(Poll([&] { return program.Now().focus != NormalStart().focus; })) << "Tab did not move the focus";
        program.Settle();
        const Seen before = program.Now();
        ASSERT_TRUE(before.shown);

        // The form's minimise button.
        PostMessageW(program.Form(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        EXPECT_TRUE(Poll([&] { return IsIconic(program.Application()) != 0; })) << "the application did not minimise";
        program.Settle();
        EXPECT_FALSE(program.Now().shown) << "the form shows while minimised: " << program.Now();

        restore.restore(program.Application());
        EXPECT_TRUE(program.ShownAndFocused()) << "not restored: " << program.Now();
        program.Settle();
        const Seen restored = program.Now();
        EXPECT_TRUE(SamePlace(restored.place, before.place)) << "restored: " << restored << "; before: " << before;
        EXPECT_EQ(restored.focus, before.focus);
    }
}


// The keyboard itself: the key goes to the window that is active.
void Type(WORD key)
{
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_KEYBOARD;
    input[0].ki.wVk = input[1].ki.wVk = key;
    input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, input, sizeof(INPUT));
}

struct Cycle {
    const char *how;
    void (*minimise)(const Program &);
    void (*restore)(const Program &);
};

const Cycle Cycles[] = {
    {"the form's button, the taskbar entry",
     [](const Program &p) { PostMessageW(p.Form(), WM_SYSCOMMAND, SC_MINIMIZE, 0); },
     [](const Program &p) { PostMessageW(p.Application(), WM_SYSCOMMAND, SC_RESTORE, 0); }},
    {"another program's ShowWindow on the taskbar entry, both ways",
     [](const Program &p) { ShowWindowAsync(p.Application(), SW_MINIMIZE); },
     [](const Program &p) { ShowWindowAsync(p.Application(), SW_RESTORE); }},
    {"the form's button, Alt+Tab", [](const Program &p) { PostMessageW(p.Form(), WM_SYSCOMMAND, SC_MINIMIZE, 0); },
     [](const Program &p) { SwitchToThisWindow(p.Application(), TRUE); }},
    // A program that minimises every window it finds reaches the form itself.
    {"another program's ShowWindow on the form, the taskbar entry",
     [](const Program &p) { ShowWindowAsync(p.Form(), SW_MINIMIZE); },
     [](const Program &p) { PostMessageW(p.Application(), WM_SYSCOMMAND, SC_RESTORE, 0); }},
};

class MinimisedAgainAndAgain : public ::testing::TestWithParam<Start> {};

TEST_P(MinimisedAgainAndAgain, EachTimeTheFormGoesWithTheTaskbarEntryAndComesBackAsItWasThenEnterSweeps)
{
    Program program(GetParam().show);
    ASSERT_TRUE(program.Running());
    if (IsIconic(program.Application()))
        PostMessageW(program.Application(), WM_SYSCOMMAND, SC_RESTORE, 0);
    ASSERT_TRUE(program.ShownAndFocused()) << program.Now();
    program.Settle();
    const Seen first = program.Now();
    const bool maximised = IsZoomed(program.Form()) != 0;
    for (int round = 1; round <= 2; ++round)
        for (const Cycle &cycle : Cycles) {
            SCOPED_TRACE(std::string(cycle.how) + ", round " + std::to_string(round));
            cycle.minimise(program);
            EXPECT_TRUE(Poll([&] { return IsIconic(program.Application()) != 0; }))
                << "the taskbar entry did not minimise";
            program.Settle();
            EXPECT_FALSE(program.Now().shown) << "the form shows while minimised: " << program.Now();

            cycle.restore(program);
            EXPECT_TRUE(program.ShownAndFocused()) << "not restored: " << program.Now();
            program.Settle();
            const Seen restored = program.Now();
            EXPECT_TRUE(SamePlace(restored.place, first.place)) << "restored: " << restored << "; first: " << first;
            EXPECT_EQ(restored.focus, first.focus);
            EXPECT_EQ(IsZoomed(program.Form()) != 0, maximised);
            EXPECT_EQ(GetForegroundWindow(), program.Form()) << "the form is not the active window";
        }
    Type(VK_RETURN);
    EXPECT_TRUE(Poll([&] { return program.Fields() == Swept; })) << "Enter did not sweep";
}

// Maximised, only in Wine's virtual desktop: on the bare display, without a
// window manager, Wine's X11 driver gives the first maximised form shown
// again its normal size at its maximised place (wine_start_minimised runs
// with -*maximised).
INSTANTIATE_TEST_SUITE_P(Starts, MinimisedAgainAndAgain,
                         ::testing::Values(Start{SW_SHOWNORMAL, "normal"}, Start{SW_SHOWMAXIMIZED, "maximised"},
                                           Start{SW_SHOWMINNOACTIVE, "minimised"}),
                         [](const auto &start) { return std::string(start.param.name); });

// Another program's window comes and goes; the keyboard's Enter then
// reaches Portlotse again.
TEST(OtherPrograms, AMessageBoxAndNotepadComeAndGoThenEnterSweeps)
{
    Program program(SW_SHOWNORMAL);
    ASSERT_TRUE(program.Running());
    const Seen before = program.Now();

    // A message box of another program, closed with Enter.
    HANDLE box = CreateThread(
        nullptr, 0, [](LPVOID) -> DWORD { return static_cast<DWORD>(MessageBoxW(nullptr, L"Hinweis", L"Fremd", MB_OK)); },
        nullptr, 0, nullptr);
    ASSERT_TRUE(box);
    HWND boxWindow = nullptr;
    ASSERT_TRUE(Poll([&] { return (boxWindow = FindWindowW(nullptr, L"Fremd")) != nullptr; })) << "no message box";
    ASSERT_TRUE(Poll([&] { return GetForegroundWindow() == boxWindow; })) << "the message box is not active";
    Type(VK_RETURN);
    EXPECT_EQ(WaitForSingleObject(box, Deadline), WAIT_OBJECT_0) << "Enter did not close the message box";
    CloseHandle(box);
    EXPECT_TRUE(Poll([&] { return GetForegroundWindow() == program.Form() && program.Now().focus == before.focus; }))
        << "after the message box: " << program.Now();

    // Notepad, started and closed.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION notepad{};
    wchar_t command[] = L"notepad.exe";
    ASSERT_TRUE(CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &notepad));
    WaitForInputIdle(notepad.hProcess, Deadline);
    HWND pad = nullptr;
    EXPECT_TRUE(Poll([&] { return (pad = FindWindowW(L"Notepad", nullptr)) && GetForegroundWindow() == pad; }))
        << "Notepad is not active";
    PostMessageW(pad, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(notepad.hProcess, Deadline), WAIT_OBJECT_0) << "Notepad did not end";
    CloseHandle(notepad.hThread);
    CloseHandle(notepad.hProcess);
    EXPECT_TRUE(Poll([&] { return GetForegroundWindow() == program.Form() && program.Now().focus == before.focus; }))
        << "after Notepad: " << program.Now();

    Type(VK_RETURN);
    EXPECT_TRUE(Poll([&] { return program.Fields() == Swept; })) << "Enter did not sweep";
}

}  // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: wine_start_tests [GTEST FLAGS] PORTLOTSE_EXE\n");
        return 2;
    }
    // Wine's drive Z: is the Unix root.
    std::string path = argv[1];
    if (!path.empty() && path[0] == '/') {
        std::replace(path.begin(), path.end(), '/', '\\');
        path = "Z:" + path;
    }
    ProgramPath.assign(path.begin(), path.end());
    return RUN_ALL_TESTS();
}
