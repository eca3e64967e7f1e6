// The probe against the real stand-in, on pseudo-terminals.
#include "pseudo_terminal.h"
#include "tools.h"

#include <gtest/gtest.h>

#include <memory>

using namespace testsupport;

namespace {

class Probe : public ::testing::Test {
protected:
    // Closes whatever an earlier test left in PortHandle, then maps COM1, COM3 and COM8 to three
    // pseudo-terminals; COM2 and COM4 to COM7 have no device at all.
    Probe()
    {
        CloseHandle(PortHandle);
        PortHandle = 0;
        prefix.Link(1, free1.SlavePath());
        prefix.Link(3, held.SlavePath());
        prefix.Link(8, free8.SlavePath());
    }
    ~Probe() override
    {
        CloseHandle(PortHandle);
        PortHandle = 0;
    }

    // Probes COM1 to COM8 in order; each probe closes the port before it, so only COM8 stays held
    // when the sweep ends.
    std::vector<bool> Sweep()
    {
        std::vector<bool> answers;
        for (BYTE port = 1; port <= 8; ++port)
            answers.push_back(PortAvailable(port) != FALSE);
        return answers;
    }

    WinePrefix prefix;
    PseudoTerminal free1, held, free8;
};

TEST_F(Probe, SweepTellsFreeHeldAndMissingPortsApart)
{
    // Another process holds COM3's terminal, so its probe must fail and only ports 1 and 8 read
    // true.
    HolderProcess other(held.SlavePath(), HoldMode::PlainOpen);
    ASSERT_TRUE(other.Holding());
    const std::vector<bool> expected{true, false, false, false, false, false, false, true};
    EXPECT_EQ(Sweep(), expected);
    EXPECT_EQ(DescriptorsOn(free8.SlavePath()), 1) << "COM8 stays held after the sweep";
    // The handle this process still has on COM8 must keep a second process from opening it.
    EXPECT_FALSE(CreateFileInChild(8));
    EXPECT_EQ(Sweep(), expected) << "a second sweep gives the same picture";
}

TEST_F(Probe, AThousandSweepsHoldAtMostOnePortAndLeakNothing)
{
    const std::string ports[] = {free1.SlavePath(), held.SlavePath(), free8.SlavePath()};
    // The first sweep opens what the stand-in keeps for good (its view of
    // the mount table); only what sweeps leave behind is a leak.
    PortAvailable(1);
    CloseHandle(PortHandle);
    PortHandle = 0;
    // The baseline is taken after one probe and its close, so descriptors the first probe opens
    // for good do not count as leaks.
    const int descriptors = OpenDescriptorCount();
    int most = 0;
    for (int sweep = 0; sweep < 1000; ++sweep) {
        for (BYTE port = 1; port <= 8; ++port) {
            PortAvailable(port);
            int open = 0;
            for (const std::string &path : ports)
                open += DescriptorsOn(path);
            most = std::max(most, open);
        }
    }
    // After every probe exactly one of the three terminals is open, never two.
    EXPECT_EQ(most, 1);
    CloseHandle(PortHandle);
    PortHandle = 0;
    // Closing the last handle must bring the descriptor count back to the baseline.
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

}  // namespace
