#!/bin/sh
# Boots the image of the wide loops' checks on an emulated processor with AVX-512 and byte
# permutes, and passes where the image says it passed.
#   run_image.sh BOCHS IMAGE WORK_FOLDER
# The emulator wants a disk of whole cylinders (16 heads of 63 sectors); its configuration, its
# log and the disk are made in the work folder. Its display is the terminal one, given a
# terminal of its own by script(1) (its other displays need a window system or listen on the
# network); what the image writes to the debug port comes on the emulator's output. Its
# built-in debugger stops before the first instruction and after the shutdown, so it is told
# to go on and then to quit; a run that hangs is ended before ctest's time runs out.
set -eu
bochs=$1 image=$2 work=$3
mkdir -p "$work"
cp "$image" "$work/disk.img"
cylinder=$((16 * 63 * 512))
size=$(wc -c <"$work/disk.img")
truncate -s $(((size + cylinder - 1) / cylinder * cylinder)) "$work/disk.img"
cat >"$work/bochsrc" <<CONFIG
megs: 64
cpu: model=tigerlake
romimage: file=/usr/share/bochs/BIOS-bochs-latest
vgaromimage: file=/usr/share/bochs/VGABIOS-lgpl-latest
ata0-master: type=disk, path=$work/disk.img, mode=flat
boot: disk
display_library: term
speaker: enabled=0
port_e9_hack: enabled=1
log: $work/bochs.log
panic: action=fatal
error: action=report
info: action=ignore
clock: sync=none
CONFIG
printf 'c\nquit\n' >"$work/debugger-commands"
TERM=xterm timeout 840 script -q -c "'$bochs' -q -f '$work/bochsrc' -rc '$work/debugger-commands' >'$work/output.txt' 2>&1" \
    /dev/null </dev/null >/dev/null || true
# What the image wrote, without the emulator's own lines.
grep -a -v -E '^(\(|<bochs|Next at|ALSA|=+$|[0-9]{11}| +(Bochs|Built|Timestamp)|Bochs is exiting|Bochs connected|\[)' "$work/output.txt" || true
grep -q -a '^emulated run: passed$' "$work/output.txt"
