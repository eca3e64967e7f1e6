"""Portlotse on a real kernel: Debian's stock kernel in QEMU, booted on this
machine's own root file system (read-only over 9p, under a tmpfs overlay),
with QEMU's 16550 as ttyS0 and its emulated FTDI adapter on xHCI, plugged
and unplugged through QMP while the program runs in the guest. The guest
(guest_init.sh, guest_cases.py) drives the program and writes its findings
into a folder of this host; this side boots, plugs, and reads them.

real_kernel_test.py SOURCE PORTLOTSE CONFIG RING_LOAD   (CONFIG: stock or uarts32;
RING_LOAD: the test program that holds io_uring rings)
Exit 0 when every case passed, 1 on a failure, 77 when QEMU cannot start."""
import atexit
import ctypes
import glob
import json
import os
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import time

SKIP = 77
QEMU = "/usr/bin/qemu-system-x86_64"
# Each configuration: its kernel command line and the cases the guest runs
# (PORTLOTSE_VM_CASES names others, to run one alone). The pinned prefix (e)
# goes with 32 ttyS nodes, where Wine numbers the adapter beyond COM8 (COM41).
CONFIGS = {
    "stock": {"append": "", "cases": os.environ.get("PORTLOTSE_VM_CASES", "a b c d f toggle r")},
    "uarts32": {"append": "8250.nr_uarts=32", "cases": os.environ.get("PORTLOTSE_VM_CASES", "a d e")},
}
# Modules the initramfs needs to reach the root file system.
ROOT_MODULES = ["virtio_pci", "virtio_console", "9pnet_virtio", "9p", "overlay"]
ADAPTER = ["driver=usb-serial", "id=adapter", "bus=xhci.0", "chardev=adapterline", "always-plugged=on",
           "serial=RK4711"]


def kernel():
    """The newest kernel in /boot whose modules are installed."""
    for image in sorted(glob.glob("/boot/vmlinuz-*"), reverse=True):
        version = image[len("/boot/vmlinuz-"):]
        if os.path.isfile(f"/lib/modules/{version}/modules.dep") and os.access(image, os.R_OK):
            return image, version
    return None, None


def modules_in_order(version, wanted):
    """The module files for `wanted` with what they depend on, each after its dependencies."""
    base = f"/lib/modules/{version}"
    deps, names = {}, {}
    with open(f"{base}/modules.dep") as f:
        for line in f:
            module, _, rest = line.partition(":")
            deps[module] = rest.split()
            names[os.path.basename(module).split(".ko")[0].replace("-", "_")] = module
    order = []

    def add(module):
        if module in order:
            return
        for dep in reversed(deps[module]):
            add(dep)
        order.append(module)

    for name in wanted:
        add(names[name])
    return [os.path.join(base, m) for m in order]


def newc(entries):
    """A cpio archive in the kernel's newc format: (name, mode, data) each."""
    out = bytearray()
    for ino, (name, mode, data) in enumerate(entries + [("TRAILER!!!", 0, b"")], start=1):
        encoded = name.encode() + b"\0"
        header = "070701" + "".join(f"{v:08X}" for v in (
            ino, mode, 0, 0, 1, 0, len(data), 0, 0, 0, 0, len(encoded), 0))
        out += header.encode() + encoded
        out += b"\0" * (-len(out) % 4)
        out += data
        out += b"\0" * (-len(out) % 4)
    return bytes(out)


def initramfs(path, version, guest_init):
    """busybox, the modules for 9p, virtio and overlay, and an init that
    mounts the host's root read-only under tmpfs and hands over to guest_init."""
    modules = modules_in_order(version, ROOT_MODULES)
    init = "\n".join([
        "#!/bin/busybox sh",
        "/bin/busybox --install -s /bin",
        "mkdir -p /proc /sys /dev /lower /upper /newroot",
        "mount -t proc proc /proc && mount -t sysfs sysfs /sys && mount -t devtmpfs dev /dev",
        *[f"insmod /modules/{os.path.basename(m)}" for m in modules],
        "mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=512000,cache=loose hostroot /lower",
        "mount -t tmpfs -o mode=755 upper /upper && mkdir /upper/data /upper/work",
        "mount -t overlay -o lowerdir=/lower,upperdir=/upper/data,workdir=/upper/work overlay /newroot",
        "umount /proc /sys; umount /dev",
        f"exec switch_root /newroot /bin/bash {guest_init}",
        "echo 'initramfs: no root'; echo o > /proc/sysrq-trigger",
        ""])
    with open("/bin/busybox", "rb") as f:
        busybox = f.read()
    entries = [("bin", 0o40755, b""), ("modules", 0o40755, b""), ("bin/busybox", 0o100755, busybox),
               ("init", 0o100755, init.encode())]
    for m in modules:
        with open(m, "rb") as f:
            entries.append(("modules/" + os.path.basename(m), 0o100644, f.read()))
    with open(path, "wb") as f:
        f.write(newc(entries))


class Qmp:
    """QEMU's machine protocol on a Unix socket: one command at a time."""

    def __init__(self, path, seconds):
        end = time.time() + seconds
        while True:
            try:
                self.sock = socket.socket(socket.AF_UNIX)
                self.sock.connect(path)
                break
            except OSError:
                self.sock.close()
                if time.time() > end:
                    raise
                time.sleep(0.1)
        self.file = self.sock.makefile("rw")
        self.file.readline()  # the greeting
        self.command("qmp_capabilities")

    def command(self, name, **arguments):
        self.file.write(json.dumps({"execute": name, "arguments": arguments}) + "\n")
        self.file.flush()
        while True:
            answer = json.loads(self.file.readline())
            if "event" not in answer:
                return answer

    def plug(self):
        return self.command("device_add", **dict(a.split("=", 1) for a in ADAPTER))

    def unplug(self):
        return self.command("device_del", id="adapter")


class Machine:
    def __init__(self, work, accel, append):
        self.work, self.results = work, os.path.join(work, "results")
        image, version = kernel()
        self.image, self.version = image, version
        self.accel, self.append = accel, append
        self.process = None

    def start(self, guest_init):
        os.makedirs(self.results, exist_ok=True)
        os.chmod(self.results, 0o777)
        initrd = os.path.join(self.work, "initramfs.cpio")
        initramfs(initrd, self.version, guest_init)
        qmp = os.path.join(self.work, "qmp.sock")
        # No SMAP: QEMU's emulation of an IRETQ in user mode (Wine's return
        # from a system call) reads the user's stack as the kernel would,
        # and the kernel oopses.
        arguments = [
            QEMU, "-nodefaults", "-no-user-config", "-display", "none", "-no-reboot",
            "-machine", "pc", "-accel", self.accel, "-cpu", "max,-smap", "-smp", "2", "-m", "2048",
            "-kernel", self.image, "-initrd", initrd,
            "-append", f"console=hvc0 panic=-1 {self.append}".strip(),
            "-chardev", f"file,id=console,path={self.work}/console.log",
            "-device", "virtio-serial-pci", "-device", "virtconsole,chardev=console",
            # ttyS0: QEMU's 16550, its line a null backend on this side.
            "-chardev", "null,id=uartline", "-device", "isa-serial,chardev=uartline",
            "-chardev", "null,id=adapterline",
            "-fsdev", "local,id=root,path=/,security_model=none,readonly=on,multidevs=remap",
            "-device", "virtio-9p-pci,fsdev=root,mount_tag=hostroot",
            "-fsdev", f"local,id=results,path={self.results},security_model=none",
            "-device", "virtio-9p-pci,fsdev=results,mount_tag=results",
            "-device", "qemu-xhci,id=xhci",
            "-qmp", f"unix:{qmp},server=on,wait=off",
        ]
        libc = ctypes.CDLL(None, use_errno=True)
        # QEMU dies with this test, however this test ends (PR_SET_PDEATHSIG).
        self.process = subprocess.Popen(arguments, stdout=open(os.path.join(self.work, "qemu.log"), "w"),
                                        stderr=subprocess.STDOUT,
                                        preexec_fn=lambda: libc.prctl(1, signal.SIGKILL, 0, 0, 0))
        try:
            self.qmp = Qmp(qmp, 30)
        except OSError:
            return False
        return True

    def running(self):
        return self.process is not None and self.process.poll() is None

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def log(self, name):
        try:
            with open(os.path.join(self.work, name), errors="replace") as f:
                return f.read()
        except OSError:
            return ""


def set_plugged(machine, wanted):
    """Plugs or unplugs the adapter; True when it is as wanted. A plug
    right after an unplug may find the old device not yet gone: retried."""
    for _ in range(50):
        answer = machine.qmp.plug() if wanted else machine.qmp.unplug()
        desc = answer.get("error", {}).get("desc", "")
        if "error" not in answer or ("not found" in desc and not wanted):
            return True
        time.sleep(0.1)
    return False


def serve(machine, seconds):
    """Does what the guest asks (ask.N: plug, unplug, toggle, untoggle),
    answering with done.N, until the guest says it has finished."""
    end = time.time() + seconds
    answered, toggling, plugged, last_toggle, toggles = set(), False, False, 0.0, 0
    while time.time() < end and machine.running():
        for ask in sorted(glob.glob(os.path.join(machine.results, "ask.*[0-9]"))):
            number = ask.rsplit(".", 1)[1]
            if number in answered:
                continue
            with open(ask) as f:
                what = f.read().strip()
            if what in ("plug", "unplug"):
                wanted = what == "plug"
                # After a toggle it may be either way: bring it to what is asked.
                if plugged != wanted and not set_plugged(machine, wanted):
                    answer = {"error": f"could not {what} the adapter"}
                else:
                    plugged, answer = wanted, {}
            elif what == "toggle":
                toggling, answer = True, {}
            elif what == "untoggle":
                toggling, answer = False, {"toggles": toggles}
            else:
                answer = {"error": f"unknown request {what!r}"}
            answered.add(number)
            with open(os.path.join(machine.results, f"done.{number}.tmp"), "w") as f:
                json.dump(answer, f)
            os.rename(os.path.join(machine.results, f"done.{number}.tmp"),
                      os.path.join(machine.results, f"done.{number}"))
        if toggling and time.time() - last_toggle >= 0.1:
            answer = machine.qmp.unplug() if plugged else machine.qmp.plug()
            if "error" not in answer:
                plugged, toggles = not plugged, toggles + 1
            last_toggle = time.time()
        if os.path.exists(os.path.join(machine.results, "finished")):
            return True
        time.sleep(0.02)
    return False


def main():
    source, portlotse, config = sys.argv[1], os.path.realpath(sys.argv[2]), sys.argv[3]
    ring_load = os.path.realpath(sys.argv[4])
    if not os.access(QEMU, os.X_OK):
        print(f"real kernel: {QEMU} is missing (scripts/setup installs qemu-system-x86); skipped")
        return SKIP
    image, version = kernel()
    if image is None:
        print("real kernel: no kernel with its modules in /boot and /lib/modules "
              "(scripts/setup installs linux-image-amd64)")
        return 1
    work = tempfile.mkdtemp(prefix="portlotse-vm.")
    machines = []

    def end(*_):
        for m in machines:
            m.stop()
        sys.exit(1)

    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, end)
    atexit.register(lambda: [m.stop() for m in machines])
    atexit.register(lambda: shutil.rmtree(work, ignore_errors=True))

    started = time.time()
    guest_init = os.path.join(source, "tests/vm/guest_init.sh")
    # KVM where this machine has it and it boots the kernel; TCG otherwise.
    accels = (["kvm", "tcg"] if os.access("/dev/kvm", os.R_OK | os.W_OK) else []) + ["tcg"]
    for accel in dict.fromkeys(accels):
        machine = Machine(work, accel, CONFIGS[config]["append"])
        machines.append(machine)
        os.makedirs(machine.results, exist_ok=True)
        with open(os.path.join(machine.results, "config"), "w") as f:
            json.dump({"source": source, "portlotse": portlotse, "ring_load": ring_load, "cases": CONFIGS[config]["cases"].split(),
                       "config": config}, f)
        if not machine.start(guest_init):
            print("real kernel: QEMU did not start:", machine.log("qemu.log").strip())
            machine.stop()
            return SKIP
        boot_end = time.time() + (60 if accel == "kvm" else 240)
        while time.time() < boot_end and machine.running() and not os.path.exists(
                os.path.join(machine.results, "booted")):
            time.sleep(0.1)
        if os.path.exists(os.path.join(machine.results, "booted")):
            break
        print(f"real kernel: the guest did not boot with {accel}")
        print(machine.log("console.log")[-3000:])
        machine.stop()
        shutil.rmtree(machine.results, ignore_errors=True)
    else:
        return 1
    booted = time.time()
    print(f"real kernel: {version} booted with {accel} in {booted - started:.0f} s ({config})")
    finished = serve(machine, 900)
    machine.qmp.command("quit") if machine.running() else None
    machine.stop()
    report = machine.log("results/report")
    print(report, end="")
    print(f"real kernel: cases took {time.time() - booted:.0f} s, the whole run {time.time() - started:.0f} s")
    print("--- full console ---\n" + machine.log("console.log")) if os.environ.get("PORTLOTSE_VM_VERBOSE") == "2" else None
    if os.environ.get("PORTLOTSE_VM_VERBOSE") == "2":
        print("--- dmesg ---\n" + machine.log("results/dmesg"))
    failed = not finished or "FAIL" in report or "PASS" not in report
    if failed or os.environ.get("PORTLOTSE_VM_VERBOSE"):
        if not finished:
            print("real kernel: the guest did not finish")
        print("--- guest log ---\n" + machine.log("results/guest.log")[-8000:])
        print("--- console ---\n" + machine.log("console.log")[-4000:])
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
