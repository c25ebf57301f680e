# SPDX-License-Identifier: MIT
#
# The web build's own Debian 13 chroot, shared by tools/web-qt.sh (Qt for
# WebAssembly) and tools/web.sh (the program): Debian 13's emscripten with
# the host Qt of the same version and the build tools, and nothing else.
# Sourced, never run on its own; needs root and tools/lib.sh.
#
# It is its own chroot, not the Debian 13 leg's, so that the web build can
# run at the same time as that leg without waiting for its lock, and the
# leg's chroot never gets the web's packages. It lives in
# $NASOBENIE_WEB_ROOT (/var/cache/nasobenie/web-debian13 by default), is
# made once with debootstrap from the archive this machine's apt uses, and
# is safe to delete whenever no build runs in it. The Qt cache
# ($NASOBENIE_QT_WASM_CACHE) is mounted into it at the same path, so that
# the paths Qt records in its installed files hold on both sides.

web_root() {
    chroot_folder web "${NASOBENIE_WEB_ROOT:-/var/cache/nasobenie/web-debian13}"
}

web_qt_cache() {
    local cache="${NASOBENIE_QT_WASM_CACHE:-/var/cache/nasobenie/qt6-wasm}"
    echo "${cache%/}"
}

# Runs a command in the chroot, with the lock's descriptor closed: a
# process left running by a killed run must not hold the lock from the next.
in_web_chroot() {
    chroot "$web_root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@" 9>&-
}

# What a killed run left: its processes in the chroot and its mounts.
web_undo_killed_run() {
    local proc pids=() point pass
    while read -r proc; do
        proc="${proc#/proc/}"
        pids+=("${proc%/root}")
    done < <(find /proc -mindepth 2 -maxdepth 2 -name root -lname "$web_root" 2>/dev/null)
    if ((${#pids[@]})); then
        kill -KILL "${pids[@]}" 2>/dev/null || true
        for pass in $(seq 1 100); do
            kill -0 "${pids[@]}" 2>/dev/null || break
            sleep 0.1
        done
    fi
    for pass in 1 2 3 4 5; do
        [[ -n "$(mounts_under "$web_root")" ]] || break
        while read -r point; do
            umount "$point" 2>/dev/null || umount -l "$point" || true
        done < <(mounts_under "$web_root")
    done
}

web_mounts=()
web_unmount() {
    local i
    for ((i = ${#web_mounts[@]} - 1; i >= 0; i--)); do
        umount "${web_mounts[i]}" 2>/dev/null || umount -l "${web_mounts[i]}" || true
    done
    web_mounts=()
}

# Takes the chroot's lock (a second run waits for the first), makes the
# chroot when it is missing, installs the packages named that it lacks and
# mounts what builds need; all undone on exit. Messages go to standard error,
# the logs to $web_root.log.
web_chroot_enter() {
    web_root="$(web_root)"
    local cache mirror p missing=()
    cache="$(web_qt_cache)"
    mkdir -p "$(dirname "$web_root")" "$cache"
    exec 9>"$web_root.lock"
    flock 9
    web_undo_killed_run
    if [[ ! -x "$web_root/usr/bin/apt-get" ]]; then
        mirror="$(apt_archives | awk '$2 ~ /^[a-z]+$/ { print $1; exit }')"
        echo "web: making a minimal trixie from $mirror in $web_root" >&2
        rm -rf --one-file-system -- "$web_root.new"
        debootstrap --variant=minbase trixie "$web_root.new" "$mirror" >"$web_root.log" 2>&1 9>&- || {
            tail -n 30 "$web_root.log" >&2
            exit 1
        }
        mv "$web_root.new" "$web_root"
    fi
    trap web_unmount EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM HUP
    local point
    for point in proc dev/shm tmp; do
        mkdir -p "$web_root/$point"
    done
    mount -t proc proc "$web_root/proc" && web_mounts+=("$web_root/proc")
    mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$web_root/dev/shm" && web_mounts+=("$web_root/dev/shm")
    mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$web_root/tmp" && web_mounts+=("$web_root/tmp")
    # The cache's mount point is made only now, on the chroot's own tmpfs
    # when the cache is under /tmp or /dev/shm (a folder of mktemp -d): made
    # before, it would be hidden under that tmpfs. Without the cache nothing
    # can build, so a failed mount stops here.
    mkdir -p "$web_root$cache"
    mount --bind "$cache" "$web_root$cache" || exit 1
    web_mounts+=("$web_root$cache")
    for p in "$@"; do
        if ! in_web_chroot dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    if ((${#missing[@]})); then
        echo "web: installing in the chroot: ${missing[*]}" >&2
        { in_web_chroot dpkg --configure -a && in_web_chroot apt-get update -q &&
            in_web_chroot apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null &&
            in_web_chroot apt-get clean; } >>"$web_root.log" 2>&1 || {
            tail -n 30 "$web_root.log" >&2
            exit 1
        }
    fi
}
