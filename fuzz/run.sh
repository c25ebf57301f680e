#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# Builds the board fuzzer in the sanitizer tree (build/sanitize, the test
# command's, CMakePresets.json) and runs it:
#   fuzz/run.sh [seconds] [extra libFuzzer options...]
# seconds defaults to 600. Finds are kept in build/sanitize/fuzz/corpus; a crash
# leaves its input as build/sanitize/crash-* (replay: build/sanitize/fuzz/fuzz_board <file>).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-600}"
shift || true

cd "$here"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize --target fuzz_board --parallel "$(nproc)"

mkdir -p build/sanitize/fuzz/corpus
cd build/sanitize
exec ./fuzz/fuzz_board -max_total_time="$seconds" -max_len=256 -print_final_stats=1 "$@" \
    fuzz/corpus "$here/fuzz/corpus"
