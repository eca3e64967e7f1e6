// The probe's conversation with kernel32, recorded by a fake.
#include "fake_kernel32.h"
#include "tools.h"

#include <gtest/gtest.h>

namespace {

// Turns a small integer into a HANDLE, so tests can script fake handles and compare them by value.
HANDLE Handle(std::uintptr_t value) { return reinterpret_cast<HANDLE>(value); }

class ProbeCalls : public ::testing::Test {
protected:
    // Every test starts with PortHandle at 0 and with an empty call log and result list, so the
    // first probe closes 0 and the results a test lists go to its own opens.
    ProbeCalls()
    {
        PortHandle = 0;
        fake::calls.clear();
        fake::results.clear();
    }
};

TEST_F(ProbeCalls, OpensExactlyAsTheProbeMustAndClosesFirst)
{
    fake::results = {Handle(4)};
    BYTE port = 3;
    EXPECT_TRUE(PortAvailable(port));
    EXPECT_EQ(port, 3) << "the port number is only read";

    // Exactly two calls per probe, and the close of the previous handle comes before the open.
    ASSERT_EQ(fake::calls.size(), 2u);
    EXPECT_EQ(fake::calls[0].function, "CloseHandle");
    EXPECT_EQ(fake::calls[0].handle, nullptr) << "the first probe closes 0";
    const fake::Call &open = fake::calls[1];
    EXPECT_EQ(open.function, "CreateFileA");
    EXPECT_EQ(open.name, "COM3");
    EXPECT_EQ(open.access, 0xC0000000u);
    EXPECT_EQ(open.share, 0u);
    EXPECT_FALSE(open.security);
    EXPECT_EQ(open.disposition, 3u);
    EXPECT_EQ(open.flags, 0x80000000u);
    EXPECT_FALSE(open.templateFile);
    // The handle CreateFileA returned is kept in PortHandle for the next probe to close.
    EXPECT_EQ(PortHandle, Handle(4));
}

TEST_F(ProbeCalls, DeviceNamesForEveryPort)
{
    for (BYTE port = 1; port <= 8; ++port)
        PortAvailable(port);
    std::vector<std::string> names;
    for (const fake::Call &call : fake::calls)
        if (call.function == "CreateFileA")
            names.push_back(call.name);
    // Port n is opened under the bare name COM followed by n, with no path prefix.
    EXPECT_EQ(names, (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6",
                                               "COM7", "COM8"}));
}

TEST_F(ProbeCalls, EachProbeClosesWhatThePreviousOneReturned)
{
    // One result per probe: the second open fails, so the third probe closes INVALID_HANDLE_VALUE.
    fake::results = {Handle(4), INVALID_HANDLE_VALUE, Handle(8), Handle(4)};
    BYTE port = 1;
    EXPECT_TRUE(PortAvailable(port));
    EXPECT_FALSE(PortAvailable(port));
    EXPECT_EQ(PortHandle, INVALID_HANDLE_VALUE) << "a failed open is kept as it came";
    EXPECT_TRUE(PortAvailable(port));
    EXPECT_TRUE(PortAvailable(port)) << "the same free port twice: both true";

    std::vector<HANDLE> closed;
    for (const fake::Call &call : fake::calls)
        if (call.function == "CloseHandle")
            closed.push_back(call.handle);
    // Each close gets what the previous open returned, starting from the 0 the fixture set; the
    // last handle, 4, stays open in PortHandle.
    EXPECT_EQ(closed, (std::vector<HANDLE>{nullptr, Handle(4), INVALID_HANDLE_VALUE, Handle(8)}));
    // Calls strictly alternate, one close and one open per probe.
    for (std::size_t i = 0; i < fake::calls.size(); ++i)
        EXPECT_EQ(fake::calls[i].function, i % 2 == 0 ? "CloseHandle" : "CreateFileA");
}

TEST_F(ProbeCalls, AnyHandleButInvalidIsTrue)
{
    // The answer is a Windows boolean: non-zero is true, whatever its value.
    struct Case {
        HANDLE returned;
        bool available;
    };
    // Only INVALID_HANDLE_VALUE means taken; an unusual but valid handle value still reports the
    // port free.
    for (const Case &c : {Case{Handle(4), true}, Case{Handle(0xFFFFFFFEu), true},
                          Case{INVALID_HANDLE_VALUE, false}}) {
        fake::results = {c.returned};
        BYTE port = 1;
        EXPECT_EQ(PortAvailable(port) != FALSE, c.available);
    }
}

}  // namespace
