"""The procedure on a stock PC, with no Wine prefix, read through AT-SPI.

The real Portlotse runs in a private mount namespace whose /dev and /sys
are laid out here as a stock kernel makes them: /dev/ttyS0 to /dev/ttyS31,
only ttyS0 with a UART behind it (sysfs type 4, the others 0). Sweep 1;
then a USB adapter appears as /dev/ttyUSB0 with its sysfs tree and its
/dev/serial/by-id link; sweep 2: exactly one field turns green, within
COM1..COM8, and its hint names /dev/ttyUSB0. Then an Arduino (ttyACM0,
COM3) comes and the adapter goes: the Arduino moves to COM2, and the button
says the adapter went and the Arduino moved. Every device node is a link to
a pseudo-terminal held here; the program's opens are traced, and none of
ttyS1..ttyS31 is ever opened.

stock_pc_check.py WORK PORTLOTSE (run by atspi_test.sh, as root)."""
import os
import pty
import re
import subprocess
import sys
import time

from atspi_check import find_app, walk

AVAILABLE, MISSING = "vorhanden", " nicht verf\u00fcgbar"
USB = "pci0000:00/0000:00:14.0/usb1/1-2"
ARDUINO = "pci0000:00/0000:00:14.0/usb1/1-3"
ADAPTER_LINE = "/dev/ttyUSB0 \u2013 FT232R USB UART, FTDI, Seriennummer A12345"
ARDUINO_LINE = "/dev/ttyACM0 \u2013 Arduino Uno, Arduino LLC"


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text + "\n")


class Machine:
    """A /dev and /sys of a stock PC, in the work folder."""

    def __init__(self, work):
        self.dev, self.sys = os.path.join(work, "dev"), os.path.join(work, "sys")
        for folder in ("pts", "shm", "serial/by-id"):
            os.makedirs(os.path.join(self.dev, folder), exist_ok=True)
        os.makedirs(os.path.join(self.sys, "dev/char"), exist_ok=True)
        for name in ("null", "zero", "random", "urandom", "tty"):
            st = os.stat("/dev/" + name)
            os.mknod(os.path.join(self.dev, name), 0o666 | 0o020000, st.st_rdev)
        os.symlink("pts/ptmx", os.path.join(self.dev, "ptmx"))
        self.masters, self.slaves = [], {}

    def node(self, name, tty):
        """/dev/NAME, a link to a pseudo-terminal that sysfs knows as TTY."""
        master, slave = pty.openpty()
        path = os.ttyname(slave)
        os.close(slave)
        self.masters.append(master)
        self.slaves[name] = path
        os.symlink(path, os.path.join(self.dev, name))
        rdev = os.stat(path).st_rdev
        number = f"{os.major(rdev)}:{os.minor(rdev)}"
        write(os.path.join(self.sys, "devices", tty, "dev"), number)
        os.symlink(os.path.join("../../devices", tty), os.path.join(self.sys, "dev/char", number))
        return os.path.join(self.sys, "devices", tty)

    def uarts(self):
        for i in range(32):
            tty = self.node(f"ttyS{i}", f"platform/serial8250/tty/ttyS{i}")
            write(os.path.join(tty, "type"), "4" if i == 0 else "0")

    def plug_adapter(self):
        for name, value in (("idVendor", "0403"), ("idProduct", "6001"), ("manufacturer", "FTDI"),
                            ("product", "FT232R USB UART"), ("serial", "A12345")):
            write(os.path.join(self.sys, "devices", USB, name), value)
        self.node("ttyUSB0", USB + "/1-2:1.0/ttyUSB0/tty/ttyUSB0")
        os.symlink("../../ttyUSB0", os.path.join(self.dev, "serial/by-id/usb-FTDI_FT232R_USB_UART_A12345-if00-port0"))

    def plug_arduino(self):
        for name, value in (("idVendor", "2341"), ("idProduct", "0043"), ("manufacturer", "Arduino LLC"),
                            ("product", "Arduino Uno")):
            write(os.path.join(self.sys, "devices", ARDUINO, name), value)
        self.node("ttyACM0", ARDUINO + "/1-3:1.0/tty/ttyACM0")

    def unplug_adapter(self):
        os.remove(os.path.join(self.dev, "serial/by-id/usb-FTDI_FT232R_USB_UART_A12345-if00-port0"))
        os.remove(os.path.join(self.dev, "ttyUSB0"))
        rdev = os.stat(self.slaves["ttyUSB0"]).st_rdev
        os.remove(os.path.join(self.sys, "dev/char", f"{os.major(rdev)}:{os.minor(rdev)}"))


def fields(app):
    """Each field's name, text and description."""
    found = {}
    for n in walk(app):
        if n.getRoleName() == "text":
            text = n.queryText()
            found[n.name] = (text.getText(0, text.characterCount), n.description or "")
    return found


def sweep(app, button, expected_green):
    button.queryAction().doAction(0)
    shown = {}
    for _ in range(100):
        time.sleep(0.1)
        shown = fields(app)
        if all(shown.get(f"COM {i + 1}", ("",))[0] == (AVAILABLE if i + 1 in expected_green else MISSING)
               for i in range(8)):
            break
    return shown


def main():
    work, portlotse = sys.argv[1], sys.argv[2]
    if os.geteuid() != 0:
        print("stock PC: needs root for a mount namespace of its own; skipped")
        return 77
    failures = []
    machine = Machine(work)
    machine.uarts()
    home = os.path.join(work, "home")
    os.makedirs(home, exist_ok=True)
    trace = os.path.join(work, "stock-opens")
    # No prefix: HOME has no .wine and WINEPREFIX is unset.
    env = {k: v for k, v in os.environ.items() if k != "WINEPREFIX"}
    env["HOME"] = home
    inside = ('mount --bind /dev/pts "$1/dev/pts" && mount --bind /dev/shm "$1/dev/shm" && '
              'mount --rbind "$1/dev" /dev && mount --bind "$1/sys" /sys && '
              'exec strace -f -qq -e trace=open,openat,openat2 -o "$2" "$3"')
    app_process = subprocess.Popen(["unshare", "-m", "--propagation", "private", "sh", "-c", inside, "sh",
                                    work, trace, portlotse], env=env,
                                   stdout=open(os.path.join(work, "stock-portlotse.log"), "w"), stderr=subprocess.STDOUT)
    try:
        app = find_app("Portlotse")
        if app is None:
            print("stock PC: Portlotse never appeared on the accessibility bus")
            return 1
        nodes = list(walk(app))
        button = next(n for n in nodes if n.getRoleName() == "push button" and n.name == "RS232-Diagnose")

        first = sweep(app, button, {1})
        for i in range(8):
            want = AVAILABLE if i == 0 else MISSING
            if first.get(f"COM {i + 1}", ("",))[0] != want:
                failures.append(f"sweep 1: COM{i + 1} shows {first.get(f'COM {i + 1}')!r}, expected {want!r}")
        if not re.fullmatch(r"COM2 \u2013 Nummer nicht vergeben", first.get("COM 2", ("", ""))[1]):
            failures.append(f"sweep 1: COM2 described as {first.get('COM 2')!r}")
        if button.description:
            failures.append(f"sweep 1: nothing outside COM1..COM8 and no sweep before, yet {button.description!r}")

        machine.plug_adapter()
        second = sweep(app, button, {1, 2})
        turned = [i + 1 for i in range(8)
                  if first.get(f"COM {i + 1}", ("",))[0] == MISSING and second.get(f"COM {i + 1}", ("",))[0] == AVAILABLE]
        if turned != [2]:
            failures.append(f"sweep 2: fields turned green: {turned}, expected exactly COM2")
        news = ("Neu seit der letzten Diagnose: COM2 = /dev/ttyUSB0 \u2013 FT232R USB UART, FTDI, "
                "Seriennummer A12345")
        if second.get("COM 2", ("", ""))[1] != news:
            failures.append(f"sweep 2: COM2 described as {second.get('COM 2')!r}")
        if (button.description or "").split("\n")[0] != news:
            failures.append(f"sweep 2: the button says {button.description!r}")

        # An Arduino comes after the adapter in the numbering (ttyACM after
        # ttyUSB): COM3. Then the adapter goes, and the Arduino moves to COM2:
        # what went is the adapter, not the Arduino's COM3.
        machine.plug_arduino()
        sweep(app, button, {1, 2, 3})
        if (button.description or "").split("\n")[0] != "Neu seit der letzten Diagnose: COM3 = " + ARDUINO_LINE:
            failures.append(f"sweep 3: the button says {button.description!r}")
        machine.unplug_adapter()
        fourth = sweep(app, button, {1, 2})
        went = ("Seit der letzten Diagnose nicht mehr verf\u00fcgbar: COM2 = " + ADAPTER_LINE +
                "; mit neuer Nummer: COM2 = " + ARDUINO_LINE + " (bisher COM3)")
        if (button.description or "").split("\n")[0] != went:
            failures.append(f"sweep 4: the button says {button.description!r}")
        if fourth.get("COM 2", ("", ""))[1] != "COM2 = " + ARDUINO_LINE:
            failures.append(f"sweep 4: COM2 described as {fourth.get('COM 2')!r}")
    finally:
        # strace's child is the program: end it, then strace.
        subprocess.run(["pkill", "-TERM", "-P", str(app_process.pid)], check=False)
        try:
            app_process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            app_process.kill()
            app_process.wait()

    empty = [name for name in machine.slaves if name.startswith("ttyS") and name != "ttyS0"]
    with open(trace) as f:
        opens = f.read()
    if "ttyS0" not in opens:
        failures.append("the trace shows no open at all of COM1's ttyS0")
    for name in empty:
        if re.search(r'"[^"]*/' + name + r'"', opens) or f'"{machine.slaves[name]}"' in opens:
            failures.append(f"the program opened {name}, a UART without hardware")

    for failure in failures:
        print("stock PC:", failure)
    print(f"stock PC: sweep 1 {[first.get(f'COM {i + 1}', ('',))[0] for i in range(2)]}, "
          f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
