#!/bin/bash
# The guest's first process, on the host's root file system under a tmpfs
# overlay: the file systems a desktop has, udev for the by-id links, then the
# cases (guest_cases.py); their findings go to /run/results, a folder of the
# host. /tmp is the host's under the overlay (the build may lie there). The
# machine powers off when the cases are done, whatever they did.
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 HOME=/root
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs dev /dev
mkdir -p /dev/pts /dev/shm
mount -t devpts -o ptmxmode=0666,mode=620 devpts /dev/pts
mount -t tmpfs tmpfs /dev/shm
mount -t tmpfs -o mode=755 tmpfs /run
mkdir -p /run/results /run/udev
mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000 results /run/results
results=/run/results
exec >"$results/guest.log" 2>&1
# The host controller's and the adapter's drivers ahead of udev, which
# would load them by their aliases too, so that a plug never waits for them.
modprobe -a xhci_pci ftdi_sio
# In the background of this shell: as a daemon of its own it does not stay.
/lib/systemd/systemd-udevd >/tmp/udevd.log 2>&1 &
udevadm trigger --action=add --type=subsystems
udevadm trigger --action=add --type=devices
udevadm settle --timeout=180
echo booted >"$results/booted"
source=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["source"])' "$results/config")
timeout 840 python3 "$source/tests/vm/guest_cases.py" "$results"
echo "guest: cases ended with $?"
dmesg >"$results/dmesg"
touch "$results/finished"
sync
echo o >/proc/sysrq-trigger
sleep 60
