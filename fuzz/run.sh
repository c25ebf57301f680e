#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# Builds the board fuzzer with clang into build/fuzz and runs it:
#   fuzz/run.sh [seconds] [extra libFuzzer options...]
# seconds defaults to 600. Finds are kept in build/fuzz/fuzz/corpus; a crash
# leaves its input as build/fuzz/crash-* (replay: build/fuzz/fuzz/fuzz_board <file>).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-600}"
shift || true

CC=clang CXX=clang++ cmake -S "$here" -B "$here/build/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DNASOBENIE_FUZZ=ON -DNASOBENIE_BENCH=OFF >/dev/null
cmake --build "$here/build/fuzz" --target fuzz_board --parallel "$(nproc)"

mkdir -p "$here/build/fuzz/fuzz/corpus"
cd "$here/build/fuzz"
exec ./fuzz/fuzz_board -max_total_time="$seconds" -max_len=256 -print_final_stats=1 "$@" \
    fuzz/corpus "$here/fuzz/corpus"
