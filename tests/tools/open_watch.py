"""Notes every open of the given files, by any process, until killed.

open_watch.py OUTPUT PATH...: OUTPUT is made (empty) once the watches are
set; each open of a PATH (links followed, so the device behind a link)
appends a line naming it. Only opens that can reach the device count: a look
through O_PATH, stat or readlink opens nothing."""
import ctypes
import os
import struct
import sys

IN_OPEN = 0x20
libc = ctypes.CDLL(None, use_errno=True)


def main():
    output, paths = sys.argv[1], sys.argv[2:]
    fd = libc.inotify_init1(os.O_CLOEXEC)
    if fd < 0:
        sys.exit(f"open_watch: inotify_init1: {os.strerror(ctypes.get_errno())}")
    watches = {}
    for path in paths:
        wd = libc.inotify_add_watch(fd, os.fsencode(path), IN_OPEN)
        if wd < 0:
            sys.exit(f"open_watch: cannot watch {path}: {os.strerror(ctypes.get_errno())}")
        watches[wd] = f"{path} ({os.path.realpath(path)})"
    with open(output + ".part", "w"):
        pass
    os.rename(output + ".part", output)
    while True:
        data = os.read(fd, 4096)
        offset = 0
        while offset + 16 <= len(data):
            wd, mask, _cookie, length = struct.unpack_from("iIII", data, offset)
            offset += 16 + length
            if mask & IN_OPEN:
                with open(output, "a") as out:
                    out.write(f"opened: {watches.get(wd, wd)}\n")


if __name__ == "__main__":
    main()
