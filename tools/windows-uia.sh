#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# What a Windows screen reader gets from the Windows build through UI
# Automation, seen under Wine 10 of the Debian 13 chroot
# (tests/windows/test_uia.py): tools/windows.sh test runs it last.
#
#   tools/windows-uia.sh BUILD_DIR
#
# BUILD_DIR is the Windows build with its tests (the portable .zip and
# tests/windows/uiaclient.exe). Debian 12's Wine 8 registers no UI Automation
# event handler, so Qt raises no event there; Wine 10 does. The chroot is the
# one tools/debian13.sh makes ($NASOBENIE_DEBIAN13_ROOT), with Wine among the
# packages build.sh passes it; without Wine there the test is left out, said
# so. The run holds the chroot's lock, so that no run of the Debian 13 leg
# changes it meanwhile, and runs in a mount and PID namespace of its own:
# the chroot's /proc, /dev/shm and the run's folder (a tmpfs on its /tmp) are
# mounted there, and whatever it started and mounted ends with it, killed or
# not; nothing is left for a later run to undo. The Windows programs run as
# nobody. Needs root (through sudo when not run as root).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$here/tools/lib.sh"
rerun_as_root NASOBENIE_DEBIAN13_ROOT "$@"
root="$(debian13_root)"
build_dir="$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)"
started=$SECONDS

if [[ ! -x "$root/usr/bin/wine" ]]; then
    echo "windows: the UI Automation test left out: no Wine in the Debian 13 chroot $root" \
        "(./build.sh debian13 installs it)"
    exit 0
fi
mkdir -p "$(dirname "$root")"
exec 9>"$root.lock"
flock 9
echo "windows: UI Automation under Wine $(chroot "$root" dpkg-query -W -f='${Version}' wine) in $root"

# The inner part runs as the namespace's first process: when it ends, every
# other process there ends too.
status=0
unshare --mount --propagation private --pid --fork --kill-child -- /bin/bash -euc '
    root="$1" here="$2" build_dir="$3"
    mount -t proc proc "$root/proc"
    mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/dev/shm"
    mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/tmp"
    mkdir -m 755 "$root/tmp/nasobenie-uia"
    /usr/bin/python3 "$here/tests/windows/test_uia.py" "$build_dir" "$root" /tmp/nasobenie-uia 9>&-
' windows-uia "$root" "$here" "$build_dir" </dev/null || status=$?
echo "windows: UI Automation test: $((SECONDS - started)) s"
exit "$status"
