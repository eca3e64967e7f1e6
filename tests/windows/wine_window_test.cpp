// The window on Win32, under Wine: places, sweep and reset, the keyboard,
// docking and scrolling. COM1 and COM2 are free pseudo-terminals, COM3 to
// COM8 links to a folder (scripts/test-windows).
#include "Unit1.h"
#include "Win32Handles.h"
#include "Win32WidgetSet.h"
#include "tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

// RECTs as the tests compare and print them.
static bool operator==(const RECT &a, const RECT &b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

static std::ostream &operator<<(std::ostream &out, const RECT &r)
{
    return out << r.left << "," << r.top << " " << r.right - r.left << "x" << r.bottom - r.top;
}

namespace {

class Window : public ::testing::Test {
protected:
    Window()
    {
        CloseHandle(PortHandle);
        PortHandle = 0;
        Application->CreateForm(&Form1);
        Form1->Show();
        Pump();
    }
    ~Window() override
    {
        delete Form1;
        Form1 = nullptr;
        CloseHandle(PortHandle);
        PortHandle = 0;
    }

    // What the message loop does, until nothing is left to do.
    static void Pump()
    {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (IsDialogMessageW(Win32Window(*Form1), &message))
                continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    static void Key(WPARAM key)
    {
        PostMessageW(GetFocus(), WM_KEYDOWN, key, 1);
        PostMessageW(GetFocus(), WM_KEYUP, key, 0xC0000001);
        Pump();
    }

    static void Click(TControl *button)
    {
        SendMessageW(Win32Window(*button), BM_CLICK, 0, 0);
        Pump();
    }

    // Where a control's window is, in its parent's client area.
    static RECT PlaceOf(const TControl *control)
    {
        HWND wnd = Win32Window(*control);
        RECT rect;
        GetWindowRect(wnd, &rect);
        MapWindowPoints(HWND_DESKTOP, GetParent(wnd), reinterpret_cast<POINT *>(&rect), 2);
        return rect;
    }

    static RECT Rect(int left, int top, int width, int height) { return RECT{left, top, left + width, top + height}; }

    static COLORREF FieldPixel(int index)
    {
        HWND wnd = Win32Window(*PortFields[index]);
        RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
        HDC dc = GetDC(wnd);
        const COLORREF pixel = GetPixel(dc, 96, 9);
        ReleaseDC(wnd, dc);
        return pixel;
    }

    // Makes the client area `width` x `height` before any scroll bar takes its part.
    static void ResizeClient(int width, int height)
    {
        HWND wnd = Win32Window(*Form1);
        const DWORD style = static_cast<DWORD>(GetWindowLongW(wnd, GWL_STYLE)) & ~(WS_HSCROLL | WS_VSCROLL);
        RECT frame{0, 0, width, height};
        AdjustWindowRectEx(&frame, style, FALSE, static_cast<DWORD>(GetWindowLongW(wnd, GWL_EXSTYLE)));
        SetWindowPos(wnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        Pump();
    }

    static bool ScrollBarShown(int bar)
    {
        const LONG style = GetWindowLongW(Win32Window(*Form1), GWL_STYLE);
        return (style & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) != 0;
    }
};

TEST_F(Window, EveryControlStandsWhereItWasDesigned)
{
    ASSERT_EQ(Screen->PixelsPerInch(), 96);
    struct Place {
        const char *name;
        int left, top, width, height;  // -1: sized by its own text
    };
    const Place places[] = {
        {"Image1", 40, 16, 220, 58},     {"GroupBox1", 38, 86, 513, 88},   {"GroupBox2", 38, 188, 513, 202},
        {"GroupBox3", 560, 48, 161, 345}, {"StatusBar1", 0, 408, 742, 19},  {"Label1", 12, 30, -1, -1},
        {"Label9", 12, 246, -1, -1},     {"Edit1", 48, 27, 103, -1},       {"Edit8", 48, 243, 103, -1},
        {"Button1", 13, 275, 138, 25},   {"btnReset", 13, 307, 138, 25},   {"Label21", 294, 12, -1, -1},
        {"Label19", 10, 169, -1, -1},
    };
    for (const Place &place : places) {
        SCOPED_TRACE(place.name);
        auto *c = static_cast<TControl *>(Form1->FindComponent(place.name));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->Left(), place.left);
        EXPECT_EQ(c->Top(), place.top);
        if (place.width >= 0) {
            EXPECT_EQ(c->Width(), place.width);
        }
        if (place.height >= 0) {
            EXPECT_EQ(c->Height(), place.height);
        }
        // Labels have no window of their own: their parent draws them.
        if (!dynamic_cast<TLabel *>(c)) {
            EXPECT_EQ(PlaceOf(c), Rect(c->Left(), c->Top(), c->Width(), c->Height())) << "the window is not where the control is";
        }
    }
    RECT client;
    GetClientRect(Win32Window(*Form1), &client);
    EXPECT_EQ(client, Rect(0, 0, 742, 427));
    RECT frame;
    GetWindowRect(Win32Window(*Form1), &frame);
    EXPECT_EQ(frame.left, 120);
    EXPECT_EQ(frame.top, 154);
}

TEST_F(Window, EveryLabelIsDrawnWhereItStandsInTheDesignersFont)
{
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
        HGDIOBJ old = SelectObject(dc, Win32Handle(*label)->Font());
        wchar_t face[LF_FACESIZE] = {};
        GetTextFaceW(dc, LF_FACESIZE, face);
        // Ink inside the label's bounds, in its font's colour.
        const COLORREF ink = label->Font()->Color() == clRed ? RGB(255, 0, 0) : RGB(0, 0, 0);
        int inked = 0;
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
        EXPECT_EQ(FieldPixel(i), free ? green : red);
        EXPECT_EQ(PortFields[i]->Text().Bytes(), free ? "vorhanden" : " nicht verf\xFCgbar");
    }
    Click(Form1->btnReset);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(FieldPixel(i), yellow);
        EXPECT_EQ(PortFields[i]->Text().Bytes(), "");
    }
}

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
    for (const Case &c : {Case{742, 427, false, false}, Case{722, 427, false, false}, Case{742, 412, false, false},
                          Case{742, 411, false, true}, Case{721, 427, true, true}, Case{900, 600, false, false},
                          Case{600, 300, true, true}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        ResizeClient(c.width, c.height);
        EXPECT_EQ(ScrollBarShown(SB_HORZ), c.horizontal);
        EXPECT_EQ(ScrollBarShown(SB_VERT), c.vertical);
        RECT client;
        GetClientRect(Win32Window(*Form1), &client);
        EXPECT_EQ(PlaceOf(Form1->StatusBar1), Rect(0, client.bottom - 19, client.right, 19)) << "not docked";
        EXPECT_EQ(Form1->GroupBox3->Left(), 560) << "the content moved";
    }
}

}  // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    Application->WidgetSet();
    const int result = RUN_ALL_TESTS();
    Application->Finalize();
    return result;
}
