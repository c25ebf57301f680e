#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Makes docs/screenshot.png, the picture the metainfo shows in software
centres, from the real built program.

Starts the program on a private X server without a window manager (so the
picture is the window's client area, 782 x 440 at 96 dpi), waits until it has
finished drawing, grabs the window with xwd and writes it as PNG. The
exercise on the board is drawn at random, as on every start.

    tools/screenshot.py [program] [output]

program defaults to build/release/nasobenie (./build.sh run builds it),
output to docs/screenshot.png.
"""

import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
from desktopsession import DesktopSession  # noqa: E402

root = os.path.dirname(here)


def main():
    program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build/release/nasobenie"))
    output = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(root, "docs/screenshot.png"))
    if not os.access(program, os.X_OK):
        sys.exit(f"{program} is not built; build it first (./build.sh run, or cmake --build build/release)")
    with DesktopSession() as session:
        process = session.start([program])
        image = session.settled_grab(session.window_of(process))
        session.stop(process)
    os.makedirs(os.path.dirname(output), exist_ok=True)
    image.save(output, optimize=True)
    print(f"{output}: {image.width} x {image.height}")


if __name__ == "__main__":
    main()
