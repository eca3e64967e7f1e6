// Portlotse.exe started as a shortcut or `start` starts it, under Wine, seen
// from outside as a user sees it: minimised, only the taskbar's entry shows,
// no form; restored, the form stands where a normal start puts it, with the
// focus a normal start gives, and Enter sweeps. Minimised from its form and
// restored, it comes back as it was. COM1 and COM2 are free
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

struct MinimisedStart {
    WORD show;
    const char *name;

    friend void PrintTo(const MinimisedStart &start, std::ostream *out) { *out << start.name; }
};

class StartedMinimised : public ::testing::TestWithParam<MinimisedStart> {};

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
                         ::testing::Values(MinimisedStart{SW_SHOWMINNOACTIVE, "SW_SHOWMINNOACTIVE"},
                                           MinimisedStart{SW_SHOWMINIMIZED, "SW_SHOWMINIMIZED"}),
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
