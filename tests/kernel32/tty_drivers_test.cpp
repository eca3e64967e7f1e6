// Reading /proc/tty/drivers: which devices may stand behind a COM port.
#include "tty_drivers.h"

#include <gtest/gtest.h>

#include <sys/sysmacros.h>

namespace {

// As this machine's kernel writes it, with a USB adapter and a modem plugged in.
constexpr const char *Drivers =
    "/dev/tty             /dev/tty        5       0 system:/dev/tty\n"
    "/dev/console         /dev/console    5       1 system:console\n"
    "/dev/ptmx            /dev/ptmx       5       2 system\n"
    "/dev/vc/0            /dev/vc/0       4       0 system:vtmaster\n"
    "usbserial            /dev/ttyUSB   188 0-511 serial\n"
    "acm                  /dev/ttyACM   166 0-255 serial\n"
    "serial               /dev/ttyS       4      64 serial\n"
    "serial               /dev/ttyS       4 65-111 serial\n"
    "pty_slave            /dev/pts      136 0-1048575 pty:slave\n"
    "pty_master           /dev/ptm      128 0-1048575 pty:master\n"
    "unknown              /dev/tty        4 1-63 console\n";

// Each case names a device by major and minor as the kernel numbers it. Only a device inside a
// line whose last field is serial or pty:slave counts as a port. 4:0 is /dev/vc/0 and 4:3 falls in
// the console line's 1-63, so neither counts, although they share major 4 with ttyS. 188:512 lies
// just past usbserial's 0-511, 128:7 is a pty master, and 1:3, 1:5 and 10:130 appear in no line.
TEST(TtyDrivers, OnlySerialAndPtySlaveDevicesArePorts)
{
    const auto drivers = kernel32::ParseTtyDrivers(Drivers);
    // All eleven lines must read, ranges such as 0-1048575 and single minors such as 64 alike, so
    // a parse failure shows here before any case runs.
    ASSERT_EQ(drivers.size(), 11u);
    struct Case {
        const char *what;
        unsigned major, minor;
        bool port;
    };
    for (const Case &c : {Case{"ttyS0", 4, 64, true}, Case{"ttyS5", 4, 69, true},
                          Case{"ttyUSB0", 188, 0, true}, Case{"ttyACM3", 166, 3, true},
                          Case{"a pty slave", 136, 7, true}, Case{"a pty master", 128, 7, false},
                          Case{"/dev/tty", 5, 0, false}, Case{"/dev/console", 5, 1, false},
                          Case{"/dev/ptmx", 5, 2, false}, Case{"/dev/tty0", 4, 0, false},
                          Case{"virtual console 3", 4, 3, false}, Case{"ttyUSB512", 188, 512, false},
                          Case{"/dev/null", 1, 3, false}, Case{"/dev/zero", 1, 5, false},
                          Case{"a watchdog", 10, 130, false}}) {
        SCOPED_TRACE(c.what);
        // makedev packs the pair into a dev_t as stat's st_rdev would give it; ttyS5 is 4:69,
        // inside the second serial line's 65-111.
        EXPECT_EQ(kernel32::IsSerialTerminal(makedev(c.major, c.minor), drivers), c.port);
    }
}

// A line reads only with a name, a node, a numeric major, a minor or a minor range, and a type; a
// name with a blank in it still reads. Rejected are junk after the range, a range running
// backwards (70-64), a major in words, a leading minus, a missing type, an empty line and a dash
// alone.
TEST(TtyDrivers, LinesThatDoNotReadAsADriverAreLeftOut)
{
    struct Case {
        const char *line;
        bool read;
    };
    for (const Case &c : {Case{"serial /dev/ttyS 4 64 serial", true},
                          Case{"my driver   /dev/ttyX   200 0-3 serial", true},
                          Case{"serial /dev/ttyS 4 64-70x serial", false},
                          Case{"serial /dev/ttyS 4 70-64 serial", false},
                          Case{"serial /dev/ttyS four 64 serial", false},
                          Case{"serial /dev/ttyS 4 -64 serial", false},
                          Case{"serial /dev/ttyS 4 64", false}, Case{"", false},
                          Case{"serial /dev/ttyS 4 - serial", false}}) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(kernel32::ParseTtyDrivers(c.line).size(), c.read ? 1u : 0u);
    }
    // Lines that do not read are skipped, not fatal: "junk" and "4 5" drop out, and the range
    // 64-67 splits into first 64 and last 67.
    const auto drivers = kernel32::ParseTtyDrivers("junk\nserial /dev/ttyS 4 64-67 serial\n4 5\n");
    ASSERT_EQ(drivers.size(), 1u);
    EXPECT_EQ(drivers[0].major, 4u);
    EXPECT_EQ(drivers[0].firstMinor, 64u);
    EXPECT_EQ(drivers[0].lastMinor, 67u);
    EXPECT_EQ(drivers[0].type, "serial");
}

TEST(TtyDrivers, NothingIsAPortWhenTheListCannotBeRead)
{
    // A missing file gives an empty list, not an error, and with an empty list even a pty slave
    // (136:0) is no port.
    const auto drivers = kernel32::ReadTtyDrivers("/no/such/drivers");
    EXPECT_TRUE(drivers.empty());
    EXPECT_FALSE(kernel32::IsSerialTerminal(makedev(136, 0), drivers));
}

TEST(TtyDrivers, ThisMachinesListNamesItsPseudoTerminals)
{
    // Reads the running kernel's list, so this needs /proc; 136 is the pty slave major and 5:0 is
    // /dev/tty, as in the sample above.
    const auto drivers = kernel32::ReadTtyDrivers("/proc/tty/drivers");
    EXPECT_TRUE(kernel32::IsSerialTerminal(makedev(136, 0), drivers));
    EXPECT_FALSE(kernel32::IsSerialTerminal(makedev(5, 0), drivers));
}

}  // namespace
