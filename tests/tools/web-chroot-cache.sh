#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# The web build's chroot sees the Qt for WebAssembly cache wherever the
# cache is: web_chroot_enter (tools/web-chroot.sh) mounts it at its own path
# in the chroot, also when that path is under /tmp or /dev/shm, where the
# chroot mounts a tmpfs of its own (a run from nothing puts every cache in a
# folder of mktemp -d). A stand-in chroot, whose apt-get is there only so
# that nothing is bootstrapped, is entered with no packages asked for, once
# for a cache in each place; each time, seen from outside the chroot:
# - the cache's own file is at the cache's path in the chroot, and a file
#   written there lands in the cache;
# - the chroot's /tmp is still a tmpfs of its own;
# - nothing is left mounted in the chroot once the run has ended.
# Each run is in a mount namespace of its own, so that no mount reaches this
# machine's and all end with it. Needs root and unshare; skipped (77)
# without them.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
fail() {
    echo "web-chroot-cache: FAILED: $*" >&2
    exit 1
}

# One run, in its mount namespace: the chroot in $2, the cache in $3.
if [[ "${1:-}" == --inside ]]; then
    export NASOBENIE_WEB_ROOT="$2" NASOBENIE_QT_WASM_CACHE="$3"
    root="$2" cache="$3"
    source "$here/tools/lib.sh"
    source "$here/tools/web-chroot.sh"
    # A file below the chroot's /tmp that its tmpfs hides.
    touch "$root/tmp/below-the-tmpfs"
    (
        web_chroot_enter
        [[ "$(cat "$root$cache/marker" 2>/dev/null)" == "$cache" ]] ||
            fail "the cache $cache is not seen at $root$cache"
        { echo "$cache" >"$root$cache/written"; } 2>/dev/null || fail "$root$cache cannot be written"
        [[ "$(cat "$cache/written" 2>/dev/null)" == "$cache" ]] ||
            fail "a file written at $root$cache is not in the cache $cache"
        [[ ! -e "$root/tmp/below-the-tmpfs" ]] || fail "the chroot's /tmp is not a tmpfs of its own"
    )
    left="$(mounts_under "$root")"
    [[ -z "$left" ]] || fail "still mounted after the run: ${left//$'\n'/ }"
    exit 0
fi

if [[ $(id -u) -ne 0 ]]; then
    echo "web-chroot-cache: skipped: needs root for its mounts"
    exit 77
fi
if ! unshare --mount --propagation private true 2>/dev/null; then
    echo "web-chroot-cache: skipped: unshare cannot make a mount namespace here"
    exit 77
fi

folders=()
trap 'rm -rf --one-file-system -- "${folders[@]}"' EXIT
scratch="$(mktemp -d /tmp/web-chroot-cache.XXXXXX)"
folders+=("$scratch")
mkdir -p "$scratch/root/usr/bin" "$scratch/root/tmp"
printf '#!/bin/sh\nexit 1\n' >"$scratch/root/usr/bin/apt-get"
chmod +x "$scratch/root/usr/bin/apt-get"

failed=()
for base in /tmp /dev/shm /var/tmp; do
    folder="$(mktemp -d "$base/web-chroot-cache.XXXXXX")"
    folders+=("$folder")
    cache="$folder/qt6-wasm"
    mkdir "$cache"
    echo "$cache" >"$cache/marker"
    if unshare --mount --propagation private -- bash "${BASH_SOURCE[0]}" --inside "$scratch/root" "$cache" </dev/null; then
        echo "web-chroot-cache: the cache under $base: seen"
    else
        failed+=("$base")
    fi
done
((${#failed[@]} == 0)) || fail "the cache under ${failed[*]}"
echo "web-chroot-cache: passed"
