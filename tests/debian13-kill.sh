#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# The Debian 13 leg killed outright in the middle of its build, as a CI
# time-out or the OOM killer ends it (SIGKILL: no trap runs), leaves nothing
# behind that could harm this machine:
# - killed, then run again: the second run undoes what the first left and
#   passes, and no mount of the chroot is left afterwards;
# - killed, then cleaned (tools/debian13.sh --clean): the chroot's folder is
#   gone and nothing is left mounted there.
# In both, files that other programs keep in this machine's /tmp and /dev/shm
# survive. The second run is the leg's own run, whose suites must pass.
#
#   tests/debian13-kill.sh PACKAGE...
#
# PACKAGE... as for tools/debian13.sh. The clean-up is tried on a copy of the
# chroot (hard links; its build folder made anew), next to it, so that the
# chroot itself is kept for the next run. Needs root, as the leg does.
set -euo pipefail

if [[ $(id -u) -ne 0 ]]; then
    exec sudo --preserve-env=NASOBENIE_DEBIAN13_ROOT,CI "$0" "$@" </dev/null
fi

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
root="${NASOBENIE_DEBIAN13_ROOT:-/var/cache/nasobenie/debian13}"
root="${root%/}"
leg="$here/tools/debian13.sh"
started=$SECONDS

say() {
    echo "debian13-kill: $* ($((SECONDS - started)) s)"
}
fail() {
    echo "debian13-kill: FAILED: $*" >&2
    exit 1
}

# The mount points at or below a folder.
mounted_under() {
    local point
    while read -r point; do
        point="$(printf '%b' "$point")"
        if [[ "$point" == "$1" || "$point" == "$1"/* ]]; then
            echo "$point"
        fi
    done < <(awk '{ print $5 }' /proc/self/mountinfo)
}

# Files of this machine that no clean-up may touch.
keep_tmp="$(mktemp /tmp/nasobenie-kill-test.XXXXXX)"
keep_shm="$(mktemp /dev/shm/nasobenie-kill-test.XXXXXX)"
log="$(mktemp /tmp/nasobenie-kill-test-log.XXXXXX)"
copy=""
# A copy left by a failed check is cleaned away; the chroot itself is kept.
trap 'rm -f "$keep_tmp" "$keep_shm" "$log"
      [[ -z "$copy" ]] || NASOBENIE_DEBIAN13_ROOT="$copy" "$leg" --clean >/dev/null 2>&1 || true' EXIT
echo "not the chroot's" >"$keep_tmp"
echo "not the chroot's" >"$keep_shm"

survived() {
    [[ "$(cat "$keep_tmp" 2>/dev/null)" == "not the chroot's" ]] || fail "$keep_tmp is gone or changed"
    [[ "$(cat "$keep_shm" 2>/dev/null)" == "not the chroot's" ]] || fail "$keep_shm is gone or changed"
}

# Starts the leg on a chroot in a process group of its own, waits until the
# compiler runs inside that chroot on one of the program's sources (not on
# the configure step's probes), and kills the whole group with SIGKILL;
# checks that the kill came while the chroot was mounted.
kill_mid_build() {
    local chroot="$1" pid pgid proc source found="" compiling=""
    shift
    NASOBENIE_DEBIAN13_ROOT="$chroot" setsid "$leg" "$@" >"$log" 2>&1 </dev/null &
    pid=$!
    while [[ -z "$found" ]]; do
        if ! kill -0 "$pid" 2>/dev/null; then
            cat "$log" >&2
            fail "the leg ended before its build began"
        fi
        while read -r proc; do
            proc="${proc%/root}"
            [[ "$(cat "$proc/comm" 2>/dev/null)" == cc1plus ]] || continue
            source="$(tr '\0' '\n' <"$proc/cmdline" 2>/dev/null | grep -m1 '^/work/src/.*\.cpp$' || true)"
            if [[ -n "$source" ]]; then
                found="${proc#/proc/}"
                compiling="$source"
            fi
        done < <(find /proc -mindepth 2 -maxdepth 2 -name root -lname "$chroot" 2>/dev/null)
        sleep 0.2
    done
    pgid="$(sed 's/.*) //' "/proc/$pid/stat" | awk '{ print $3 }')"
    say "killing the leg (process group $pgid) while it compiles $compiling"
    kill -KILL -- "-$pgid"
    wait "$pid" 2>/dev/null || true
    [[ -n "$(mounted_under "$chroot")" ]] || fail "the kill came when nothing was mounted: it tested nothing"
    say "left mounted: $(mounted_under "$chroot" | tr '\n' ' ')"
}

# 1. Killed, then run again. A chroot that has built before is given one
#    file to compile again, so that there is a build to kill.
if [[ -f "$root/work/src/window/memo.cpp" ]]; then
    touch "$root/work/src/window/memo.cpp"
fi
kill_mid_build "$root" "$@"
survived
say "running the leg again"
"$leg" "$@" || fail "the leg run after the killed one failed"
[[ -z "$(mounted_under "$root")" ]] || fail "still mounted after the run: $(mounted_under "$root")"
for link in /tmp/nasobenie-debian13.*; do
    [[ ! -L "$link" || "$(readlink "$link")" != "$root/"* ]] || fail "$link is left in /tmp"
done
survived
say "run again after the kill: nothing mounted, this machine's files kept"

# 2. Killed, then cleaned, on a copy of the chroot.
copy="$root-kill-test"
NASOBENIE_DEBIAN13_ROOT="$copy" "$leg" --clean >/dev/null
say "copying the chroot to $copy"
mkdir "$copy"
(cd "$root" && find . -mindepth 1 -maxdepth 1 ! -name work -exec cp -al {} "$copy/" \;)
kill_mid_build "$copy" "$@"
survived
NASOBENIE_DEBIAN13_ROOT="$copy" "$leg" --clean || fail "--clean failed"
[[ -z "$(mounted_under "$copy")" ]] || fail "still mounted after --clean: $(mounted_under "$copy")"
[[ ! -e "$copy" ]] || fail "$copy is still there after --clean"
[[ -x "$root/usr/bin/apt-get" ]] || fail "cleaning the copy harmed the chroot"
rm -f "$copy.lock"
copy=""
survived
say "cleaned after the kill: nothing mounted, the folder gone, this machine's files kept"
