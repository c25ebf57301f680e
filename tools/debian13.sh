#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# Builds the program against Debian 13's Qt in a minimal chroot and runs
# there the suites that need no desktop: the unit suites and the window
# suites on their own private Xvfb. Then, when this machine has the desktop
# test tools, the real-window suites drive that Debian 13 build from here.
#
#   tools/debian13.sh PACKAGE...
#   tools/debian13.sh --project FOLDER PACKAGE...
#   tools/debian13.sh --clean
#
# PACKAGE... are the Debian packages the chroot needs (build.sh passes them).
# --project builds and tests, in place of the program, the CMake project in
# FOLDER of this clone, in a work folder of its own in the chroot, and leaves
# the real-window suites out: tests/debian13-kill.sh kills the leg in the
# middle of that small build.
# The chroot is made once with debootstrap from the archive that apt on this
# machine already uses, read from its apt configuration now, and reused on
# later runs, each of which first upgrades its packages, so that the suites
# always meet Debian 13's current Qt. It lives outside the clone, in
# $NASOBENIE_DEBIAN13_ROOT (/var/cache/nasobenie/debian13 by default).
# --clean deletes it, for a start from nothing: it first undoes whatever a
# killed run left mounted there, and the deletion never leaves the chroot's
# own file system. Needs root (through sudo when not run as root) for the
# chroot, its packages and its mounts; the builds, the tests and the
# program's windows run as an account without privileges (below).
#
# Nothing of this machine is mounted into the chroot: it gets its own /proc,
# /dev/shm and /tmp. The one folder the run shares with the desktop here is
# made inside the chroot's /tmp and reached from here through a link of the
# same name in this machine's /tmp, so the same path names it on both sides;
# X clients inside reach the private desktop's X server through its abstract
# socket, which a chroot does not hide. A run killed outright (SIGKILL, where
# no trap runs) leaves nothing that deleting the chroot could follow outside
# it, and the next run, or --clean, ends what it left running in the chroot
# and undoes its mounts before anything else.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$here/tools/lib.sh"
rerun_as_root NASOBENIE_DEBIAN13_ROOT "$@"
root="$(debian13_root)"
suite=trixie
clean=false
# The program's sources and build in the chroot, or a project's of its own.
project=""
work=/work
case "${1:-}" in
--clean)
    clean=true
    shift
    ;;
--project)
    project="${2:?--project needs a folder}"
    project="${project%/}"
    work="/work/projects/$(basename "$project")"
    shift 2
    ;;
esac
packages=("$@")
started=$SECONDS

phase() {
    echo "debian13: $* ($((SECONDS - started)) s)"
}

# The main archive of this machine's apt sources: the first whose suite is a
# release without a suffix (not -updates, not -security).
mirror="$(apt_archives | awk '$2 ~ /^[a-z]+$/ { print $1; exit }')"
if [[ -z "$mirror" ]] && ! $clean; then
    echo "debian13: no Debian archive among apt's sources (apt-get indextargets)" >&2
    exit 1
fi

# Commands run with the lock's descriptor closed: one left running by a
# killed run must not hold the lock from the next. in_chroot runs as root,
# for what only root may do (packages, accounts); as_builder runs as the
# builder's account, for the builds and the tests.
in_chroot() {
    chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@" 9>&-
}
as_builder() {
    chroot --userspec="$builder_uid:$builder_gid" "$root" /usr/bin/env -i HOME="$builder_home" USER="$builder" \
        PATH=/usr/bin:/bin LANG=C.UTF-8 "$@" 9>&-
}

# The account the builds and the program's windows run as, never root: the
# one who started this script through sudo, or, started as root outright (a
# CI machine), an account of the chroot's own whose number no account or
# group of this machine has (kept from run to run). The chroot has it under
# the name below; on this machine the private desktop runs under its number.
builder=nasobenie
builder_home=/home/$builder
choose_builder() {
    if [[ -n "${SUDO_UID:-}" && "$SUDO_UID" != 0 && -n "${SUDO_GID:-}" && "$SUDO_GID" != 0 ]]; then
        builder_uid="$SUDO_UID"
        builder_gid="$SUDO_GID"
        return
    fi
    builder_uid="$(in_chroot id -u "$builder" 2>/dev/null || true)"
    if [[ -z "$builder_uid" ]] || getent passwd "$builder_uid" >/dev/null || getent group "$builder_uid" >/dev/null; then
        builder_uid=60000
        while getent passwd "$builder_uid" >/dev/null || getent group "$builder_uid" >/dev/null ||
            in_chroot getent passwd "$builder_uid" >/dev/null || in_chroot getent group "$builder_uid" >/dev/null; do
            ((builder_uid++))
        done
    fi
    builder_gid="$builder_uid"
}
# Makes the chroot's account with those numbers, again if they changed.
make_builder() {
    if [[ "$(in_chroot id -u "$builder" 2>/dev/null)" != "$builder_uid" ||
        "$(in_chroot id -g "$builder" 2>/dev/null)" != "$builder_gid" ]]; then
        in_chroot userdel "$builder" 2>/dev/null || true
        in_chroot groupdel "$builder" 2>/dev/null || true
        in_chroot getent group "$builder_gid" >/dev/null || in_chroot groupadd -g "$builder_gid" "$builder"
        in_chroot useradd -u "$builder_uid" -g "$builder_gid" -M -d "$builder_home" -s /bin/sh "$builder"
    fi
    mkdir -p "$root$builder_home"
    chown "$builder_uid:$builder_gid" "$root$builder_home"
    chmod 700 "$root$builder_home"
}

# What a killed run (of this script, or of debootstrap, which mounts /proc,
# /sys and sometimes /dev into the chroot it makes) left behind: its
# processes still running in the chroot, its mounts and its link in /tmp.
# Nothing else uses the chroot while the lock is held.
undo_killed_run() {
    local proc pids=() pid alive point link pass
    while read -r proc; do
        proc="${proc#/proc/}"
        pids+=("${proc%/root}")
    done < <(find /proc -mindepth 2 -maxdepth 2 -name root \( -lname "$root" -o -lname "$root.new" \) 2>/dev/null)
    if ((${#pids[@]})); then
        phase "ending ${#pids[@]} processes left running in the chroot"
        kill -KILL "${pids[@]}" 2>/dev/null || true
        for pass in $(seq 1 100); do
            alive=false
            for pid in "${pids[@]}"; do
                ! kill -0 "$pid" 2>/dev/null || alive=true
            done
            $alive || break
            sleep 0.1
        done
    fi
    # Mounts stacked on one point come off one at a time.
    for pass in 1 2 3 4 5; do
        point="$(mounts_under "$root" "$root.new" | head -n1)"
        [[ -n "$point" ]] || break
        while read -r point; do
            phase "unmounting $point, left by a killed run"
            umount "$point" 2>/dev/null || umount -l "$point" || true
        done < <(mounts_under "$root" "$root.new")
    done
    for link in /tmp/nasobenie-debian13.*; do
        if [[ -L "$link" && "$(readlink "$link")" == "$root/tmp/"* ]]; then
            rm -f "$link"
        fi
    done
    if [[ -n "$(mounts_under "$root" "$root.new")" ]]; then
        echo "debian13: still mounted in the chroot:" >&2
        mounts_under "$root" "$root.new" >&2
        exit 1
    fi
}

# One run at a time per chroot: a second waits for the first.
mkdir -p "$(dirname "$root")"
exec 9>"$root.lock"
flock 9
undo_killed_run

if $clean; then
    # No mount is left (undo_killed_run stops otherwise), and rm stays on
    # the chroot's file system whatever it meets.
    phase "deleting $root"
    rm -rf --one-file-system -- "$root" "$root.new" "$root.log" "$root.build.log"
    phase "done"
    exit 0
fi

fresh=false
if [[ ! -x "$root/usr/bin/apt-get" ]]; then
    phase "making a minimal $suite from $mirror"
    rm -rf --one-file-system -- "$root.new"
    debootstrap --variant=minbase "$suite" "$root.new" "$mirror" >"$root.log" 2>&1 9>&- || {
        tail -n 30 "$root.log" >&2
        exit 1
    }
    mv "$root.new" "$root"
    fresh=true
fi

# The mounts the build and Xvfb need, undone whatever happens. The link in
# /tmp goes first: it points into the chroot's /tmp.
mounts=()
link=""
cleanup() {
    local i
    [[ -z "$link" ]] || rm -f "$link"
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
mount_in tmpfs dev/shm -t tmpfs -o mode=1777,nosuid,nodev
mount_in tmpfs tmp -t tmpfs -o mode=1777,nosuid,nodev

# On reuse, the packages are brought up to date first: Debian 13's point
# releases and security updates bring new Qt builds. A run killed while dpkg
# worked has its configuration finished first.
log_tail() {
    tail -n 30 "$1" >&2
    exit 1
}
if ! $fresh; then
    phase "upgrading the chroot's packages"
fi
in_chroot dpkg --configure -a >>"$root.log" 2>&1 || log_tail "$root.log"
in_chroot apt-get update -q >>"$root.log" 2>&1 || log_tail "$root.log"
if ! $fresh; then
    in_chroot apt-get upgrade -y -q -o Dpkg::Options::=--force-confold </dev/null >>"$root.log" 2>&1 ||
        log_tail "$root.log"
    grep -E "^[0-9]+ upgraded" "$root.log" | tail -n1 | sed 's/^/debian13: /'
fi
missing=()
for p in "${packages[@]}"; do
    if ! in_chroot dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if ((${#missing[@]})); then
    phase "installing ${missing[*]}"
    in_chroot apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null >>"$root.log" 2>&1 ||
        log_tail "$root.log"
fi
in_chroot apt-get clean
phase "Qt $(in_chroot dpkg-query -W -f='${Version}' qt6-base-dev)"
choose_builder
make_builder
phase "building and testing as $builder (uid $builder_uid, gid $builder_gid)"

# The sources as they are in the work tree, committed or not.
mkdir -p "$root$work/build"
sync_sources "$here/$project" "$root$work/src"

# A bare configure, as a packager's: the chroot has Qt, the compiler and Xvfb
# and nothing else, so the benchmarks and the desktop tests are left out by
# themselves.
#
# A build that was killed may have left files half written, with time stamps
# that make them look up to date: whatever it wrote is made again.
building="$root$work/build.unfinished"
if [[ -e "$building" ]]; then
    phase "making again what a killed build wrote"
    find "$root$work/build" -newer "$building" -type f -delete
fi
touch "$building"
phase "building"
rm -f "$root$work/build/CMakeCache.txt"
# The build folder is the builder's (also one a run as root left, before
# builds ran as the builder); the sources stay root's, read-only to it.
chown -R "$builder_uid:$builder_gid" "$root$work/build"
as_builder cmake -S "$work/src" -B "$work/build" >"$root.build.log"
as_builder cmake --build "$work/build" --parallel "$(nproc)" >>"$root.build.log" 2>&1 || {
    tail -n 40 "$root.build.log" >&2
    exit 1
}
rm -f "$building"
grep -E "warning|left out|not found" "$root.build.log" || true
phase "testing"
as_builder ctest --test-dir "$work/build" --output-on-failure --timeout 900 --parallel "$(nproc)"

# A project's run ends with its own tests.
if [[ -n "$project" ]]; then
    phase "done"
    exit 0
fi

# The real-window suites run here, on a private desktop of this machine
# (Xvfb, openbox, the accessibility bus), and drive the program built for
# Debian 13. The whole desktop runs under the builder's number, not as root:
# the suites, from the chroot's copy of the sources (which that number can
# read wherever the clone is), and the program, started inside the chroot
# through a wrapper that keeps its process id and passes the environment the
# suite gives it (display, buses, scale). A user namespace of the builder's
# own lets the wrapper enter the chroot without root; its number is the same
# inside. The suites' temporary files, the buses' sockets among them, go to
# the folder shared with the chroot (TMPDIR, XDG_RUNTIME_DIR and HOME point
# there).
real_window_suites=(tests/desktop/test_accessibility.py tests/desktop/test_atspi_writes.py tests/desktop/test_highdpi.py
                    tests/desktop/test_contrast.py tests/e2e/test_e2e.py)
desktop_missing=()
for tool in Xvfb openbox xdotool xclip xwd dbus-daemon setpriv unshare; do
    command -v "$tool" >/dev/null || desktop_missing+=("$tool")
done
/usr/bin/python3 -c "import pyatspi, PIL" 2>/dev/null || desktop_missing+=("python3-pyatspi or python3-pil")
if ((${#desktop_missing[@]})); then
    phase "real-window suites left out; not found here: ${desktop_missing[*]}"
else
    phase "real-window suites, driven from this machine's desktop as $builder"
    unprivileged=(setpriv --reuid="$builder_uid" --regid="$builder_gid" --clear-groups)
    # The builder enters the chroot by its path: every folder above it must
    # let others through (a folder of mktemp -d does not).
    if ! "${unprivileged[@]}" test -x "$root/usr/bin" 9>&-; then
        echo "debian13: the account $builder (uid $builder_uid) cannot reach the chroot at $root: a folder" \
            "above it is closed to others (mktemp -d makes its folder 0700: chmod 755 it)" >&2
        exit 1
    fi
    if ! "${unprivileged[@]}" unshare --user --map-current-user --root="$root" /usr/bin/true 9>&-; then
        echo "debian13: the builder cannot enter the chroot through a user namespace of its own" \
            "(are user namespaces switched off? sysctl user.max_user_namespaces)" >&2
        exit 1
    fi
    inside="$(mktemp -d "$root/tmp/nasobenie-debian13.XXXXXX")"
    shared="/tmp/${inside##*/}"
    ln -sT "$inside" "$shared"
    link="$shared"
    chmod 755 "$inside"
    mkdir -m 700 "$shared/runtime" "$shared/home"
    cat >"$shared/nasobenie" <<WRAPPER
#!/bin/sh
exec unshare --user --map-current-user --root="$root" /usr/bin/env PATH=/usr/bin:/bin $work/build/nasobenie "\$@"
WRAPPER
    chmod +x "$shared/nasobenie"
    chown -R "$builder_uid:$builder_gid" "$inside"
    # An account of the chroot's own has no entry in this machine's account
    # files, and the suites' D-Bus daemon wants one: the desktop then runs in
    # a mount namespace of its own, where copies of those files with the
    # builder's entry added hide the real ones, which stay as they are.
    if ! getent passwd "$builder_uid" >/dev/null || ! getent group "$builder_gid" >/dev/null; then
        { cat /etc/passwd; echo "$builder:x:$builder_uid:$builder_gid::$shared/home:/bin/sh"; } >"$shared/passwd"
        { cat /etc/group; echo "$builder:x:$builder_gid:"; } >"$shared/group"
        unprivileged=(unshare --mount --propagation private
                      sh -c 'mount --bind "$0/passwd" /etc/passwd && mount --bind "$0/group" /etc/group && exec "$@"'
                      "$shared" "${unprivileged[@]}")
    fi
    failed=()
    for suite in "${real_window_suites[@]}"; do
        echo "== $suite"
        "${unprivileged[@]}" /usr/bin/env TMPDIR="$shared" XDG_RUNTIME_DIR="$shared/runtime" HOME="$shared/home" \
            USER="$builder" LOGNAME="$builder" /usr/bin/python3 "$root$work/src/$suite" "$shared/nasobenie" \
            </dev/null 9>&- || failed+=("$suite")
    done
    if ((${#failed[@]})); then
        echo "debian13: failed: ${failed[*]}" >&2
        exit 1
    fi
fi
phase "done"
