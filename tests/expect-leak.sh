#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# expect-leak.sh FUNCTION COMMAND...
# Passes when COMMAND, a leak check over a program that leaks on purpose,
# fails and reports a leak whose allocation stack runs through FUNCTION: a
# LeakSanitizer "Direct leak" or a memcheck "definitely lost" record. It shows
# that the check and its suppressions still catch a leak made in our code.
set -uo pipefail

function="$1"
shift
output="$("$@" 2>&1)"
status=$?
printf '%s\n' "$output"

if ((status == 0)); then
    echo "expect-leak: the leak check passed; it should have reported the leak in $function" >&2
    exit 1
fi
# A report is its header line and the stack under it, up to the next blank line.
if awk -v function_name="$function" '
        /Direct leak of|definitely lost in loss record/ { in_report = 1; next }
        in_report && /^(==[0-9]+==)? *$/ { in_report = 0 }
        in_report && index($0, function_name) { found = 1 }
        END { exit !found }' <<<"$output"; then
    echo "expect-leak: the leak in $function was reported"
else
    echo "expect-leak: the check failed (status $status) but reported no leak in $function" >&2
    exit 1
fi
