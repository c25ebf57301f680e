#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# Builds the Debian package of a build tree with CPack and checks it with
# lintian, pedantic tags included: the package passes with no tag at all but
# the info tags allowed below. Prints lintian's whole report.
#
#   tests/lintian.sh LINTIAN BUILD_DIR
set -euo pipefail

lintian="$1"
build="$2"

# hardening-no-bindnow: linked the way Debian links its own packages by
# default (read-only relocations without immediate binding), so that the
# thousands of Qt symbols are bound as they are first used, not all at start.
allowed_info=(hardening-no-bindnow)

folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$folder" >/dev/null
packages=("$folder"/*.deb)

# --fail-on none: a non-zero status then means lintian itself failed.
report="$("$lintian" --display-info --pedantic --display-experimental --fail-on none "${packages[@]}" 2>&1)"
printf '%s\n' "$report"

allowed="$(IFS='|'; echo "${allowed_info[*]}")"
unexpected="$(grep -E '^[EWIPX]: ' <<<"$report" | grep -vE "^I: [^ ]+ ($allowed)( |$)" || true)"
if [[ -n "$unexpected" ]]; then
    printf 'lintian tags beyond the allowed info tags (%s):\n%s\n' "${allowed_info[*]}" "$unexpected" >&2
    exit 1
fi
echo "lintian: ${packages[*]##*/} passes"
