#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# The long random walk: builds the sanitizer tree (build/sanitize, the
# test command's, CMakePresets.json) and walks the
# real window headless, under a private Xvfb, with every rule of the board
# checked after each entry while AddressSanitizer, UndefinedBehaviorSanitizer
# and, at the end, LeakSanitizer watch.
#
#   tools/long-walk.sh [ENTRIES [SEED]]
#
# ENTRIES defaults to a million. SEED defaults to a fresh one; it is printed,
# and the same seed replays the same walk. Needs what ./build.sh test installs.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

entries="${1:-1000000}"
seed="${2:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}"
if [[ ! "$entries" =~ ^[0-9]+$ || ! "$seed" =~ ^[0-9]+$ ]]; then
    echo "usage: $0 [ENTRIES [SEED]]  (whole numbers)" >&2
    exit 2
fi

cmake --preset sanitize >/dev/null
cmake --build --preset sanitize --parallel "$(nproc)" --target tst_walk

echo "long walk: $entries entries, seed $seed"
# Through ctest, so that the walk runs exactly as the suite runs it: under
# tests/with-xvfb.sh, with the sanitizer options of tests/CMakeLists.txt.
export NASOBENIE_WALK_ENTRIES="$entries" NASOBENIE_WALK_SEED="$seed"
# Qt Test gives up on a test function after five minutes; a long walk under the
# sanitizers takes longer.
export QTEST_FUNCTION_TIMEOUT=86400000
start=$SECONDS
status=0
ctest --test-dir build/sanitize --tests-regex '^walk$' --no-tests=error --verbose --timeout 86400 || status=$?
echo "long walk: $entries entries, seed $seed, $((SECONDS - start)) s, $([[ $status -eq 0 ]] && echo passed || echo FAILED)"
exit "$status"
