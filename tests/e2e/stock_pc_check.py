"""The user's procedures on a stock PC, read through AT-SPI, one row each.

The real Portlotse runs in a private mount namespace whose /dev and /sys
are laid out here as a stock kernel makes them: /dev/ttyS0 to /dev/ttyS31,
only ttyS0 with a UART behind it (sysfs type 4, the others 0); a USB adapter
appears as /dev/ttyUSB0 with its sysfs tree and its /dev/serial/by-id link.
Every device node is a link to a pseudo-terminal held here; the program's
opens are traced, and none of ttyS1..ttyS31 is ever opened.

- No prefix: sweep, plug the adapter in, sweep: exactly one field turns
  green, within COM1..COM8, and its hint names /dev/ttyUSB0. Then an Arduino
  (ttyACM0, COM3) comes and the adapter goes: the Arduino moves to COM2, and
  the button says the adapter went and the Arduino moved.
- A prefix made by the real wine64 with the adapter in, and one made before
  it was plugged in: the advice the button gives is run as printed (its
  `wine reg add` and `wineserver -k` lines), Wine is started again so that
  it makes its links anew, and the next sweep shows the adapter green at the
  number promised and gives no further advice. Each prefix pins COM1..COM8
  to ttyS0..ttyS7 in its registry before Wine first starts in it, the
  devices Wine would give them anyway; the rest is Wine's own numbering,
  which counts every node again, the pinned ones too, from COM9 on (ttyS0 is
  COM9 as well, the adapter COM41). Wine runs in the namespace too, where
  /dev holds only this test's links to pseudo-terminals.

stock_pc_check.py WORK PORTLOTSE (run by atspi_test.sh, as root)."""
import os
import pty
import shutil
import re
import subprocess
import sys
import time

from atspi_check import find_app, walk
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from wine_ports import pin_ports  # noqa: E402
import pyatspi
from gi.repository import GLib

AVAILABLE, MISSING = "vorhanden", " nicht verf\u00fcgbar"
USB = "pci0000:00/0000:00:14.0/usb1/1-2"
ARDUINO = "pci0000:00/0000:00:14.0/usb1/1-3"
# Wine's own count in a pinned prefix: ttyS0..ttyS31 take COM9..COM40.
WINE_ADAPTER = 41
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


def fields(nodes):
    """Each field's name, text and description."""
    found = {}
    for n in nodes:
        text = n.queryText()
        found[n.name] = (text.getText(0, text.characterCount), n.description or "")
    return found


def sweep(app, button, expected_green, told=True):
    """Presses the button and waits until the fields show EXPECTED_GREEN and,
    when TOLD, the button's description has news (it may reach the bus after
    the fields on a busy machine)."""
    # The fields are found once: each question on the bus costs a busy
    # machine time, and the program answers them between its sweeps.
    nodes = [n for n in walk(app) if n.getRoleName() == "text"]
    before = button.description or ""
    button.queryAction().doAction(0)
    shown = {}
    for _ in range(150):
        time.sleep(0.1)
        shown = fields(nodes)
        if (all(shown.get(f"COM {i + 1}", ("",))[0] == (AVAILABLE if i + 1 in expected_green else MISSING)
                for i in range(8)) and (not told or (button.description or "") not in ("", before))):
            break
    return shown


def on_bus(name):
    """Whether a program called NAME is on the accessibility bus now."""
    try:
        return any(app is not None and app.name == name for app in pyatspi.Registry.getDesktop(0))
    except GLib.GError:
        return True


def first_line(node):
    return (node.description or "").split("\n")[0]


class Row:
    """One procedure: a stock PC of its own, and Portlotse in its namespace."""

    def __init__(self, work, portlotse, name, prefix):
        self.name, self.failures = name, []
        self.work = os.path.join(work, name.replace(" ", "-"))
        os.makedirs(self.work)
        self.machine = Machine(self.work)
        self.machine.uarts()
        home = os.path.join(self.work, "home")
        os.makedirs(home)
        self.prefix = os.path.join(self.work, "prefix") if prefix else None
        self.env = {k: v for k, v in os.environ.items() if k != "WINEPREFIX"}
        self.env["HOME"] = home
        if self.prefix:
            self.env["WINEPREFIX"] = self.prefix
            pin_ports(self.prefix)
        self.wine_env = dict(self.env, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
        # Wine keeps off the display and the test's session bus, which the
        # screen reader's questions to the program go through.
        for variable in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS"):
            self.wine_env.pop(variable, None)
        self.trace = os.path.join(self.work, "opens")
        self.portlotse = portlotse
        self.process = None
        self.wine_log = open(os.path.join(self.work, "wine.log"), "w")

    def fail(self, text):
        self.failures.append(f"{self.name}: {text}")

    def start(self):
        # Only the traced calls stop the program (seccomp): a sweep's look at
        # /proc makes many calls, and the bus waits for the program's answers.
        inside = ('mount --bind /dev/pts "$1/dev/pts" && mount --bind /dev/shm "$1/dev/shm" && '
                  'mount --rbind "$1/dev" /dev && mount --bind "$1/sys" /sys && '
                  'exec strace -f --seccomp-bpf -qq -e trace=open,openat,openat2 -o "$2" "$3"')
        self.process = subprocess.Popen(["unshare", "-m", "--propagation", "private", "sh", "-c", inside, "sh",
                                         self.work, self.trace, self.portlotse], env=self.env,
                                        stdout=open(os.path.join(self.work, "portlotse.log"), "w"),
                                        stderr=subprocess.STDOUT)
        # This row's program: the one before may still be on the bus a moment.
        for _ in range(50):
            app = find_app("Portlotse")
            if app is None:
                return None, None
            try:
                buttons = [n for n in walk(app) if n.getRoleName() == "push button" and n.name == "RS232-Diagnose"]
            except GLib.GError:
                buttons = []
            if buttons:
                return app, buttons[0]
            time.sleep(0.2)
        return None, None

    def shell(self, line, seconds=300):
        """LINE run by a shell in the program's namespace, as a user types it."""
        self.wine_log.write(f"$ {line}\n")
        self.wine_log.flush()
        subprocess.run(["timeout", str(seconds), "nsenter", f"--mount=/proc/{self.process.pid}/ns/mnt", "--",
                        "sh", "-c", line], env=self.wine_env, stdout=self.wine_log, stderr=subprocess.STDOUT,
                       stdin=subprocess.DEVNULL, check=False)

    def links(self, *numbers):
        folder = os.path.join(self.prefix, "dosdevices")
        return {n: os.readlink(os.path.join(folder, f"com{n}")) if os.path.islink(os.path.join(folder, f"com{n}"))
                else None for n in numbers}

    def stop(self):
        if self.prefix and self.process and self.process.poll() is None:
            self.shell("wineserver -k", 60)
        # strace's child is the program: end it, then strace.
        subprocess.run(["pkill", "-TERM", "-P", str(self.process.pid)], check=False)
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        # The next row's program must not be mistaken for this one on the bus.
        for _ in range(100):
            if not on_bus("Portlotse"):
                break
            time.sleep(0.1)
        with open(os.path.join(self.work, "portlotse.log"), errors="replace") as f:
            log = f.read()
        if "+++ killed by" in log or self.process.returncode not in (0, 143, -15):
            self.fail(f"the program ended with {self.process.returncode}: {log[-2000:]}")
        empty = [n for n in self.machine.slaves if n.startswith("ttyS") and n != "ttyS0"]
        with open(self.trace) as f:
            opens = f.read()
        # Through the prefix the program opens the link the name leads to.
        com1 = "dosdevices/com1" if self.prefix else "ttyS0"
        if com1 not in opens:
            self.fail(f"the trace shows no open at all of COM1's {com1}")
        for name in empty:
            if re.search(r'"[^"]*/' + name + r'"', opens) or f'"{self.machine.slaves[name]}"' in opens:
                self.fail(f"the program opened {name}, a UART without hardware")


def no_prefix(row, app, button):
    machine = row.machine
    first = sweep(app, button, {1}, told=False)
    for i in range(8):
        want = AVAILABLE if i == 0 else MISSING
        if first.get(f"COM {i + 1}", ("",))[0] != want:
            row.fail(f"sweep 1: COM{i + 1} shows {first.get(f'COM {i + 1}')!r}, expected {want!r}")
    if not re.fullmatch(r"COM2 \u2013 Nummer nicht vergeben", first.get("COM 2", ("", ""))[1]):
        row.fail(f"sweep 1: COM2 described as {first.get('COM 2')!r}")
    if button.description:
        row.fail(f"sweep 1: nothing outside COM1..COM8 and no sweep before, yet {button.description!r}")

    machine.plug_adapter()
    second = sweep(app, button, {1, 2})
    turned = [i + 1 for i in range(8)
              if first.get(f"COM {i + 1}", ("",))[0] == MISSING and second.get(f"COM {i + 1}", ("",))[0] == AVAILABLE]
    if turned != [2]:
        row.fail(f"sweep 2: fields turned green: {turned}, expected exactly COM2")
    news = "Neu seit der letzten Diagnose: COM2 = " + ADAPTER_LINE
    if second.get("COM 2", ("", ""))[1] != news:
        row.fail(f"sweep 2: COM2 described as {second.get('COM 2')!r}")
    if first_line(button) != news:
        row.fail(f"sweep 2: the button says {button.description!r}")

    # An Arduino comes after the adapter in the numbering (ttyACM after
    # ttyUSB): COM3. Then the adapter goes, and the Arduino moves to COM2:
    # what went is the adapter, not the Arduino's COM3.
    machine.plug_arduino()
    sweep(app, button, {1, 2, 3})
    if first_line(button) != "Neu seit der letzten Diagnose: COM3 = " + ARDUINO_LINE:
        row.fail(f"sweep 3: the button says {button.description!r}")
    machine.unplug_adapter()
    fourth = sweep(app, button, {1, 2})
    went = ("Seit der letzten Diagnose nicht mehr verf\u00fcgbar: COM2 = " + ADAPTER_LINE +
            "; mit neuer Nummer: COM2 = " + ARDUINO_LINE + " (bisher COM3)")
    if first_line(button) != went:
        row.fail(f"sweep 4: the button says {button.description!r}")
    if fourth.get("COM 2", ("", ""))[1] != "COM2 = " + ARDUINO_LINE:
        row.fail(f"sweep 4: COM2 described as {fourth.get('COM 2')!r}")


BY_ID = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A12345-if00-port0"
ADAPTER_NAMES = " \u2013 FT232R USB UART, FTDI, Seriennummer A12345"


def follow_advice(row, app, button, label):
    """Runs the commands the button gives, as printed, then starts Wine again;
    sweeps, and checks that the adapter is green at the promised COM2."""
    lines = (button.description or "").split("\n")
    command = f'WINEPREFIX={row.prefix} wine reg add "HKLM\\Software\\Wine\\Ports" /v COM2 /d {BY_ID} /f'
    restart = ("Danach Wine beenden, damit es die Nummern beim n\u00e4chsten Start neu vergibt: "
               f"WINEPREFIX={row.prefix} wineserver -k")
    if command not in lines or restart not in lines:
        row.fail(f"{label}: the advice is not as expected: {button.description!r}")
        return
    row.shell(command)
    row.shell(restart.split(": ", 1)[1])
    # Wine started again; its device service makes the links while the
    # command runs: wait until Wine has ended, links made.
    row.shell("wine cmd /c exit")
    row.shell("wineserver -w")
    print(f"stock PC: {row.name}: Wine's links after the advice: {row.links(1, 2, 9, 10, 40, 41)}")
    shown = sweep(app, button, {1, 2})
    for i in range(8):
        want = AVAILABLE if i < 2 else MISSING
        if shown.get(f"COM {i + 1}", ("",))[0] != want:
            row.fail(f"{label}, after the advice: COM{i + 1} shows {shown.get(f'COM {i + 1}')!r}, expected {want!r}")
    news = "Neu seit der letzten Diagnose: COM2 = "
    if not shown.get("COM 2", ("", ""))[1].startswith(news) or not first_line(button).startswith(news):
        row.fail(f"{label}, after the advice: COM2 {shown.get('COM 2')!r}, the button {button.description!r}")
    if not first_line(button).endswith(ADAPTER_NAMES):
        row.fail(f"{label}, after the advice: more told than the adapter: {first_line(button)!r}")
    hint = button.description or ""
    if "wine reg add" in hint or "So erh\u00e4lt er" in hint:
        row.fail(f"{label}, after the advice: advice again: {hint!r}")
    if not re.search(rf"COM{WINE_ADAPTER} = \S+ \u2013 dasselbe Ger\u00e4t wie COM2\.", hint):
        row.fail(f"{label}, after the advice: Wine's second number not told as the same device: {hint!r}")


def made_pinned(row):
    """Wine's first start in the prefix, which must keep the pins."""
    row.shell("wineboot -i")
    row.shell("wineserver -w")
    kept = row.links(*range(1, 9))
    if kept != {n: f"/dev/ttyS{n - 1}" for n in range(1, 9)}:
        row.fail(f"Wine did not keep COM1..COM8 pinned: {kept}")


def prefix_with_adapter(row, app, button):
    row.machine.plug_adapter()
    made_pinned(row)
    print(f"stock PC: {row.name}: Wine's links: {row.links(1, 2, 8, 9, 40, WINE_ADAPTER)}")
    sweep(app, button, {1})
    outside = (rf"Au\u00dferhalb von COM1\u2013COM8: COM{WINE_ADAPTER} = \S+" + ADAPTER_NAMES + r"\. Programme unter "
               r"Wine, die nur COM1\u2013COM8 anbieten, sehen diesen Anschluss nicht\. So erh\u00e4lt er die Nummer COM2:")
    # ttyS0's second number, COM9, may be told before it.
    if not any(re.fullmatch(outside, line) for line in (button.description or "").split("\n")):
        row.fail(f"sweep 1: the button says {button.description!r}")
    follow_advice(row, app, button, "sweep 2")


def prefix_before_plugging_in(row, app, button):
    made_pinned(row)
    sweep(app, button, {1}, told=False)
    row.machine.plug_adapter()
    sweep(app, button, {1})
    came = (r"Neu angeschlossen: \S+" + ADAPTER_NAMES + r"\. Wine gibt ihm erst nach einem Neustart eine Nummer: "
            rf"COM2 mit den Befehlen unten, sonst COM{WINE_ADAPTER} \(au\u00dferhalb von COM1\u2013COM8\)\.")
    if not re.fullmatch(came, first_line(button)):
        row.fail(f"sweep 2: the button says {button.description!r}")
    follow_advice(row, app, button, "sweep 3")


ROWS = [
    ("no prefix", no_prefix, False),
    ("a prefix made with the adapter in", prefix_with_adapter, True),
    ("a prefix made before plugging in", prefix_before_plugging_in, True),
]


def main():
    work, portlotse = sys.argv[1], sys.argv[2]
    if os.geteuid() != 0:
        print("stock PC: needs root for a mount namespace of its own; skipped")
        return 77
    wine = shutil.which("wine") is not None
    failures = []
    for name, procedure, prefix in ROWS:
        if prefix and not wine:
            failures.append(f"{name}: no wine installed (scripts/setup installs it)")
            continue
        row = Row(work, portlotse, name, prefix)
        try:
            app, button = row.start()
            if app is None:
                row.fail("Portlotse never appeared on the accessibility bus")
            else:
                procedure(row, app, button)
        except GLib.GError as error:
            row.fail(f"the accessibility bus: {error}")
        finally:
            row.stop()
        for failure in row.failures:
            print("stock PC:", failure)
        print(f"stock PC: {name}: {len(row.failures)} failures")
        failures += row.failures
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
