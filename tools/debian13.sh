#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# Builds the program against Debian 13's Qt in a minimal chroot and runs
# there the suites that need no desktop: the unit suites and the window
# suites on their own private Xvfb. Then, when this machine has the desktop
# test tools, the real-window suites drive that Debian 13 build from here.
#
#   tools/debian13.sh PACKAGE...
#
# PACKAGE... are the Debian packages the chroot needs (build.sh passes them).
# The chroot is made once with debootstrap from the archive that apt on this
# machine already uses, read from its apt configuration now, and reused on
# later runs; it lives outside the clone, in $NASOBENIE_DEBIAN13_ROOT
# (/var/cache/nasobenie/debian13 by default). Delete that folder to start
# from nothing. Needs root (through sudo when not run as root).
set -euo pipefail

if [[ $(id -u) -ne 0 ]]; then
    exec sudo --preserve-env=NASOBENIE_DEBIAN13_ROOT,CI "$0" "$@" </dev/null
fi

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
root="${NASOBENIE_DEBIAN13_ROOT:-/var/cache/nasobenie/debian13}"
suite=trixie
packages=("$@")
started=$SECONDS

phase() {
    echo "debian13: $* ($((SECONDS - started)) s)"
}

# The main archive of this machine's apt sources: the first deb URI whose
# suites include a release without a suffix (not -updates, not -security).
# Both the deb822 files and the one-line lists are read.
debian_mirror() {
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [[ -r "$file" ]] || continue
        awk '
            function flush() {
                if (types ~ /(^| )deb( |$)/ && uris != "" && suites ~ /(^| )[a-z]+( |$)/) { print uris; found = 1; exit }
                types = ""; uris = ""; suites = ""
            }
            /^[[:space:]]*$/ { flush(); next }
            /^#/ { next }
            tolower($1) == "types:" { $1 = ""; types = $0 }
            tolower($1) == "uris:" { uris = $2 }
            tolower($1) == "suites:" { $1 = ""; suites = $0 }
            END { if (!found) flush() }
        ' "$file"
    done
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [[ -r "$file" ]] || continue
        awk '$1 == "deb" { i = 2; if ($2 ~ /^\[/) while ($i !~ /\]$/) i++; if ($2 ~ /^\[/) i++;
                           if ($(i + 1) ~ /^[a-z]+$/) { print $i; exit } }' "$file"
    done
}

mirror="$(debian_mirror | head -n1)"
if [[ -z "$mirror" ]]; then
    echo "debian13: no Debian archive found in /etc/apt/sources.list{,.d}" >&2
    exit 1
fi

in_chroot() {
    chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@"
}

# One run at a time per chroot: a second waits for the first.
mkdir -p "$(dirname "$root")"
exec 9>"$root.lock"
flock 9

if [[ ! -x "$root/usr/bin/apt-get" ]]; then
    phase "making a minimal $suite from $mirror"
    rm -rf "$root.new"
    debootstrap --variant=minbase "$suite" "$root.new" "$mirror" >"$root.log" 2>&1 || {
        tail -n 30 "$root.log" >&2
        exit 1
    }
    mv "$root.new" "$root"
fi

# The mounts the build and Xvfb need, undone whatever happens.
mounts=()
shared=""
cleanup() {
    local i
    [[ -z "$shared" ]] || rm -rf "$shared"
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" || true
    done
}
trap cleanup EXIT
# A signal ends the run through the exit trap too.
trap 'exit 130' INT
trap 'exit 143' TERM HUP
mount_in() {
    mkdir -p "$root/$2"
    mount "${@:3}" "$1" "$root/$2"
    mounts+=("$root/$2")
}
mount_in proc proc -t proc
mount_in tmpfs dev/shm -t tmpfs
# This machine's /tmp: the X servers inside and outside see each other's
# display numbers, and a program inside reaches the private desktop's buses.
mount_in /tmp tmp --bind
mount --make-private "$root/tmp"

missing=()
for p in "${packages[@]}"; do
    if ! in_chroot dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if ((${#missing[@]})); then
    phase "installing ${missing[*]}"
    in_chroot apt-get update -q >>"$root.log"
    in_chroot apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null >>"$root.log" 2>&1 || {
        tail -n 30 "$root.log" >&2
        exit 1
    }
    in_chroot apt-get clean
fi
phase "Qt $(in_chroot dpkg-query -W -f='${Version}' qt6-base-dev)"

# The sources as they are in the work tree, committed or not. A file whose
# content is unchanged since the last run keeps its old copy and time stamp,
# so that a fresh clone of the same sources builds nothing again.
rm -rf "$root/work/new"
mkdir -p "$root/work/new" "$root/work/src" "$root/work/build"
(cd "$here" && git ls-files -z --cached --others --exclude-standard |
    tar -c --null --no-recursion --ignore-failed-read -T - 2>/dev/null) |
    tar -x -C "$root/work/new"
(cd "$root/work/src" && find . -type f -print0) | while IFS= read -r -d '' file; do
    [[ -e "$root/work/new/$file" ]] || rm -f "$root/work/src/$file"
done
(cd "$root/work/new" && find . -type f -print0) | while IFS= read -r -d '' file; do
    if ! cmp -s "$root/work/new/$file" "$root/work/src/$file"; then
        mkdir -p "$(dirname "$root/work/src/$file")"
        rm -f "$root/work/src/$file"
        cp "$root/work/new/$file" "$root/work/src/$file"
    fi
done
rm -rf "$root/work/new"

# A bare configure, as a packager's: the chroot has Qt, the compiler and Xvfb
# and nothing else, so the benchmarks and the desktop tests are left out by
# themselves.
phase "building"
rm -f "$root/work/build/CMakeCache.txt"
in_chroot cmake -S /work/src -B /work/build >"$root.build.log"
in_chroot cmake --build /work/build --parallel "$(nproc)" >>"$root.build.log" 2>&1 || {
    tail -n 40 "$root.build.log" >&2
    exit 1
}
grep -E "warning|left out|not found" "$root.build.log" || true
phase "testing"
in_chroot ctest --test-dir /work/build --output-on-failure --timeout 900 --parallel "$(nproc)"

# The real-window suites run here, on this machine's private desktop (Xvfb,
# openbox, the accessibility bus), and drive the program built for Debian 13,
# started inside the chroot through a wrapper that keeps its process id and
# passes the environment the suite gives it (display, buses, scale). The
# buses' sockets go to a runtime folder in the shared /tmp.
real_window_suites=(tests/desktop/test_accessibility.py tests/desktop/test_atspi_writes.py tests/desktop/test_highdpi.py
                    tests/desktop/test_contrast.py tests/e2e/test_e2e.py)
desktop_missing=()
for tool in Xvfb openbox xdotool xclip xwd dbus-daemon; do
    command -v "$tool" >/dev/null || desktop_missing+=("$tool")
done
/usr/bin/python3 -c "import pyatspi, PIL" 2>/dev/null || desktop_missing+=("python3-pyatspi or python3-pil")
if ((${#desktop_missing[@]})); then
    phase "real-window suites left out; not found here: ${desktop_missing[*]}"
else
    phase "real-window suites, driven from this machine's desktop"
    shared="$(mktemp -d /tmp/nasobenie-debian13.XXXXXX)"
    mkdir -m 700 "$shared/runtime"
    cat >"$shared/nasobenie" <<WRAPPER
#!/bin/sh
exec chroot "$root" /usr/bin/env PATH=/usr/bin:/bin /work/build/nasobenie "\$@"
WRAPPER
    chmod +x "$shared/nasobenie"
    failed=()
    for suite in "${real_window_suites[@]}"; do
        echo "== $suite"
        XDG_RUNTIME_DIR="$shared/runtime" /usr/bin/python3 "$here/$suite" "$shared/nasobenie" </dev/null ||
            failed+=("$suite")
    done
    if ((${#failed[@]})); then
        echo "debian13: failed: ${failed[*]}" >&2
        exit 1
    fi
fi
phase "done"
