// The window on Win32, under Wine: places, sweep and reset, the keyboard,
// focus across activations, the taskbar's title, docking, scrolling and
// painting. COM1 and COM2 are free pseudo-terminals, COM3 to COM8 links to a
// folder (scripts/test-windows). The AnyScreen tests hold on every screen
// and resolution; the others need 96 DPI and a screen of 1024 x 768.
#include "ProgramSettings.h"
#include "Unit1.h"
#include "../support/designed_places.h"
#include "../support/placement_expectations.h"
#include "Win32Handles.h"
#include "Win32Hints.h"
#include "Win32Text.h"
#include "Win32WidgetSet.h"
#include "details.h"
#include "tools.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <ole2.h>
#include <oleacc.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// RECTs as the tests compare and print them.
static bool operator==(const RECT &a, const RECT &b)
{
    // Two rectangles are equal only when all four edges match, so EXPECT_EQ on RECTs catches a
    // window that is right in size but shifted.
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Prints the corner and then the size, not the right and bottom edges: Rect(0, 0, 742, 427) prints
// as "0,0 742x427", which reads like the designer's numbers.
static std::ostream &operator<<(std::ostream &out, const RECT &r)
{
    return out << r.left << "," << r.top << " " << r.right - r.left << "x" << r.bottom - r.top;
}

namespace {

// Each test starts with a fresh Form1 that has been created, shown and settled. The destructor
// deletes it again, so no focus, hint, colour or size carries over from one test to the next.
// Form1 and PortHandle are globals shared with the program's code.
class Window : public ::testing::Test {
protected:
    Window()
    {
        // PortHandle is a global, and it is zeroed before the form exists, so the form starts with
        // no port handle left over from an earlier test.
        CloseHandle(PortHandle);
        PortHandle = 0;
        // CreateForm stores the new form in the global Form1, which every helper below reads.
        Application->CreateForm(&Form1);
        Form1->Show();
        // Shown means nothing until the show, activation and focus messages are handled. Pumping
        // here lets the first line of every test see the settled window.
        Pump();
    }
    ~Window() override
    {
        // The pointer is nulled after the delete, so nothing later can reach a form that no longer
        // exists.
        delete Form1;
        Form1 = nullptr;
        CloseHandle(PortHandle);
        PortHandle = 0;
    }

    // What the message loop does, until nothing is left to do.
    static void Pump()
    {
        MSG message;
        // PM_REMOVE never waits. The loop stops as soon as the queue is empty, so a timer that is
        // not yet due is handled by a later Pump or by a modal loop, not by this one.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // IsDialogMessageW gives the form's children dialog keyboard handling: Tab moves the
            // focus and Enter reaches the default push button. Messages it takes are neither
            // translated nor dispatched a second time.
            if (IsDialogMessageW(Win32Window(*Form1), &message))
                continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    static void Key(WPARAM key)
    {
        // The keys are posted, not sent, so they pass through Pump and IsDialogMessageW as real
        // keystrokes do. lParam 1 is a repeat count of one. 0xC0000001 adds the previous-state and
        // transition bits that a key-up carries.
        PostMessageW(GetFocus(), WM_KEYDOWN, key, 1);
        PostMessageW(GetFocus(), WM_KEYUP, key, 0xC0000001);
        Pump();
    }

    static void Click(TControl *button)
    {
        // BM_CLICK makes the button click itself, as a mouse click would. The Pump then runs the
        // handler's follow-up messages.
        SendMessageW(Win32Window(*button), BM_CLICK, 0, 0);
        Pump();
    }

    // Where a control's window is, in its parent's client area.
    static RECT PlaceOf(const TControl *control)
    {
        HWND wnd = Win32Window(*control);
        RECT rect;
        GetWindowRect(wnd, &rect);
        // Two points are the rectangle's two corners, moved from screen coordinates into the
        // parent's client coordinates. This gives the same frame of reference that Left and Top
        // use.
        MapWindowPoints(HWND_DESKTOP, GetParent(wnd), reinterpret_cast<POINT *>(&rect), 2);
        return rect;
    }

    // Builds a rectangle from a corner and a size, as the designer states them: Rect(560, 48, 100,
    // 20) gives {560, 48, 660, 68}.
    static RECT Rect(int left, int top, int width, int height) { return RECT{left, top, left + width, top + height}; }

    static COLORREF FieldPixel(int index)
    {
        HWND wnd = Win32Window(*PortFields[index]);
        // Repainting now, with the background erased, means the pixel shows the field's current
        // colour and not what it showed before the last click.
        RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
        HDC dc = GetDC(wnd);
        // The pixel is read at a fixed point inside the field's client area.
        const COLORREF pixel = GetPixel(dc, 96, 9);
        ReleaseDC(wnd, dc);
        return pixel;
    }

    // Makes the client area `width` x `height` before any scroll bar takes its part.
    static void ResizeClient(int width, int height)
    {
        HWND wnd = Win32Window(*Form1);
        // The scroll bar styles are removed before the frame is computed. The window then gets
        // exactly width x height of client area, and any scroll bar that appears later takes its
        // room from that area.
        const DWORD style = static_cast<DWORD>(GetWindowLongW(wnd, GWL_STYLE)) & ~(WS_HSCROLL | WS_VSCROLL);
        RECT frame{0, 0, width, height};
        AdjustWindowRectEx(&frame, style, FALSE, static_cast<DWORD>(GetWindowLongW(wnd, GWL_EXSTYLE)));
        // Only the size changes. The place, the Z order and the active window stay as they were,
        // so the focus tests are not disturbed.
        SetWindowPos(wnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        Pump();
    }

    static bool ScrollBarShown(int bar)
    {
        const LONG style = GetWindowLongW(Win32Window(*Form1), GWL_STYLE);
        // Reads the style bits that the window shows or hides its scroll bars by, not the scroll
        // range.
        return (style & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) != 0;
    }

    static RECT WorkArea()
    {
        RECT frame;
        GetWindowRect(Win32Window(*Form1), &frame);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        // The monitor is chosen by the frame, not by the primary screen. rcWork leaves out the
        // taskbar and other docked bars.
        GetMonitorInfoW(MonitorFromRect(&frame, MONITOR_DEFAULTTONEAREST), &monitor);
        return monitor.rcWork;
    }

    // Pixels of a window as painted, row by row, from what it last drew.
    static std::vector<std::vector<COLORREF>> Pixels(HWND wnd)
    {
        RECT client;
        GetClientRect(wnd, &client);
        HDC dc = GetDC(wnd);
        // Returns one vector per row and one COLORREF per column, read as rows[y][x]. GetPixel on
        // the window's DC reads what is on the screen now, so callers repaint first when they need
        // fresh pixels.
        std::vector<std::vector<COLORREF>> rows(static_cast<std::size_t>(client.bottom));
        for (int y = 0; y < client.bottom; ++y)
            for (int x = 0; x < client.right; ++x)
                rows[static_cast<std::size_t>(y)].push_back(GetPixel(dc, x, y));
        ReleaseDC(wnd, dc);
        return rows;
    }
};

using AnyScreen = Window;

// Holds on any screen: the frame must lie within the work area. Each axis is then checked by
// ExpectPlacedOnTheScreen against the designed corner of 120, 154 and the frame size the layout
// asks for.
TEST_F(AnyScreen, TheWholeWindowLiesInTheWorkAreaAndWhereItFitsWhereItWasDesigned)
{
    HWND wnd = Win32Window(*Form1);
    RECT frame;
    GetWindowRect(wnd, &frame);
    const RECT work = WorkArea();
    SCOPED_TRACE(testing::Message() << "frame " << frame << ", work area " << work << ", "
                                    << Screen->PixelsPerInch() << " DPI");
    EXPECT_TRUE(frame.left >= work.left && frame.top >= work.top && frame.right <= work.right &&
                frame.bottom <= work.bottom) << "the window runs off the screen";
    // The frame as the layout wants it: the scaled client area and the borders.
    RECT wanted{0, 0, Form1->ClientWidth(), Form1->ClientHeight()};
    // The scroll bar bits are removed as in ResizeClient, so the wanted frame is the one for the
    // bare client area.
    AdjustWindowRectEx(&wanted, static_cast<DWORD>(GetWindowLongW(wnd, GWL_STYLE)) & ~(WS_HSCROLL | WS_VSCROLL), FALSE,
                       static_cast<DWORD>(GetWindowLongW(wnd, GWL_EXSTYLE)));
    ExpectPlacedOnTheScreen({"left", 120, static_cast<int>(wanted.right - wanted.left), frame.left,
                             static_cast<int>(frame.right - frame.left), work.left, work.right});
    ExpectPlacedOnTheScreen({"top", 154, static_cast<int>(wanted.bottom - wanted.top), frame.top,
                             static_cast<int>(frame.bottom - frame.top), work.top, work.bottom});
    RECT client;
    GetClientRect(wnd, &client);
    // The status bar's bottom edge must equal the client's bottom edge, or it is at least partly
    // hidden below it.
    EXPECT_EQ(PlaceOf(Form1->StatusBar1).bottom, client.bottom) << "the status bar is out of sight";
}

// Tabs ten times through the tab order. At each stop the focused control must lie inside the part
// of the client area that the docked bars leave free.
TEST_F(AnyScreen, TabBringsEveryControlOfThePanelIntoView)
{
    HWND wnd = Win32Window(*Form1);
    std::vector<std::string> seen;
    for (int i = 0; i < 10; ++i) {
        HWND focus = GetFocus();
        TControl *control = ControlOf(focus);
        ASSERT_NE(control, nullptr) << "the focus is on no control";
        seen.push_back(control->Name().Bytes());
        RECT place, client;
        GetWindowRect(focus, &place);
        MapWindowPoints(HWND_DESKTOP, wnd, reinterpret_cast<POINT *>(&place), 2);
        GetClientRect(wnd, &client);
        // The docked height is taken off the bottom, so a field that is covered by the status bar
        // counts as out of sight.
        client.bottom -= Form1->DockedHeight();
        EXPECT_TRUE(place.left >= 0 && place.top >= 0 && place.right <= client.right && place.bottom <= client.bottom)
            << seen.back() << " has the focus out of sight at " << place;
        Key(VK_TAB);
    }
    // Ten stops, one per loop pass. The tab order runs from the sweep button through the eight
    // fields to btnReset.
    EXPECT_EQ(seen, (std::vector<std::string>{"Button1", "Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6",
                                              "Edit7", "Edit8", "btnReset"}));
}

// Closes the message box the thread shows, once its loop runs.
void CALLBACK CloseMessageBox(HWND, UINT, UINT_PTR timer, DWORD)
{
    // Runs from the message box's own modal loop, because the timer belongs to the thread. Until a
    // "#32770" dialog is active, the timer stays alive and tries again on its next tick.
    HWND box = GetActiveWindow();
    wchar_t name[16] = {};
    GetClassNameW(box, name, 16);
    if (std::wstring(name) == L"#32770") {
        KillTimer(nullptr, timer);
        // IDOK closes the box, so the MessageBoxW call in the test returns.
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
}

TEST_F(Window, TheFocusComesBackWhenTheWindowIsActiveAgain)
{
    HWND button1 = Win32Window(*Form1->Button1);
    HWND edit3 = Win32Window(*PortFields[2]);
    // Each case is a window that holds the focus beforehand and a way of taking the activation
    // away from the form and giving it back.
    struct Case {
        const char *what;
        HWND focused;
        void (*away)();
    };
    // The lambdas capture nothing, so they convert to the plain function pointers that Case holds.
    const Case cases[] = {
        {"another window came and went", button1,
         [] {
             HWND other = CreateWindowExW(0, L"EDIT", L"anderes Fenster", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 200, 200,
                                          300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
             SetActiveWindow(other);
             SetFocus(other);
             Pump();
             // Without this check the case could pass even though the form never lost the
             // activation.
             EXPECT_NE(GetActiveWindow(), Win32Window(*Form1)) << "the other window did not come up";
             DestroyWindow(other);
         }},
        {"a message box closed", edit3,
         [] {
             // The timer has no window, so its callback runs inside MessageBoxW's own modal loop.
             // It closes the box 100 ms or more after the box appears.
             SetTimer(nullptr, 0, 100, CloseMessageBox);
             MessageBoxW(Win32Window(*Form1), L"Hinweis", L"Portlotse", MB_OK);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ::SetFocus(c.focused);
        Pump();
        c.away();
        Pump();
        // Once the other window or the box is gone, the form must be active again and the control
        // that had the focus must have it back.
        EXPECT_EQ(GetActiveWindow(), Win32Window(*Form1));
        EXPECT_EQ(GetFocus(), c.focused) << "the focus did not come back";
    }
    // The one keyboard path still works: Enter on the sweep button sweeps.
    ::SetFocus(button1);
    // The first case's way of going away is reused: another window comes and goes.
    cases[0].away();
    Pump();
    Key(VK_RETURN);
    // The sweep wrote "vorhanden" into COM1's field, which is a free port. This proves that Enter
    // reached the sweep button after the activation came back.
    EXPECT_EQ(PortFields[0]->Text().Bytes(), "vorhanden");
}

TEST_F(Window, TheTaskbarShowsTheApplicationsTitle)
{
    // The taskbar lists visible unowned windows that are no tool windows:
    // the application's, which owns the form, and not the form.
    HWND form = Win32Window(*Form1);
    // The taskbar lists the owner window, so the form must have one.
    HWND application = GetWindow(form, GW_OWNER);
    ASSERT_NE(application, nullptr) << "the form is a window of its own in the taskbar";
    wchar_t title[64] = {};
    GetWindowTextW(application, title, 64);
    // The taskbar's text is the owner window's title, which must equal Application->Title().
    EXPECT_EQ(FromWide(title), Application->Title()) << "Portlotse.exe's is \"Portlotse\"";
    EXPECT_TRUE(IsWindowVisible(application));
    EXPECT_EQ(GetWindow(application, GW_OWNER), nullptr);
    EXPECT_EQ(GetWindowLongW(application, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
    // WS_EX_APPWINDOW would give the form a taskbar button of its own, next to the application's.
    EXPECT_EQ(GetWindowLongW(form, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
    RECT hidden;
    GetWindowRect(application, &hidden);
    // The application's window is visible for the taskbar, but it has no size, so it never shows
    // on the desktop.
    EXPECT_TRUE(IsRectEmpty(&hidden)) << "the application's window shows on the desktop";
}

TEST_F(Window, TheStatusBarFollowsEveryResize)
{
    HWND bar = Win32Window(*Form1->StatusBar1);
    // The window is resized twice. A size grip drawn at 700 pixels wide would stay behind if the
    // status bar did not repaint its whole width at 900.
    ResizeClient(700, 427);
    ResizeClient(900, 427);
    RECT part;
    // SB_GETRECT returns the rectangle of part 0, the panel that holds the text.
    SendMessageW(bar, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&part));
    RECT client;
    GetClientRect(bar, &client);
    EXPECT_EQ(client.right, 900);
    // The panel must reach within 30 pixels of the bar's right end, the room a size grip takes.
    EXPECT_GT(part.right, 900 - 30) << "the panel stops at " << part.right;
    const auto rows = Pixels(bar);
    // The text's ink (dark pixels) is centred on the bar.
    int left = 900, right = 0;
    for (const auto &row : rows)
        for (int x = 0; x < 900; ++x)
            if (GetRValue(row[x]) < 0x60 && GetGValue(row[x]) < 0x60 && GetBValue(row[x]) < 0x60) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_LT(left, right) << "no text";
    // The midpoint of the outermost ink must lie within 6 pixels of 450, the centre of 900. For
    // example, ink from 400 to 502 gives 451, which passes.
    EXPECT_NEAR((left + right) / 2, 450, 6) << "the text runs from " << left << " to " << right;
    // One size grip, in the bottom rows at the right end: none left behind
    // where the right end was at 700.
    const COLORREF background = rows[3][3];
    auto marked = [&](int from, int to) {
        int count = 0;
        // Only the bottom five rows are scanned, where the grip's dots lie. The loop needs the bar
        // to be at least five rows high.
        for (std::size_t y = rows.size() - 5; y < rows.size(); ++y)
            for (int x = from; x < to; ++x)
                count += rows[y][static_cast<std::size_t>(x)] != background;
        return count;
    };
    // Columns 680 to 697 end where the bar ended at 700 pixels wide, so a stale grip would show
    // there. Columns 882 to 899 are the last 18 columns at 900, where the grip must be now.
    EXPECT_EQ(marked(680, 698), 0) << "a grip was left behind";
    EXPECT_GT(marked(882, 900), 0) << "no grip at the right end";
}

TEST_F(Window, AGroupBoxPaintsOnlyWhatNeedsPainting)
{
    HWND box = Win32Window(*Form1->GroupBox2);
    RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    const COLORREF marker = RGB(255, 0, 255);
    RECT all;
    GetClientRect(box, &all);
    HDC dc = GetDC(box);
    HBRUSH brush = CreateSolidBrush(marker);
    // The whole client area is painted magenta directly on the screen. Any pixel the group box
    // paints afterwards stops being magenta.
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    ReleaseDC(box, dc);
    // A strip over the caption and the label of line 4 needs painting, nothing else.
    RECT strip{100, 0, 160, all.bottom};
    // bErase TRUE makes the background inside the strip get erased as well, so every pixel of the
    // strip must change.
    InvalidateRect(box, &strip, TRUE);
    UpdateWindow(box);
    const auto rows = Pixels(box);
    int outside = 0, inside = 0, inked = 0;
    for (int y = 0; y < all.bottom; ++y)
        for (int x = 0; x < all.right; ++x) {
            const COLORREF pixel = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            const bool in = x >= strip.left && x < strip.right;
            (in ? inside : outside) += pixel != marker;
            // Black pixels inside the strip show that the caption and the labels, not only the
            // background, were drawn.
            inked += in && pixel == RGB(0, 0, 0);
        }
    EXPECT_EQ(outside, 0) << "painted outside what needed it";
    EXPECT_EQ(inside, (strip.right - strip.left) * all.bottom) << "left unpainted";
    EXPECT_GT(inked, 20) << "the caption and labels are not drawn";
}

TEST_F(Window, TheWheelScrollsByWholeNotches)
{
    // At 600 x 300 the content no longer fits, so the vertical bar shows and the wheel has
    // something to scroll.
    ResizeClient(600, 300);
    HWND wnd = Win32Window(*Form1);
    HWND focus = GetFocus();
    ASSERT_TRUE(ScrollBarShown(SB_VERT));
    UINT lines = 0;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    // The scroll position counts 16 pixels per wheel line. With the usual 3 lines per notch, a
    // notch is 48 pixels.
    const int notch = static_cast<int>(lines) * 16;
    struct Turn {
        int delta, position;
    };
    // Towards the user scrolls down; a fine wheel's parts add up to a notch.
    int expected = 0;
    // WHEEL_DELTA is 120. A turn of -120 scrolls one notch down. Two turns of -40 add up to 80 and
    // leave the position as it is. The third turn of -40 completes 120 and scrolls to two notches.
    // The final turn of +240 goes up two notches, back to 0.
    for (const Turn &turn : {Turn{-WHEEL_DELTA, notch}, Turn{-40, notch}, Turn{-40, notch}, Turn{-40, 2 * notch},
                             Turn{2 * WHEEL_DELTA, 0}}) {
        // The wheel message goes to the focused control, not to the form. The cursor position
        // (300, 300) is in screen coordinates.
        SendMessageW(focus, WM_MOUSEWHEEL, MAKEWPARAM(0, turn.delta), MAKELPARAM(300, 300));
        expected = turn.position;
        EXPECT_EQ(GetScrollPos(wnd, SB_VERT), expected) << "after a turn of " << turn.delta;
    }
    RECT box = PlaceOf(Form1->GroupBox3);
    // The last turn brought the position back to 0, so GroupBox3 must stand at its designed top of
    // 48 again. At position p it stands at 48 - p.
    EXPECT_EQ(box.top, 48 - expected) << "the content did not follow the bar";
}

// What Active Accessibility tells a screen reader of a window's client object.
struct Told {
    HRESULT result = E_FAIL;
    std::wstring name, value, description;
    LONG role = 0;
};

Told AskScreenReaderQuestions(HWND wnd)
{
    Told told;
    IAccessible *object = nullptr;
    // OBJID_CLIENT asks for the window's client object, the one a screen reader reads for a
    // control. The thread must have COM set up first.
    told.result = AccessibleObjectFromWindow(wnd, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                             reinterpret_cast<void **>(&object));
    // On failure the Told carries only the failing result, so a test that checks result first
    // reports the real cause.
    if (FAILED(told.result) || !object)
        return told;
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    // CHILDID_SELF asks about the object itself, not one of its children.
    self.lVal = CHILDID_SELF;
    BSTR text = nullptr;
    // Only an S_OK answer with text is copied. An S_FALSE answer or an empty one leaves the field
    // empty. SysFreeString does nothing with a null BSTR, so each string is freed whatever the
    // answer was.
    if (object->get_accName(self, &text) == S_OK && text)
        told.name = text;
    SysFreeString(text);
    text = nullptr;
    if (object->get_accValue(self, &text) == S_OK && text)
        told.value = text;
    SysFreeString(text);
    text = nullptr;
    if (object->get_accDescription(self, &text) == S_OK && text)
        told.description = text;
    SysFreeString(text);
    VARIANT role;
    VariantInit(&role);
    // A role sent as a string, not VT_I4, is left out, so told.role stays 0.
    if (object->get_accRole(self, &role) == S_OK && role.vt == VT_I4)
        told.role = role.lVal;
    object->Release();
    return told;
}

TEST_F(Window, ScreenReadersCallEachFieldByItsLabel)
{
    // AccessibleObjectFromWindow needs COM on this thread. CoUninitialize at the end balances this
    // call.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    Click(Form1->Button1);
    // Checks the eight fields COM1 to COM8 after a sweep. Each must take its accessible name from
    // its label, "COM n" with a blank, and keep the edit role.
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE("COM" + std::to_string(i + 1));
        const Told told = AskScreenReaderQuestions(Win32Window(*PortFields[i]));
        ASSERT_EQ(told.result, S_OK);
        EXPECT_EQ(told.name, L"COM " + std::to_wstring(i + 1));
        EXPECT_EQ(told.role, ROLE_SYSTEM_TEXT) << "the field is no longer the standard one";
        // The first two ports are free and read "vorhanden". The other six read " nicht
        // verfügbar", with a leading blank.
        EXPECT_EQ(told.value, i < 2 ? L"vorhanden" : L" nicht verf\u00fcgbar");
    }
    // A button is called by its caption, as before.
    EXPECT_EQ(AskScreenReaderQuestions(Win32Window(*Form1->btnReset)).name, L"Reset");
    CoUninitialize();
}

// The model breaks a hint's lines: each on its own, one too wide for the
// screen between its words, a command never.
TEST_F(Window, AHintWrapsOnlyALineTooWideAndNeverACommand)
{
    HWND field = Win32Window(*Form1->Edit1);
    std::string sentence = "COM1 = /dev/ttyS0 \x96 belegt von";
    std::string command = "wine reg add \"HKLM\\Software\\Wine\\Ports\" /v COM2";
    // The sentence grows by a phrase with blanks until it has at least 300 bytes, wider than the
    // screen. The command grows the same way with long arguments.
    while (sentence.size() < 300)
        sentence += " cat (PID 4711),";
    while (command.size() < 300)
        command += " /d /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A12345-if00-port0";
    struct Case {
        const char *what;
        std::string hint;
        bool oneLineEach;
    };
    for (const Case &c : {Case{"lines that fit", "COM1 = \\Device\\Serial0\nCOM2 = \\Device\\Serial1", true},
                          Case{"a sentence wider than the screen", sentence, false},
                          Case{"a command wider than the screen", command, true}}) {
        SCOPED_TRACE(c.what);
        Form1->Edit1->SetHint(AnsiString(c.hint));
        // ShownHint is the hint text as the tooltip shows it for the field.
        const std::wstring shown = ShownHint(field);
        std::wstring joined = shown;
        // Line breaks become blanks in both the shown text and the given one. The two must then be
        // equal, so a line was broken only at a blank, with nothing added and nothing lost.
        std::replace(joined.begin(), joined.end(), L'\n', L' ');
        std::wstring whole = ToWide(AnsiString(c.hint));
        std::replace(whole.begin(), whole.end(), L'\n', L' ');
        EXPECT_EQ(joined, whole) << "the whole text, cut at blanks only";
        // The shown text equals the given one exactly only when no line was broken: true for lines
        // that fit and for the command, false for the long sentence.
        EXPECT_EQ(shown == ToWide(AnsiString(c.hint)), c.oneLineEach) << FromWide(shown).Bytes();
    }
    // Leaves Edit1 with no hint, as it started.
    Form1->Edit1->SetHint("");
}

TEST_F(Window, AfterASweepEachFieldTellsWhyUntilReset)
{
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    // No field carries a hint before the first sweep.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ShownHint(Win32Window(*PortFields[i])), L"") << "before the first sweep";
    Click(Form1->Button1);
    // What Wine tells: the device behind each name; its Ports class names none.
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE("COM" + std::to_string(i + 1));
        const std::wstring hint = ShownHint(Win32Window(*PortFields[i]));
        // Every hint starts by naming its port, for example "COM3 = ".
        const std::wstring com = L"COM" + std::to_wstring(i + 1) + L" = ";
        EXPECT_EQ(hint.substr(0, com.size()), com) << FromWide(hint).Bytes();
        // COM1 and COM2 are free, and index 6, COM7, is the one told to be no serial port. Only
        // the remaining five must say the port cannot be opened.
        const bool free = i < 2, file = i == 6;
        EXPECT_EQ(hint.find(L"l\u00e4sst sich nicht \u00f6ffnen") != std::wstring::npos, !free && !file)
            << FromWide(hint).Bytes();
        EXPECT_EQ(hint.find(L"kein serieller Anschluss") != std::wstring::npos, file) << FromWide(hint).Bytes();
        // A screen reader gets the same text as the description.
        EXPECT_EQ(AskScreenReaderQuestions(Win32Window(*PortFields[i])).description, hint);
    }
    // DetailsLine is called directly for port 200, so no window is involved in this check.
    EXPECT_EQ(DetailsLine(200, false, GetPortFacts(200)), "COM200 \x96 Nummer nicht vergeben")
        << "a COM name Windows does not know";
    // After Reset the hints and the descriptions are empty again.
    Click(Form1->btnReset);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(ShownHint(Win32Window(*PortFields[i])), L"") << "after Reset";
        EXPECT_EQ(AskScreenReaderQuestions(Win32Window(*PortFields[i])).description, L"");
    }
    CoUninitialize();
}

// COM12 is pinned to a free pseudo-terminal by the prefix's Ports key: Wine
// names it in QueryDosDevice's list and SERIALCOMM. It is named, never
// opened (scripts/test-windows watches it).
TEST_F(Window, TheButtonAndThePanelNameThePortsOutsideCom1ToCom8)
{
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    // Button1 and GroupBox3 both carry the sweep's summary. They are checked together below.
    const TControl *described[] = {Form1->Button1, Form1->GroupBox3};
    for (const TControl *c : described)
        EXPECT_EQ(ShownHint(Win32Window(*c)), L"") << "before the first sweep";
    Click(Form1->Button1);
    for (const TControl *c : described) {
        SCOPED_TRACE(c->Name().Bytes());
        const std::wstring hint = ShownHint(Win32Window(*c));
        // The summary must name COM12, a port outside COM1 to COM8.
        EXPECT_NE(hint.find(L"Au\u00dferhalb von COM1\u2013COM8: COM12"), std::wstring::npos) << FromWide(hint).Bytes();
        // Wine has no Device Manager: the advice is its Ports key's.
        EXPECT_NE(hint.find(L"Programme unter Wine"), std::wstring::npos) << FromWide(hint).Bytes();
        EXPECT_EQ(hint.find(L"Ger\u00e4te-Manager"), std::wstring::npos) << FromWide(hint).Bytes();
        // COM3 must not appear, so ports 1 to 8 are not listed as ports outside.
        EXPECT_EQ(hint.find(L"COM3"), std::wstring::npos) << "COM1..COM8 are no ports outside";
        EXPECT_EQ(AskScreenReaderQuestions(Win32Window(*c)).description, hint);
    }
    // Setting a hint must not replace the button's caption as its accessible name.
    EXPECT_EQ(AskScreenReaderQuestions(Win32Window(*Form1->Button1)).name, L"RS232-Diagnose")
        << "a button with a hint keeps its caption as its name";
    Click(Form1->btnReset);
    for (const TControl *c : described) {
        EXPECT_EQ(ShownHint(Win32Window(*c)), L"") << "after Reset";
        EXPECT_EQ(AskScreenReaderQuestions(Win32Window(*c)).description, L"");
    }
    CoUninitialize();
}

// A plain test with no fixture, so no form is created. The same class is registered while the
// first registration is still alive, so the second must fail, and its error must name the class.
TEST(WindowClass, OneThatWindowsRefusesIsAnErrorThatNamesIt)
{
    WNDCLASSEXW twice{};
    twice.cbSize = sizeof twice;
    twice.lpfnWndProc = DefWindowProcW;
    twice.hInstance = GetModuleHandleW(nullptr);
    twice.lpszClassName = L"TVclTwice";
    TWindowClass first(twice);
    try {
        TWindowClass second(twice);
        FAIL() << "registered twice";
    } catch (const Exception &error) {
        EXPECT_NE(std::string(error.what()).find("cannot register the window class TVclTwice"), std::string::npos)
            << error.what();
    }
}

TEST_F(Window, EveryControlStandsWhereItWasDesigned)
{
    // The designed places below hold only at 96 DPI, so the test stops here on any other setting.
    ASSERT_EQ(Screen->PixelsPerInch(), 96);
    // MisplacedAnchors and LayoutFaults return their findings as lists of text. Empty lists mean
    // there is nothing to report.
    EXPECT_EQ(MisplacedAnchors(*Form1), std::vector<std::string>{});
    EXPECT_EQ(LayoutFaults(*Form1), std::vector<std::string>{});
    for (int i = 0; i < Form1->ComponentCount(); ++i) {
        // Each component is compared with the window Windows actually placed.
        auto *c = static_cast<TControl *>(Form1->Components(i));
        // Labels have no window of their own: their parent draws them.
        if (!dynamic_cast<TLabel *>(c)) {
            // The window's place in its parent must equal the control's Left, Top, Width and
            // Height.
            EXPECT_EQ(PlaceOf(c), Rect(c->Left(), c->Top(), c->Width(), c->Height()))
                << c->Name().Bytes() << ": the window is not where the control is";
        }
    }
    RECT client;
    GetClientRect(Win32Window(*Form1), &client);
    // 742 x 427 is the designed client size, and 120, 154 is the designed place of the frame.
    EXPECT_EQ(client, Rect(0, 0, 742, 427));
    RECT frame;
    GetWindowRect(Win32Window(*Form1), &frame);
    EXPECT_EQ(frame.left, 120);
    EXPECT_EQ(frame.top, 154);
}

TEST_F(Window, EveryLabelIsDrawnWhereItStandsInTheDesignersFont)
{
    // The form's directly owned controls are drawn on GroupBox1's parent, so labels whose parent
    // is Form1 are painted there.
    HWND canvas = GetParent(Win32Window(*Form1->GroupBox1));
    for (int i = 0; i < Form1->ComponentCount(); ++i) {
        auto *label = dynamic_cast<TLabel *>(Form1->Components(i));
        if (!label)
            continue;
        SCOPED_TRACE(label->Name().c_str());
        EXPECT_EQ(Win32Window(*label), nullptr) << "a label has a window of its own";
        HWND parent = label->Parent() == Form1 ? canvas : Win32Window(*label->Parent());
        RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
        HDC dc = GetDC(parent);
        // The label's font is selected into the DC only to read its face name. The old object is
        // put back before the DC is released.
        HGDIOBJ old = SelectObject(dc, Win32Handle(*label)->Font());
        wchar_t face[LF_FACESIZE] = {};
        GetTextFaceW(dc, LF_FACESIZE, face);
        // Ink inside the label's bounds, in its font's colour.
        const COLORREF ink = label->Font()->Color() == clRed ? RGB(255, 0, 0) : RGB(0, 0, 0);
        int inked = 0;
        // Counts matching pixels inside the label's own rectangle, in its parent's client
        // coordinates. More than 10 means text was drawn there.
        for (int y = label->Top(); y < label->Top() + label->Height(); ++y)
            for (int x = label->Left(); x < label->Left() + label->Width(); ++x)
                inked += GetPixel(dc, x, y) == ink;
        SelectObject(dc, old);
        ReleaseDC(parent, dc);
        EXPECT_GT(inked, 10) << "nothing drawn";
        std::wstring name(face);
        EXPECT_TRUE(name == L"Arial" || name == L"Liberation Sans" || name == L"MS Sans Serif")
            << std::string(name.begin(), name.end());
    }
}

TEST_F(Window, ASweepColoursEachFieldAndResetMakesThemYellowAgain)
{
    const COLORREF yellow = RGB(255, 255, 0), green = RGB(0, 128, 0), red = RGB(255, 0, 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(FieldPixel(i), yellow) << "COM" << i + 1;
    Click(Form1->Button1);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE("COM" + std::to_string(i + 1));
        const bool free = i < 2;
        // After a sweep, free ports are green and the others red. After Reset every field is
        // yellow and empty again.
        EXPECT_EQ(FieldPixel(i), free ? green : red);
        EXPECT_EQ(PortFields[i]->Text().Bytes(), free ? "vorhanden" : " nicht verf\xFCgbar");
    }
    Click(Form1->btnReset);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(FieldPixel(i), yellow);
        EXPECT_EQ(PortFields[i]->Text().Bytes(), "");
    }
}

// Button1 has the focus first. Ten tabs then visit the eight fields and btnReset and wrap around
// to Button1.
TEST_F(Window, TheKeyboardGoesThroughThePanelAndEnterClicksOnlyButtons)
{
    HWND button1 = Win32Window(*Form1->Button1);
    EXPECT_EQ(GetFocus(), button1) << "the first control in tab order has the focus";
    std::vector<HWND> order{button1};
    for (int i = 0; i < 8; ++i)
        order.push_back(Win32Window(*PortFields[i]));
    order.push_back(Win32Window(*Form1->btnReset));
    order.push_back(button1);
    for (std::size_t i = 1; i < order.size(); ++i) {
        Key(VK_TAB);
        EXPECT_EQ(GetFocus(), order[i]) << "after " << i << " tabs";
    }
    // Enter in a field and Esc do nothing; Enter on the focused button sweeps.
    ::SetFocus(Win32Window(*PortFields[0]));
    Key(VK_RETURN);
    Key(VK_ESCAPE);
    EXPECT_EQ(PortFields[0]->Text().Bytes(), "");
    ::SetFocus(button1);
    Key(VK_RETURN);
    EXPECT_EQ(PortFields[0]->Text().Bytes(), "vorhanden");
    EXPECT_EQ(PortFields[7]->Text().Bytes(), " nicht verf\xFCgbar");
}

TEST_F(Window, TheStatusBarStaysDockedAndTheWindowScrollsPastItsContent)
{
    struct Case {
        int width, height;
        bool horizontal, vertical;
    };
    // 742 x 427 is the designed client area. 722 is the narrowest width without a horizontal bar,
    // and 412 the lowest height without a vertical bar. 411 and 721 are one pixel past those
    // limits, and the larger and smaller sizes check both ends.
    for (const Case &c : {Case{742, 427, false, false}, Case{722, 427, false, false}, Case{742, 412, false, false},
                          Case{742, 411, false, true}, Case{721, 427, true, true}, Case{900, 600, false, false},
                          Case{600, 300, true, true}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        ResizeClient(c.width, c.height);
        EXPECT_EQ(ScrollBarShown(SB_HORZ), c.horizontal);
        EXPECT_EQ(ScrollBarShown(SB_VERT), c.vertical);
        RECT client;
        GetClientRect(Win32Window(*Form1), &client);
        // At every size the status bar must be 19 pixels high, as wide as the client area and
        // flush with its bottom.
        EXPECT_EQ(PlaceOf(Form1->StatusBar1), Rect(0, client.bottom - 19, client.right, 19)) << "not docked";
        // Scrolling moves windows, not the control's designed Left, which stays at 560.
        EXPECT_EQ(Form1->GroupBox3->Left(), 560) << "the content moved";
    }
}

// A keyboard user reads the hints: Tab to a field or button shows its hint
// at it; a focus set otherwise shows none.
TEST_F(Window, TabShowsTheHintOfTheControlItComesTo)
{
    // The sweep gives the fields their hints, so Tab has something to show.
    Click(Form1->Button1);
    ::SetFocus(Win32Window(*Form1->Button1));
    Pump();
    // Two tabs from Button1 reach Edit1 and then Edit2, the first two stops in the tab order.
    for (const TControl *c : {static_cast<const TControl *>(Form1->Edit1), static_cast<const TControl *>(Form1->Edit2)}) {
        SCOPED_TRACE(c->Name().Bytes());
        Key(VK_TAB);
        ASSERT_EQ(GetFocus(), Win32Window(*c));
        HWND tip = FocusHintWindow(Win32Window(*c));
        ASSERT_NE(tip, nullptr);
        EXPECT_TRUE(IsWindowVisible(tip));
        wchar_t text[1024] = {};
        TTTOOLINFOW info{};
        // The tooltip is asked for the text of tool 1 on the form. The buffer holds up to 1024
        // wide characters, and the text must equal the shown hint.
        info.cbSize = TTTOOLINFOW_V2_SIZE;
        info.hwnd = Win32Window(*Form1);
        info.uId = 1;
        info.lpszText = text;
        SendMessageW(tip, TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(std::wstring(text), ShownHint(Win32Window(*c)));
        RECT shown, at;
        GetWindowRect(tip, &shown);
        GetWindowRect(Win32Window(*c), &at);
        // The tip's top must lie within 40 pixels of the control's bottom edge, so it shows at the
        // control.
        EXPECT_LT(std::abs(shown.top - at.bottom), 40) << "the hint shows at the control, " << shown;
    }
    ::SetFocus(Win32Window(*PortFields[5]));
    Pump();
    // COM6's field got the focus without Tab, so its hint window must stay hidden.
    EXPECT_FALSE(IsWindowVisible(FocusHintWindow(Win32Window(*PortFields[5])))) << "a focus not by Tab";
}

// A hint of 24 ports outside COM1..COM8: the tooltip shows its short form, or
// as much of it as a tooltip holds, and lies wholly on the free area;
// screen readers get the whole text.
TEST_F(AnyScreen, ATallHintShowsWhatATooltipHoldsWhollyOnTheScreen)
{
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    std::string whole = "Unver\xE4ndert seit der letzten Diagnose";
    // Ports 9 to 32 add 24 lines. With the heading and the advice line, the text passes 1023
    // bytes.
    for (int port = 9; port < 33; ++port)
        whole += "\nAu\xDF" "erhalb von COM1\x96" "COM8: COM" + std::to_string(port) + " = \\Device\\Serial" +
                 std::to_string(port - 1) + " \x96 USB Serial Port.";
    whole += "\nIm Ger\xE4te-Manager (Anschl\xFCsse, Eigenschaften, Anschlusseinstellungen, Erweitert) l\xE4sst sich "
             "eine COM-Nummer von 1 bis 8 w\xE4hlen.";
    ASSERT_GT(whole.size(), 1023u);
    // The short form keeps the heading and the lines for COM9 to COM12 and cuts before COM13. The
    // 20 lines from COM13 to COM32 become one closing line.
    const std::string shortForm = whole.substr(0, whole.find("\nAu\xDF" "erhalb von COM1\x96" "COM8: COM13")) +
                                  "\n\x85 und 20 weitere";
    struct Case {
        const char *what;
        std::string tooltip;
    };
    HWND button = Win32Window(*Form1->Button1);
    // With a tooltip hint, exactly that text shows. With none, the whole hint is cut to fit.
    for (const Case &c : {Case{"its short form", shortForm}, Case{"none", ""}}) {
        SCOPED_TRACE(c.what);
        Form1->Button1->SetHint(AnsiString(whole));
        Form1->Button1->SetTooltipHint(AnsiString(c.tooltip));
        const std::wstring shown = ShownHint(button);
        EXPECT_LE(shown.size(), 1023u);
        if (c.tooltip.empty())
            EXPECT_EQ(shown.substr(shown.size() - 2), L"\n\u2026") << "cut after a whole line";
        else
            EXPECT_EQ(shown, ToWide(AnsiString(c.tooltip)));
        // The accessible description always carries the whole hint, whichever text the tooltip
        // shows.
        EXPECT_EQ(AskScreenReaderQuestions(button).description, ToWide(AnsiString(whole)));
        // Shown for the keyboard, below the button: too tall to fit there.
        ::SetFocus(Win32Window(*Form1->btnReset));
        Pump();
        Key(VK_TAB);
        HWND tip = FocusHintWindow(button);
        ASSERT_NE(tip, nullptr);
        ASSERT_TRUE(IsWindowVisible(tip));
        RECT place;
        GetWindowRect(tip, &place);
        const RECT work = WorkArea();
        // The tip is too tall to fit below the button, yet it must lie wholly in the work area.
        EXPECT_TRUE(place.left >= work.left && place.top >= work.top && place.right <= work.right &&
                    place.bottom <= work.bottom) << "the tooltip at " << place << " leaves the work area " << work;
    }
    CoUninitialize();
}

// Picks the context menu's first entry, once the menu shows.
void CALLBACK ChooseFirstEntry(HWND, UINT, UINT_PTR timer, DWORD)
{
    // "#32768" is the class of a popup menu. Until the menu is visible, the timer keeps firing.
    HWND menu = FindWindowW(L"#32768", nullptr);
    if (!menu || !IsWindowVisible(menu))
        return;
    KillTimer(nullptr, timer);
    // Down selects the first entry and Return chooses it. Both are posted, so the menu's own modal
    // loop handles them.
    PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
}

std::wstring ClipboardText()
{
    std::wstring text;
    if (!OpenClipboard(nullptr))
        return L"(the clipboard cannot be opened)";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        // The text is copied before GlobalUnlock, while the memory is still locked.
        text = static_cast<const wchar_t *>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

void EmptyTheClipboard()
{
    // ASSERT stops only this helper, which returns void, not the test calling it.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
}

// The diagnosis taken out of the window: the button's and the panel's menu
// entry and Ctrl+C on the button put it all on the clipboard, as Windows
// text; the fields keep their own menu.
TEST_F(Window, TheMenuEntryAndCtrlCCopyTheWholeDiagnosis)
{
    Click(Form1->Button1);
    // The expected text is the button's hint, then one line per field, "vorhanden: " or "nicht
    // verfügbar: " followed by that field's hint.
    std::wstring whole = ToWide(Form1->Button1->Hint());
    for (TEdit *field : PortFields)
        whole += (field->Text() == "vorhanden" ? L"\nvorhanden: " : L"\nnicht verf\u00fcgbar: ") + ToWide(field->Hint());
    std::wstring expected;
    // Each \n becomes \r\n, the line end of Windows text on the clipboard.
    for (wchar_t c : whole)
        expected += c == L'\n' ? std::wstring(L"\r\n") : std::wstring(1, c);
    // COM12's line must be present, or the summary part would go unchecked.
    ASSERT_NE(expected.find(L"COM12 = "), std::wstring::npos);
    HWND button = Win32Window(*Form1->Button1);
    HWND panel = Win32Window(*Form1->GroupBox3);
    RECT box;
    GetWindowRect(panel, &box);
    struct Way {
        const char *what;
        std::function<void()> ask;
    };
    for (const Way &way : {Way{"the button's menu", [&] {
                                   // WM_CONTEXTMENU carries screen coordinates, here a point 30
                                   // pixels inside the panel's top-left corner.
                                   SendMessageW(button, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(button), MAKELPARAM(box.left + 30, box.top + 30));
                               }},
                           Way{"a right click on the panel", [&] {
                                   // Mouse messages carry client coordinates, so (8, 60) lies
                                   // inside the panel.
                                   SendMessageW(panel, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(8, 60));
                                   SendMessageW(panel, WM_RBUTTONUP, 0, MAKELPARAM(8, 60));
                               }},
                           Way{"Ctrl+C on the button", [&] {
                                   BYTE keys[256];
                                   GetKeyboardState(keys);
                                   // The high bit marks Ctrl as pressed for this thread. The state
                                   // is cleared again right after, so later tests do not see a
                                   // held Ctrl.
                                   keys[VK_CONTROL] = 0x80;
                                   SetKeyboardState(keys);
                                   ::SetFocus(button);
                                   // The key is sent, not posted, so it is handled while the faked
                                   // Ctrl state is still in place.
                                   SendMessageW(button, WM_KEYDOWN, 'C', 1);
                                   keys[VK_CONTROL] = 0;
                                   SetKeyboardState(keys);
                               }}}) {
        SCOPED_TRACE(way.what);
        // The clipboard is emptied first, so text left by the previous way cannot pass the check.
        EmptyTheClipboard();
        // A timer at 50 ms picks the first entry once a menu shows. The timer is killed
        // afterwards, because Ctrl+C opens no menu and would leave it running.
        const UINT_PTR timer = SetTimer(nullptr, 0, 50, ChooseFirstEntry);
        way.ask();
        Pump();
        KillTimer(nullptr, timer);
        EXPECT_EQ(ClipboardText(), expected);
    }
    // Ctrl+C in a field copies what it shows, as ever.
    EmptyTheClipboard();
    HWND field = Win32Window(*PortFields[0]);
    // Selects all of the field and copies it with WM_COPY, the edit control's own copy.
    SendMessageW(field, EM_SETSEL, 0, -1);
    SendMessageW(field, WM_COPY, 0, 0);
    EXPECT_EQ(ClipboardText(), L"vorhanden");
    Click(Form1->btnReset);
    // After Reset, CopyText is empty, so nothing is left to copy.
    EXPECT_EQ(Form1->Button1->CopyText().Bytes(), "") << "after Reset nothing is offered";
}

}  // namespace

// InitGoogleTest takes out the test flags first. The program's settings are applied before
// WidgetSet, and Finalize runs only once all tests are done.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The program's own settings of the library: its menu entry's caption among them.
    ApplyProgramSettings();
    WidgetSet();
    const int result = RUN_ALL_TESTS();
    Application->Finalize();
    return result;
}
