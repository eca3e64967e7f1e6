"""The cases on a real kernel, run inside the guest as root: the real Linux
Portlotse on Xvfb, read through AT-SPI and swept with a real Enter (xdotool),
as the end-to-end tests drive it. The host plugs and unplugs QEMU's FTDI
adapter when asked (ask.N / done.N in the results folder). Each case writes
"PASS name" or "FAIL name: why" to the report, figures as "FIGURE name: value".

guest_cases.py RESULTS"""
import glob
import json
import os
import re
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from wine_ports import pin_ports  # noqa: E402

RESULTS = sys.argv[1]
CONFIG = json.load(open(os.path.join(RESULTS, "config")))
PORTLOTSE = CONFIG["portlotse"]
# The guest's own files: /tmp is the host's, under the overlay, and may hold
# a prefix of the same name already.
WORK = "/run/cases"
AVAILABLE, MISSING = "vorhanden", " nicht verf\u00fcgbar"
ADAPTER = "/dev/ttyUSB0"
WINDOW = "Portlotse [(]RS232 Diagnostik[)]"
# What the claim may ask of a port; nothing that changes it.
WINE64 = "/usr/lib/wine/wine64"
ALLOWED_IOCTLS = {"TCGETS", "TIOCGSERIAL", "TIOCGEXCL", "TIOCEXCL", "TIOCNXCL"}


def report(line):
    print(line, flush=True)
    with open(os.path.join(RESULTS, "report"), "a") as f:
        f.write(line + "\n")


class Case:
    """One row of the report: every failure noted, PASS when there was none."""

    def __init__(self, name):
        self.name, self.failures = name, []

    def check(self, ok, why):
        if not ok:
            self.failures.append(why)
        return ok

    def __enter__(self):
        print(f"--- {self.name}", flush=True)
        return self

    def __exit__(self, kind, value, _):
        if kind is not None:
            self.failures.append(f"{kind.__name__}: {value}")
        report(f"FAIL {self.name}: " + "; ".join(self.failures) if self.failures else f"PASS {self.name}")
        return True


def wait_for(predicate, seconds, step=0.1):
    end = time.time() + seconds
    while True:
        value = predicate()
        if value or time.time() > end:
            return value
        time.sleep(step)


class Host:
    """Asks the host to plug or unplug the adapter, and waits for udev."""

    def __init__(self):
        self.number = 0

    def ask(self, what):
        self.number += 1
        ask = os.path.join(RESULTS, f"ask.{self.number}")
        # Whole or not at all: the host may look while it is written.
        with open(ask + ".tmp", "w") as f:
            f.write(what)
        os.rename(ask + ".tmp", ask)
        done = os.path.join(RESULTS, f"done.{self.number}")
        if not wait_for(lambda: os.path.exists(done), 60, 0.05):
            raise RuntimeError(f"the host did not answer {what!r}")
        with open(done) as f:
            return json.load(f)

    def plug(self):
        answer = self.ask("plug")
        if "error" in answer:
            raise RuntimeError(f"device_add: {answer['error']}")
        subprocess.run(["udevadm", "settle", "--timeout=60"], check=False)
        if not wait_for(lambda: os.path.exists(ADAPTER) and glob.glob("/dev/serial/by-id/*RK4711*"), 60):
            log = subprocess.run(["dmesg"], capture_output=True, text=True).stdout.splitlines()[-15:]
            raise RuntimeError(f"the adapter did not appear as /dev/ttyUSB0 with a by-id link ({answer}; "
                               f"{os.listdir('/dev/serial') if os.path.isdir('/dev/serial') else 'no /dev/serial'}; "
                               + " | ".join(log) + ")")

    def unplug(self):
        answer = self.ask("unplug")
        if "error" in answer:
            raise RuntimeError(f"device_del: {answer['error']}")
        subprocess.run(["udevadm", "settle", "--timeout=60"], check=False)
        if not wait_for(lambda: not os.path.exists(ADAPTER), 60):
            raise RuntimeError("/dev/ttyUSB0 did not go")


def adapter_line():
    """The adapter as sysfs tells it, as a field's hint names it."""
    usb = os.path.realpath("/sys/class/tty/ttyUSB0/device/../..")

    def read(name):
        with open(os.path.join(usb, name)) as f:
            return f.read().strip()

    return f"{ADAPTER} \u2013 {read('product')}, {read('manufacturer')}, Seriennummer {read('serial')}"


class Desktop:
    """Xvfb and a session bus, for every instance of the program in turn."""

    def __init__(self):
        os.makedirs(os.path.join(WORK, "runtime"), mode=0o700, exist_ok=True)
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24",
                                      "-nolisten", "tcp"], pass_fds=[write], stderr=subprocess.DEVNULL)
        os.close(write)
        display = os.read(read, 16).decode().strip()
        bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1"],
                             capture_output=True, text=True, check=True).stdout.strip()
        os.environ.update(DISPLAY=":" + display, DBUS_SESSION_BUS_ADDRESS=bus,
                          XDG_RUNTIME_DIR=os.path.join(WORK, "runtime"),
                          QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")


class Program:
    """One run of the real Portlotse, with its window found through AT-SPI."""

    def __init__(self, prefix=None, trace=None):
        import pyatspi
        self.pyatspi = pyatspi
        env = {k: v for k, v in os.environ.items() if k != "WINEPREFIX"}
        env["HOME"] = os.path.join(WORK, "home")
        os.makedirs(env["HOME"], exist_ok=True)
        if prefix:
            env["WINEPREFIX"] = prefix
        command = [PORTLOTSE]
        if trace:
            # seccomp filtering stops the program only at the traced calls.
            command = ["strace", "-f", "-qq", "--seccomp-bpf", "-y", "-e", "trace=open,openat,openat2,ioctl",
                       "-o", trace] + command
        self.process = subprocess.Popen(command, env=env, stdout=open(os.path.join(WORK, "portlotse.log"), "a"),
                                        stderr=subprocess.STDOUT, start_new_session=True)
        self.app = wait_for(self.find, 120, 0.5)
        if self.app is None:
            raise RuntimeError("Portlotse never appeared on the accessibility bus")
        nodes = list(self.walk(self.app))
        self.button = next(n for n in nodes if n.getRoleName() == "push button" and n.name == "RS232-Diagnose")
        self.reset = next(n for n in nodes if n.getRoleName() == "push button" and n.name == "Reset")
        geometry = subprocess.run(["xdotool", "search", "--sync", "--name", WINDOW, "getwindowgeometry", "--shell"],
                                  capture_output=True, text=True, timeout=60).stdout
        place = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
        # No window manager: the window under the pointer has the keyboard.
        subprocess.run(["xdotool", "mousemove", str(int(place["X"]) + 300), str(int(place["Y"]) + 300)], check=True)

    def find(self):
        for app in self.pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "Portlotse" and app.get_process_id() == self.pid():
                return app
        return None

    def pid(self):
        if os.path.basename(self.process.args[0]) != "strace":
            return self.process.pid
        children = subprocess.run(["pgrep", "-P", str(self.process.pid)], capture_output=True, text=True).stdout
        return int(children.split()[0]) if children.split() else -1

    @staticmethod
    def walk(node):
        yield node
        for child in node:
            if child is not None:
                yield from Program.walk(child)

    def fields(self):
        """COM1..COM8: (text, hint) each."""
        found = {}
        for n in self.walk(self.app):
            if n.getRoleName() == "text":
                text = n.queryText()
                found[n.name] = (text.getText(0, text.characterCount), n.description or "")
        return [found.get(f"COM {i}", ("", "")) for i in range(1, 9)]

    def settled(self):
        """The fields once every one is filled, else None. The sweep holds
        the program's only thread, so a question on the bus may go
        unanswered until it ends (slow under emulation and strace)."""
        try:
            shown = self.fields()
        except Exception as error:
            if "atspi_error" not in str(error):
                raise
            return None
        return shown if all(text and hint for text, hint in shown) else None

    def press_enter(self):
        self.button.queryComponent().grabFocus()
        subprocess.run(["xdotool", "key", "Return"], check=True)

    def sweep(self, seconds=120):
        """Reset, then Enter on "RS232-Diagnose": the fields as the sweep
        left them, and the time from the key to the last field filled."""
        self.reset.queryAction().doAction(0)
        wait_for(lambda: all(text == "" for text, _ in self.fields()), 30)
        started = time.time()
        self.press_enter()
        shown = wait_for(self.settled, seconds, 0.02)
        took = time.time() - started
        if shown is None:
            raise RuntimeError(f"the sweep did not end within {seconds} s: {self.fields()}")
        return shown, took

    def said(self):
        return self.button.description or ""

    def alive(self):
        return self.process.poll() is None

    def end(self):
        os.killpg(self.process.pid, signal.SIGTERM)
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        wait_for(lambda: self.find() is None, 20, 0.5)


def green(shown):
    return [i + 1 for i, (text, _) in enumerate(shown) if text == AVAILABLE]


def holder(mode):
    """A process that holds the adapter: a plain open, TIOCEXCL, or flock."""
    code = ("import fcntl, os, sys, termios, time\n"
            "fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)\n"
            "if sys.argv[2] == 'exclusive': fcntl.ioctl(fd, termios.TIOCEXCL)\n"
            "if sys.argv[2] == 'lock': fcntl.flock(fd, fcntl.LOCK_EX)\n"
            "print('holding', flush=True)\n"
            "time.sleep(600)\n")
    process = subprocess.Popen(["python3", "-c", code, ADAPTER, mode], stdout=subprocess.PIPE, text=True)
    process.stdout.readline()
    return process


def stty(device):
    return subprocess.run(["stty", "-g", "-F", device], capture_output=True, text=True).stdout.strip()


def case_a_and_b(host, numbers, cases):
    """(a) sweep, plug in, sweep; (b) holders of the adapter; (f) the sweep's time."""
    program = Program()
    try:
        with Case(f"a: {numbers} ttyS nodes: only the 16550 is green before the adapter") as case:
            first, _ = program.sweep()
            case.check(green(first) == [1], f"green before plugging in: {green(first)}")
            case.check(first[0][1] == "COM1 = /dev/ttyS0 \u2013 eingebaute Schnittstelle", f"COM1: {first[0][1]!r}")
            empty = [hint for text, hint in first[1:] if "keine Hardware" in hint]
            case.check(not empty, f"numbered UARTs without hardware: {empty}")
        host.plug()
        with Case(f"a: {numbers} ttyS nodes: plugged in, exactly one field turns green, the adapter") as case:
            second, took = program.sweep()
            turned = [n for n in green(second) if n not in green(first)]
            case.check(len(turned) == 1, f"turned green: {turned}; fields {second}")
            if turned:
                hint = second[turned[0] - 1][1]
                line = f"COM{turned[0]} = {adapter_line()}"
                case.check(hint == "Neu seit der letzten Diagnose: " + line, f"its hint: {hint!r}, expected {line!r}")
                case.check(program.said().split("\n")[0] == "Neu seit der letzten Diagnose: " + line,
                           f"the button says {program.said()!r}")
            report(f"FIGURE sweep with the adapter, {numbers} ttyS nodes: {took:.2f} s")
        if "b" in cases:
            for mode in ("open", "exclusive", "lock"):
                with Case(f"b: a holder of the adapter ({mode}) makes it red and is named") as case:
                    held = holder(mode)
                    try:
                        shown, _ = program.sweep()
                    finally:
                        held.kill()
                        held.wait()
                    adapter = [i for i, (_, hint) in enumerate(shown) if ADAPTER in hint]
                    case.check(len(adapter) == 1, f"no field names the adapter: {shown}")
                    for i in adapter:
                        case.check(shown[i][0] == MISSING, f"COM{i + 1} shows {shown[i][0]!r}")
                        case.check(f"belegt von python3 (PID {held.pid})" in shown[i][1], f"its hint: {shown[i][1]!r}")
    finally:
        program.end()


def case_c(host, seconds):
    """(c) the adapter as COM8 of a prefix, unplugged while held, plugged back;
    then plugged and unplugged every 100 ms while Enter is pressed."""
    prefix = os.path.join(WORK, "prefix-com8")
    os.makedirs(prefix + "/dosdevices", exist_ok=True)
    for name, target in (("com1", "/dev/ttyS0"), ("com8", ADAPTER)):
        if not os.path.islink(f"{prefix}/dosdevices/{name}"):
            os.symlink(target, f"{prefix}/dosdevices/{name}")
    program = Program(prefix=prefix)
    try:
        with Case("c: the adapter as COM8 is green and held, red while unplugged, green when back") as case:
            shown, _ = program.sweep()
            case.check(green(shown) == [1, 8], f"green: {green(shown)}")
            held = subprocess.run(["fuser", ADAPTER], capture_output=True, text=True).stdout.split()
            case.check(str(program.pid()) in held, f"COM8 is not held after the sweep (holders {held})")
            host.unplug()
            gone, _ = program.sweep()
            case.check(green(gone) == [1], f"green while unplugged: {green(gone)}")
            case.check("Ger\u00e4t fehlt" in gone[7][1], f"COM8 while unplugged: {gone[7][1]!r}")
            case.check(program.said().startswith("Seit der letzten Diagnose nicht mehr verf\u00fcgbar: COM8 = "),
                       f"the button says {program.said()!r}")
            host.plug()
            back, _ = program.sweep()
            case.check(green(back) == [1, 8], f"green when plugged back: {green(back)} {back[7]}")
        with Case(f"c: plugged and unplugged every 100 ms for {seconds} s while Enter is pressed") as case:
            host.ask("toggle")
            presses, end = 0, time.time() + seconds
            while time.time() < end and program.alive():
                program.press_enter()
                presses += 1
                time.sleep(0.5)
            toggles = host.ask("untoggle").get("toggles", 0)
            case.check(program.alive(), "the program ended")
            host.plug()
            # Whatever was queued is swept first; then one sweep more must end.
            shown, _ = program.sweep(seconds=180)
            case.check(green(shown) == [1, 8], f"green after the storm: {green(shown)}")
            report(f"FIGURE storm: {toggles} plug/unplug toggles during {presses} Enter presses")
    finally:
        program.end()


def case_d(host, numbers):
    """(d) termios untouched, nothing opened outside COM1..COM8, no empty UART opened."""
    if not os.path.exists(ADAPTER):
        host.plug()
    before = {d: stty(d) for d in ("/dev/ttyS0", ADAPTER)}
    trace = os.path.join(WORK, "trace")
    program = Program(trace=trace)
    try:
        with Case(f"d: {numbers} ttyS nodes: traced sweeps leave the ports as they were") as case:
            shown, took = program.sweep()
            case.check(green(shown) == [1, 2], f"green under strace: {green(shown)} {shown}")
            report(f"FIGURE sweep under strace, {numbers} ttyS nodes: {took:.2f} s")
    finally:
        program.end()
    with Case(f"d: {numbers} ttyS nodes: termios, opens and ioctls") as case:
        after = {d: stty(d) for d in before}
        case.check(before == after, f"termios changed: {before} -> {after}")
        with open(trace) as f:
            lines = f.read().splitlines()
        opened = set()
        for line in lines:
            if re.search(r"\bopen(at2?)?\(", line):
                # The name asked for, and the file it gave (strace -y), so that
                # a reopen through /proc/self/fd counts as the port's open.
                for path in re.findall(r'(?:"|= \d+<)(/dev/(?:tty[A-Za-z]+\d+|serial/[^">]*))', line):
                    opened.add(path)
        case.check(opened and opened <= {"/dev/ttyS0", ADAPTER}, f"serial devices opened: {sorted(opened)}")
        asked = {}
        for line in lines:
            m = re.search(r"ioctl\(\d+</dev/(tty(?:S|USB|ACM)\d+)(?:<[^>]*>)?>, ([A-Z0-9_]+)", line)
            if m:
                asked.setdefault(m.group(1), set()).add(m.group(2))
        odd = {tty: sorted(names - ALLOWED_IOCTLS) for tty, names in asked.items() if names - ALLOWED_IOCTLS}
        case.check(not odd, f"ioctls beyond reading and the exclusive flag: {odd}")
        case.check("TIOCGSERIAL" not in asked.get("ttyUSB0", set()), "the adapter was asked its UART type")
        case.check("TIOCGSERIAL" in asked.get("ttyS0", set()), f"the 16550 was not asked its type: {asked}")
        print("ioctls:", {k: sorted(v) for k, v in asked.items()})


def case_e(host):
    """(e) A prefix with the adapter in, its advice followed literally. COM1..COM8
    are pinned to ttyS0..ttyS7 before Wine's first start, as Wine would number
    them here; the rest is Wine's own count, which numbers every node again
    from COM9 on: ttyS0..ttyS31 are COM9..COM40, the adapter COM41."""
    if not os.path.exists(ADAPTER):
        host.plug()
    prefix = os.path.join(WORK, "wine")
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")

    def wine_start(first):
        """Wine's server, then its services, which make the dosdevices links."""
        os.makedirs(prefix, exist_ok=True)
        subprocess.run(["wineserver", "-p"], env=env, timeout=60, stdin=subprocess.DEVNULL)
        for step in (["wineboot", "-i"], ["wineboot"]) if first else (["wineboot"],):
            subprocess.run([WINE64] + step, env=env, timeout=400, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    with Case("e: a pinned prefix, the advice followed, the adapter green at the promised number") as case:
        started = time.time()
        pin_ports(prefix)
        wine_start(first=True)
        links = {n: os.readlink(f"{prefix}/dosdevices/com{n}") if os.path.islink(f"{prefix}/dosdevices/com{n}") else ""
                 for n in range(1, 42)}
        print(f"Wine made its prefix in {time.time() - started:.0f} s; its links {links}", flush=True)
        pinned = {n: links[n] for n in range(1, 9)}
        case.check(pinned == {n: f"/dev/ttyS{n - 1}" for n in range(1, 9)}, f"Wine did not keep COM1..COM8 pinned: {pinned}")
        program = Program(prefix=prefix)
        try:
            shown, _ = program.sweep()
            said = program.said()
            m = re.search(r"So erh\u00e4lt er die Nummer COM(\d):\n(.*wine reg add .*)\nDanach Wine beenden, damit es die Nummern beim n\u00e4chsten Start neu vergibt: (.*wineserver -k)", said)
            if not case.check(m, f"no advice in the button's hint: {said!r}"):
                return
            number, commands = int(m.group(1)), [m.group(2), m.group(3)]
            case.check(shown[number - 1][0] == MISSING, f"COM{number} was green before the advice")
            for command in commands:
                done = subprocess.run(["sh", "-c", command], env=dict(env, WINEPREFIX=""), timeout=300,
                                      capture_output=True, text=True)
                case.check(done.returncode == 0, f"{command!r}: {done.returncode} {done.stderr[-300:]}")
            # Wine started again: its start rewrites the links from the Ports key.
            wine_start(first=False)
            link = f"{prefix}/dosdevices/com{number}"
            print(f"COM{number} -> {os.readlink(link) if os.path.islink(link) else 'no link'}", flush=True)
            after, _ = program.sweep()
            case.check(after[number - 1][0] == AVAILABLE, f"COM{number} after the advice: {after[number - 1]}")
            case.check(ADAPTER in after[number - 1][1] or "RK4711" in after[number - 1][1],
                       f"COM{number} names {after[number - 1][1]!r}")
            report(f"FIGURE Wine's part: {time.time() - started:.0f} s")
        finally:
            program.end()
            subprocess.run(["wineserver", "-k"], env=env, timeout=60)


def ring_program(kind, registered=None):
    """ring_load of `kind` (busy, sqpoll), its ring holding `registered` if given."""
    command = [CONFIG["ring_load"], kind] + ([registered] if registered else [])
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    said = process.stdout.readline()
    if not said.startswith(f"ring_load {kind}: PID"):
        process.kill()
        process.wait()
        raise RuntimeError(f"{' '.join(command)} did not start: {said.strip()} {process.stdout.read().strip()}")
    return process


def end_rings(rings):
    for process in rings:
        process.kill()
        process.wait()


def ring_fdinfo(pid):
    """The fdinfo of the process's io_uring ring."""
    for fd in os.listdir(f"/proc/{pid}/fd"):
        if os.readlink(f"/proc/{pid}/fd/{fd}") == "anon_inode:[io_uring]":
            return f"/proc/{pid}/fdinfo/{fd}"
    raise RuntimeError(f"process {pid} has no io_uring ring")


def ring_files(fdinfo):
    """The ring's list of files as the kernel wrote it: UserFiles and its slots."""
    with open(fdinfo) as f:
        m = re.search(r"^UserFiles:.*\n(?:\s*\d+: .*\n)*", f.read(), re.M)
    return m.group(0) if m else "(no UserFiles)"


def stopped(pid):
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rsplit(")", 1)[1].split()[0] == "T"


def case_r():
    """(r) Rings of another program: one that holds /dev/ttyS0 (COM1) only as
    a registered file makes COM1 red, and rings that hold nothing leave it
    green. The kernel's own words for the ring's files are shown first."""
    program, rings, sweeps = Program(), [], 3
    try:
        for kind in ("busy", "sqpoll"):
            with Case(f"r: a {kind} ring that registers /dev/ttyS0 lists it in its fdinfo") as case:
                rings.append(ring_program(kind, "/dev/ttyS0"))
                fdinfo = ring_fdinfo(rings[-1].pid)
                seen = {}
                for _ in range(2000):
                    text = ring_files(fdinfo)
                    seen[text] = seen.get(text, 0) + 1
                for text, times in sorted(seen.items(), key=lambda item: -item[1]):
                    report(f"FIGURE fdinfo of a {kind} ring with /dev/ttyS0 registered ({times} of 2000 reads): {text!r}")
                os.kill(rings[-1].pid, signal.SIGSTOP)
                wait_for(lambda: stopped(rings[-1].pid), 10)
                idle = ring_files(fdinfo)
                os.kill(rings[-1].pid, signal.SIGCONT)
                report(f"FIGURE fdinfo of that {kind} ring, its program stopped: {idle!r}")
                case.check(re.search(r"^\s*0: (/dev/)?ttyS0$", idle, re.M), f"slot 0 is not ttyS0: {idle!r}")
            with Case(f"r: a {kind} ring that holds /dev/ttyS0 only as a registered file makes COM1 red, "
                      f"its program named, in each of {sweeps} sweeps") as case:
                for _ in range(sweeps):
                    shown, _ = program.sweep()
                    case.check(shown[0][0] == MISSING, f"COM1 shows {shown[0][0]!r}")
                    case.check(f"belegt von ring_load (PID {rings[-1].pid})" in shown[0][1],
                               f"its hint: {shown[0][1]!r}")
            end_rings(rings)
            rings = []
        for kind in ("busy", "sqpoll"):
            with Case(f"r: beside a {kind} ring that holds no file, COM1 stays green in each of {sweeps} sweeps") as case:
                rings.append(ring_program(kind))
                for _ in range(sweeps):
                    shown, _ = program.sweep()
                    case.check(shown[0][0] == AVAILABLE, f"COM1 shows {shown[0][0]!r}: {shown[0][1]!r}")
                end_rings(rings)
                rings = []
    finally:
        end_rings(rings)
        program.end()


def main():
    try:
        run()
    except Exception as error:
        report(f"FAIL the cases ended early: {type(error).__name__}: {error}")
        raise


def run():
    cases, numbers = CONFIG["cases"], len(glob.glob("/dev/ttyS*"))
    host = Host()
    Desktop()
    started = time.time()
    if "a" in cases:
        case_a_and_b(host, numbers, cases)
    if "d" in cases:
        case_d(host, numbers)
    if "c" in cases:
        case_c(host, 30)
    if "e" in cases:
        case_e(host)
    if "r" in cases:
        case_r()
    with Case("the kernel logged no warning") as case:
        log = subprocess.run(["dmesg"], capture_output=True, text=True).stdout
        bad = [line for line in log.splitlines() if re.search(r"WARNING:|BUG:|Oops|general protection", line)]
        case.check(not bad, f"{bad[:5]}")
    report(f"FIGURE cases in the guest: {time.time() - started:.0f} s")


if __name__ == "__main__":
    main()
