#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# The Debian 13 leg killed outright in the middle of its build, as a CI
# time-out or the OOM killer ends it (SIGKILL: no trap runs), leaves nothing
# behind that could harm this machine:
# - killed, then run again: the second run undoes what the first left, makes
#   again what the killed build wrote and passes, and no mount of the chroot
#   is left afterwards;
# - killed, then cleaned (tools/debian13.sh --clean): the chroot's folder is
#   gone and nothing is left mounted there.
# In both, files that other programs keep in this machine's /tmp and /dev/shm
# survive. The leg builds a small project here (tests/debian13-kill/, a few
# seconds of compiling, and its test), in a work folder of its own in the
# chroot: everything the leg does around a build happens as in its own run,
# which build.sh starts next, on the chroot this test leaves behind.
#
#   tests/debian13-kill.sh PACKAGE...
#
# PACKAGE... as for tools/debian13.sh. The clean-up is tried on a copy of the
# chroot (hard links; without its work folders), next to it, so that the
# chroot itself is kept for the next run. Needs root, as the leg does.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$here/tools/lib.sh"
rerun_as_root NASOBENIE_DEBIAN13_ROOT "$@"
root="$(debian13_root)"
leg="$here/tools/debian13.sh"
project=tests/debian13-kill
# Where tools/debian13.sh --project keeps it in the chroot.
work="/work/projects/$(basename "$project")"
started=$SECONDS

say() {
    echo "debian13-kill: $* ($((SECONDS - started)) s)"
}
fail() {
    echo "debian13-kill: FAILED: $*" >&2
    exit 1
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
# compiler runs inside that chroot on the project's source (not on the
# configure step's probes), and kills the whole group with SIGKILL; checks
# that the kill came while the chroot was mounted.
kill_mid_build() {
    local chroot="$1" pid pgid proc source found="" compiling=""
    shift
    NASOBENIE_DEBIAN13_ROOT="$chroot" setsid "$leg" --project "$project" "$@" >"$log" 2>&1 </dev/null &
    pid=$!
    while [[ -z "$found" ]]; do
        if ! kill -0 "$pid" 2>/dev/null; then
            cat "$log" >&2
            fail "the leg ended before its build began"
        fi
        while read -r proc; do
            proc="${proc%/root}"
            [[ "$(cat "$proc/comm" 2>/dev/null)" == cc1plus ]] || continue
            source="$(tr '\0' '\n' <"$proc/cmdline" 2>/dev/null | grep -m1 "^$work/src/.*\\.cpp\$" || true)"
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
    [[ -n "$(mounts_under "$chroot")" ]] || fail "the kill came when nothing was mounted: it tested nothing"
    say "left mounted: $(mounts_under "$chroot" | tr '\n' ' ')"
}

# 1. Killed, then run again. A project built before is built anew, so that
#    there is a build to kill.
rm -rf --one-file-system -- "${root:?}$work/build"
kill_mid_build "$root" "$@"
survived
say "running the leg again"
"$leg" --project "$project" "$@" 2>&1 | tee "$log" || fail "the leg run after the killed one failed"
grep -q "making again what a killed build wrote" "$log" ||
    fail "the run after the kill did not make again what the killed build wrote"
[[ -z "$(mounts_under "$root")" ]] || fail "still mounted after the run: $(mounts_under "$root")"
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
[[ -z "$(mounts_under "$copy")" ]] || fail "still mounted after --clean: $(mounts_under "$copy")"
[[ ! -e "$copy" ]] || fail "$copy is still there after --clean"
[[ -x "$root/usr/bin/apt-get" ]] || fail "cleaning the copy harmed the chroot"
rm -f "$copy.lock"
copy=""
survived
say "cleaned after the kill: nothing mounted, the folder gone, this machine's files kept"
