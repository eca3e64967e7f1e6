// The probe against the real kernel32, under Wine: COM1 and COM2 are free
// pseudo-terminals, COM3 to COM8 links to a folder (scripts/test-windows).
#include "tools.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class Probe : public ::testing::Test {
protected:
    Probe()
    {
        CloseHandle(PortHandle);
        PortHandle = 0;
    }
    ~Probe() override
    {
        CloseHandle(PortHandle);
        PortHandle = 0;
    }
};

bool IsOpenCharDevice(HANDLE handle)
{
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) && GetFileType(handle) == FILE_TYPE_CHAR;
}

TEST_F(Probe, AFreePortOpensAndStaysHeldUntilTheNextProbe)
{
    const BYTE first = 1, second = 2;
    ASSERT_TRUE(PortAvailable(first));
    const HANDLE held = PortHandle;
    EXPECT_TRUE(IsOpenCharDevice(held)) << "the port is not held after its probe";
    ASSERT_TRUE(PortAvailable(second));
    EXPECT_TRUE(IsOpenCharDevice(PortHandle));
    if (PortHandle != held) {
        DWORD flags = 0;
        EXPECT_FALSE(GetHandleInformation(held, &flags)) << "the first port was not closed by the next probe";
    }
}

TEST_F(Probe, TwoProbesOfTheSameFreePortAreBothTrue)
{
    const BYTE port = 1;
    EXPECT_TRUE(PortAvailable(port));
    EXPECT_TRUE(PortAvailable(port));
}

TEST_F(Probe, APortWhoseLinkIsAFolderIsNotAvailable)
{
    for (BYTE port = 3; port <= 8; ++port) {
        SCOPED_TRACE(static_cast<int>(port));
        EXPECT_FALSE(PortAvailable(port));
        EXPECT_EQ(PortHandle, INVALID_HANDLE_VALUE);
    }
}

TEST_F(Probe, AProbeAfterAFailedOneClosesNothingElse)
{
    const BYTE missing = 3, free = 1;
    EXPECT_FALSE(PortAvailable(missing));
    EXPECT_TRUE(PortAvailable(free)) << "the close of INVALID_HANDLE_VALUE had an effect";
}

// Run by wine_nonroot_exclusive.sh: Wine as a user other than root, the port
// named by PORTLOTSE_HELD_COM held by a Linux program with TIOCEXCL.
TEST(HeldPort, APortALinuxProgramHoldsExclusivelyIsNotAvailable)
{
    const char *held = std::getenv("PORTLOTSE_HELD_COM");
    if (!held)
        GTEST_SKIP() << "only with a port held by a Linux program (wine_nonroot_exclusive.sh)";
    const BYTE port = static_cast<BYTE>(std::atoi(held));
    EXPECT_FALSE(PortAvailable(port));
    EXPECT_EQ(PortHandle, INVALID_HANDLE_VALUE);
    CloseHandle(PortHandle);
    PortHandle = 0;
}

}  // namespace
