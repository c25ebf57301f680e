#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# Runs one command against a private X server: starts Xvfb on a free display
# number (the server picks it and reports it), runs the command with DISPLAY
# pointing there, and stops the server afterwards whatever the outcome.
set -euo pipefail

number_file="$(mktemp)"
log_file="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset 3>"$number_file" 2>"$log_file" &
server=$!
cleanup() {
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    rm -f "$number_file" "$log_file"
}
trap cleanup EXIT

for _ in $(seq 1 200); do
    [[ -s "$number_file" ]] && break
    if ! kill -0 "$server" 2>/dev/null; then
        echo "Xvfb did not start:" >&2
        cat "$log_file" >&2
        exit 1
    fi
    sleep 0.05
done
if [[ ! -s "$number_file" ]]; then
    echo "Xvfb reported no display number" >&2
    exit 1
fi

export DISPLAY=":$(head -n1 "$number_file")"
# Marks the display as this run's own: a suite that writes the clipboard
# checks it before it does.
export NASOBENIE_PRIVATE_DISPLAY="$DISPLAY"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
"$@"
