#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# Runs a command again and again on a busy machine: stress-ng keeps WORKERS
# processes per core spinning at nice 19 meanwhile, as the test command's
# own background builds do on a machine that starts from nothing. A desktop
# test that passes only on an idle machine fails here.
#
#   tools/under-load.sh [-n TIMES] [-w WORKERS] [-s SEEDS] -- COMMAND...
#
# TIMES defaults to 10, WORKERS (per core) to 2. SEEDS, seeds separated by
# commas, is handed to the held-up screen reader test (see
# tests/e2e/test_held_up.py). Each run's output goes to a log beside the
# others in a new folder under the temporary folder; a line a run says how it
# went, and the last line how many passed. Ends with status 1 when a run
# failed. Needs stress-ng (./build.sh test installs it).
#
# The Linux suites ten times, as in docs/testing.md:
#   tools/under-load.sh -- ctest --test-dir build/test --parallel 2
set -euo pipefail

times=10 workers=2 seeds=
while getopts "n:w:s:" option; do
    case "$option" in
        n) times="$OPTARG" ;;
        w) workers="$OPTARG" ;;
        s) seeds="$OPTARG" ;;
        *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[[ "${1:-}" == -- ]] && shift
if [[ $# -eq 0 || ! "$times" =~ ^[1-9][0-9]*$ || ! "$workers" =~ ^[1-9][0-9]?$ || ! "$seeds" =~ ^[0-9,]*$ ]]; then
    echo "usage: $0 [-n TIMES] [-w WORKERS] [-s SEEDS] -- COMMAND..." >&2
    exit 2
fi
if ! command -v stress-ng >/dev/null; then
    echo "$0: stress-ng is not installed (Debian package stress-ng)" >&2
    exit 2
fi

logs="$(mktemp -d "${TMPDIR:-/tmp}/nasobenie-under-load.XXXXXX")"
# Its own process group, so that every worker goes with it.
setsid nice -n 19 stress-ng --cpu "$((workers * $(nproc)))" --quiet >/dev/null 2>&1 &
load=$!
trap 'kill -TERM -- "-$load" 2>/dev/null || true; wait "$load" 2>/dev/null || true' EXIT
echo "under load: $((workers * $(nproc))) stress-ng workers at nice 19; logs in $logs"

passed=0 failed=0
for ((run = 1; run <= times; run++)); do
    start=$SECONDS
    status=0
    NASOBENIE_HELD_UP_SEEDS="$seeds" "$@" >"$logs/run-$run.log" 2>&1 </dev/null || status=$?
    if ((status == 0)); then
        passed=$((passed + 1))
        verdict=passed
    else
        failed=$((failed + 1))
        verdict="FAILED (status $status)"
    fi
    echo "run $run: $verdict in $((SECONDS - start)) s, load $(cut -d' ' -f1 /proc/loadavg)"
done
echo "under load: $passed passed, $failed failed"
((failed == 0))
