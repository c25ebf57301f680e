#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# One entry point for the whole set-up on a fresh Debian 12 machine:
#   ./build.sh run    install what is missing, build in release mode, start the program
#   ./build.sh test   install what is missing, build, run every test
# A second run skips the package step when everything is already there.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$here"

# Packages the build, the program and its tests need.
packages=(
    build-essential cmake
    qt6-base-dev qt6-base-dev-tools libgl-dev
    fonts-liberation2 fontconfig
    # tests of the real window: a private X server, a window manager, input
    # events, the clipboard, the accessibility bus and screenshots
    xvfb xauth x11-apps openbox xdotool xclip
    python3 python3-pyatspi python3-pil at-spi2-core dbus-x11
    # sanitizers, fuzzing, leak checks
    clang libclang-rt-14-dev libfuzzer-14-dev valgrind
    # packaging and desktop integration checks
    desktop-file-utils appstream file dpkg-dev librsvg2-bin
    # benchmarks
    libbenchmark-dev hyperfine
)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    if ((${#missing[@]} == 0)); then
        return
    fi
    local sudo=()
    if [[ $(id -u) -ne 0 ]]; then
        sudo=(sudo)
    fi
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
}

build() {
    local dir="$1" type="$2"
    shift 2
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
    cmake --build "$dir" --parallel "$(nproc)"
}

# The whole suite again, built by clang with AddressSanitizer and
# UndefinedBehaviorSanitizer; LeakSanitizer checks every test process at its
# end. The options and the suppressions of system-library leaks are set by
# tests/CMakeLists.txt. The same build carries the libFuzzer target, so the
# suite includes a short fuzzing run. The benchmarks are left out: their
# figures would mean nothing there.
sanitized_tests() {
    CC=clang CXX=clang++ build build/sanitize RelWithDebInfo \
        -DNASOBENIE_SANITIZE=ON -DNASOBENIE_FUZZ=ON -DNASOBENIE_BENCH=OFF
    ctest --test-dir build/sanitize --output-on-failure --timeout 900 --parallel "$(nproc)"
}

case "${1:-}" in
run)
    install_missing
    build build/release Release
    exec build/release/nasobenie
    ;;
test)
    install_missing
    build build/test RelWithDebInfo
    ctest --test-dir build/test --output-on-failure --timeout 900 --parallel "$(nproc)"
    sanitized_tests
    ;;
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
