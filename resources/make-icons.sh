#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# Renders the application icon resources/icon.svg into the PNG sizes under
# resources/icons/. The program takes its window icon from these PNGs, so that
# it needs no SVG image plugin at run time; the package installs them next to
# the SVG in the hicolor theme. Run again after changing icon.svg.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
mkdir -p "$here/icons"
for size in 16 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" "$here/icon.svg" --output "$here/icons/icon-$size.png"
done
