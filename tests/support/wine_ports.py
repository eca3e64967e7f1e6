"""A Wine prefix whose COM1..COM8 are pinned before Wine first starts, so that
Wine's own numbering of the machine's serial devices begins at COM9."""
import os


def pin_ports(prefix):
    """Pins COM1..COM8 of a prefix Wine has yet to make to ttyS0..ttyS7 of
    the /dev the test runs Wine with, the numbers Wine itself would give them."""
    os.makedirs(prefix)
    with open(os.path.join(prefix, "system.reg"), "w") as f:
        f.write("WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n"
                "[Software\\\\Wine\\\\Ports] 1700000000\n")
        for n in range(1, 9):
            f.write(f'"COM{n}"="/dev/ttyS{n - 1}"\n')
