#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Where the window opens on screens of several sizes, as a learner sees it.

For each screen the built program (first argument) runs on a private desktop
(Xvfb of that size, openbox, optionally with room kept free for a task bar,
optionally at a scale factor), and the window manager's frame is read from
the X server. The whole frame must lie on the free part of the screen, at
192,114 where the window fits there, else moved the least distance that
makes it fit; a window larger than the screen keeps its top-left corner, and
so its title bar, on the screen.

    /usr/bin/python3 tests/e2e/test_placement.py build/<dir>/nasobenie [unittest options]
"""

import os
import re
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import OPENBOX_CONFIG, Desktop, eventually  # noqa: E402

PROGRAM = None

# (name, screen, scale factor, room kept free at the (top, bottom, left,
# right) edges, the outer frame expected: x, y, width, height in pixels of
# the screen). The frame is 782 x 440 at 96 dpi, twice that at scale 2;
# the places are worked out by hand from it.
SCREENS = [
    ("1280x1024", "1280x1024", 1, None, (192, 114, 782, 440)),
    ("1024x600", "1024x600", 1, None, (192, 114, 782, 440)),
    ("800x600: moved left", "800x600", 1, None, (18, 114, 782, 440)),
    ("800x600, task bar of 100 at the bottom: moved left and up", "800x600", 1, (0, 100, 0, 0),
     (18, 60, 782, 440)),
    ("1024x600, panel of 150 at the top: moved down", "1024x600", 1, (150, 0, 0, 0), (192, 150, 782, 440)),
    ("640x480: too narrow, the left edge on the screen", "640x480", 1, None, (0, 40, 782, 440)),
    ("1920x1080 at scale 2 (960x540): moved left and up", "1920x1080", 2, None, (356, 200, 1564, 880)),
]

# At scale 2 the window manager's frame, drawn in pixels of the screen, may
# be an odd number of them, and Qt rounds its margins to whole pixels at 96
# dpi: the frame may then come out one pixel of 96 dpi (two of the screen)
# smaller or shifted.
SCALED_SLACK = 2


def openbox_config(folder, room):
    """A copy of openbox's configuration that keeps room (top, bottom, left,
    right) free at the screen's edges, as a task bar or a dock would."""
    with open(OPENBOX_CONFIG, encoding="utf-8") as source:
        text = source.read()
    margins = "<margins>" + "".join(f"<{edge}>{size}</{edge}>"
                                    for edge, size in zip(("top", "bottom", "left", "right"), room)) + "</margins>"
    text, count = re.subn(r"<margins>.*?</margins>", margins, text, flags=re.S)
    if count != 1:
        raise RuntimeError(f"no <margins> section in {OPENBOX_CONFIG}")
    path = os.path.join(folder, "rc.xml")
    with open(path, "w", encoding="utf-8") as target:
        target.write(text)
    return path


class Placement(unittest.TestCase):
    def test_whole_frame_on_the_screen(self):
        for name, screen, scale, room, expected in SCREENS:
            with self.subTest(name):
                self.check_screen(screen, scale, room, expected)

    def check_screen(self, screen, scale, room, expected):
        with tempfile.TemporaryDirectory(prefix="nasobenie-placement-") as folder:
            config = openbox_config(folder, room) if room else OPENBOX_CONFIG
            desktop = Desktop(screen=screen + "x24", openbox_config=config).open()
            try:
                if scale != 1:
                    desktop.session.env["QT_SCALE_FACTOR"] = str(scale)
                process = desktop.session.start([PROGRAM])
                try:
                    window = int(desktop.session.window_of(process))
                    self.check_frame(desktop, window, screen, scale, room or (0, 0, 0, 0), expected)
                finally:
                    desktop.session.stop(process)
            finally:
                desktop.close()

    def check_frame(self, desktop, window, screen, scale, room, expected):
        width, height = (int(size) for size in screen.split("x"))
        top, bottom, left, right = room
        free = (left, top, width - right, height - bottom)  # left, top, right, bottom edges
        slack = 0 if scale == 1 else SCALED_SLACK

        def settled():
            # The program fits its frame once the window manager has drawn it.
            x, y, outer_width, outer_height = frame = desktop.x11.outer_geometry(window)
            self.assertTrue(all(abs(got - want) <= slack for got, want in zip(frame, expected)),
                            f"outer frame {frame}, expected {expected}" + (f" within {slack}" if slack else ""))
            return frame
        x, y, outer_width, outer_height = eventually(settled, 20)
        # The title bar can be reached: the frame's top-left corner is on the
        # free part of the screen; and where the frame is no larger than that
        # part, all of it is there.
        self.assertTrue(free[0] <= x < free[2] and free[1] <= y < free[3], f"top-left corner {x},{y} in {free}")
        if outer_width <= free[2] - free[0]:
            self.assertLessEqual(x + outer_width, free[2], "right edge on the screen")
        if outer_height <= free[3] - free[1]:
            self.assertLessEqual(y + outer_height, free[3], "bottom edge on the screen")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(f"usage: {sys.argv[0]} <program> [unittest options]")
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
