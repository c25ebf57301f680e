#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# Checks that every C++ file of the clone is laid out as .clang-format says:
#
#   tools/check-format.sh [CLANG_FORMAT]
#
# names each file that is not and fails. CLANG_FORMAT is the program to ask
# (default clang-format). The files are those git knows, committed or not;
# lay them out with
#   git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
clang_format="${1:-clang-format}"
cd "$here"

mapfile -d '' files < <(git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h')
if ((${#files[@]} == 0)); then
    echo "check-format: no C++ files found through git in $here" >&2
    exit 1
fi
unformatted=()
for file in "${files[@]}"; do
    [[ -e "$file" ]] || continue # deleted, not yet committed
    "$clang_format" --dry-run --Werror "$file" 2>/dev/null || unformatted+=("$file")
done
if ((${#unformatted[@]})); then
    echo "check-format: ${#unformatted[@]} of ${#files[@]} files are not laid out as .clang-format says:" >&2
    printf '  %s\n' "${unformatted[@]}" >&2
    exit 1
fi
echo "check-format: ${#files[@]} files as .clang-format says"
