// The probe against the real kernel32, under Wine: COM1 and COM2 are free
// pseudo-terminals, COM7 a regular file, the others of COM3 to COM8 links to
// a folder (scripts/test-windows).
#include "PortFacts.h"
#include "details.h"
#include "sweeps.h"
#include "tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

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

// Wine opens whatever its Ports key names; a regular file is no serial port.
TEST_F(Probe, APortsEntryNamingARegularFileIsNotAvailable)
{
    const BYTE file = 7;
    EXPECT_FALSE(PortAvailable(file));
    EXPECT_EQ(PortHandle, INVALID_HANDLE_VALUE) << "the file's handle was kept";
    const TPortFacts facts = GetPortFacts(file);
    EXPECT_EQ(facts.Outcome, poNotAPort);
    const std::string line = DetailsLine(file, false, facts);
    EXPECT_NE(line.find("\x96 kein serieller Anschluss"), std::string::npos) << line;
    const BYTE free = 1;
    EXPECT_TRUE(PortAvailable(free)) << "a serial port still opens after the check";
}

// A driver adds COM14 between two sweeps (as USB adapters often get COM10
// and up on Windows): the second sweep tells it as new, with Wine's advice.
TEST_F(Probe, AComNameAddedBetweenTwoSweepsIsToldAsNew)
{
    auto sweep = [] {
        bool available[8];
        for (BYTE port = 1; port <= 8; ++port)
            available[port - 1] = PortAvailable(port) != FALSE;
        NoteSweep(available);
    };
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, nullptr, REG_OPTION_VOLATILE,
                              KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegDeleteValueW(key, L"\\Device\\Serial13");
    sweep();
    const wchar_t com14[] = L"COM14";
    ASSERT_EQ(RegSetValueExW(key, L"\\Device\\Serial13", 0, REG_SZ, reinterpret_cast<const BYTE *>(com14), sizeof com14),
              ERROR_SUCCESS);
    sweep();
    RegDeleteValueW(key, L"\\Device\\Serial13");
    RegCloseKey(key);
    const std::string hint = SweepHint();
    EXPECT_EQ(hint.substr(0, hint.find('\n')),
              "Neu seit der letzten Diagnose: COM14 = \\Device\\Serial13 (au\xDF" "erhalb von COM1\x96" "COM8)");
    // Under Wine the advice is Wine's: its Ports key, not the Device Manager.
    EXPECT_NE(hint.find("COM14 = \\Device\\Serial13. Programme unter Wine, die nur COM1\x96" "COM8 anbieten"), std::string::npos)
        << hint;
    EXPECT_EQ(hint.find("Ger\xE4te-Manager"), std::string::npos) << hint;
    EXPECT_EQ(DiagnosisText().substr(0, hint.size() + 1), hint + "\n");
}

// The Wine advice names what the Ports key takes, the Linux path behind the
// COM name, where QueryDosDevice names only "\Device\Serial11": COM12 the
// path the prefix's key pins it to; COM9 the machine's /dev/ttyS0, which
// Wine's own count gives the first number the key leaves (never opened:
// scripts/test-windows watches it).
TEST_F(Probe, UnderWineAPortOutsideIsNamedByItsLinuxPath)
{
    const TOutsidePorts outside = GetOutsidePorts();
    EXPECT_EQ(outside.Renumbering, rnWinePorts) << "Wine is known by ntdll's wine_get_version";
    wchar_t value[1024] = {};
    DWORD size = sizeof value - sizeof value[0];
    ASSERT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, L"Software\\Wine\\Ports", L"COM12", RRF_RT_REG_SZ, nullptr, value, &size),
              ERROR_SUCCESS);
    std::string pinned;
    for (const wchar_t *c = value; *c; ++c)
        pinned += static_cast<char>(*c);
    const bool machinePort = GetFileAttributesW(L"Z:\\dev\\ttyS0") != INVALID_FILE_ATTRIBUTES;
    std::vector<unsigned> told;
    for (const TOutsidePort &port : outside.Ports) {
        SCOPED_TRACE(port.Number);
        if (port.Number == 12) {
            EXPECT_EQ(port.StableName, pinned) << port.Facts.Device;
        }
        if (port.Number == 9 && machinePort) {
            EXPECT_EQ(port.StableName, "/dev/ttyS0") << port.Facts.Device;
        }
        told.push_back(port.Number);
    }
    EXPECT_NE(std::find(told.begin(), told.end(), 12u), told.end());
    EXPECT_TRUE(outside.FreeNumbers.empty()) << "the Ports key keeps COM1..COM8 for the test's ports";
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
