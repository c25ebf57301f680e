#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""What a screen reader finds in the running program through AT-SPI.

Starts the built program (first argument) on a private X server with a private
D-Bus session and accessibility bus, walks its accessible tree and looks for
every control by its Slovak name: the name must be there once, with the right
role, on the control at the right place of the layout. So a cell named for
the wrong row or order fails here even though all names exist.
"""

import os
import re
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from desktopsession import DesktopSession, wait_for  # noqa: E402
from texts import BASE_NAMES, text  # noqa: E402

PROGRAM = None
BANNER_TEXT = text("window.banner")
CAPTION = text("window.caption")


def cell_places():
    """(name, left, top) of every cell as the grid of a written
    multiplication places it: digit j of partial row k in column j + k,
    column c with its left edge at 384 - 40 c."""
    rows = [  # row, top, orders, column of order 0
        ("factor1", 88, 3, 0),
        ("factor2", 128, 3, 0),
        ("partial0", 184, 4, 0),
        ("partial1", 224, 4, 1),
        ("partial2", 264, 4, 2),
        ("result", 328, 7, 0),
    ]
    return [(text("cell.name", row=text(f"cell.row.{row}"), order=order), 384 - 40 * (order + shift), top)
            for row, top, orders, shift in rows for order in range(orders)]


class ScreenReaderView(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = DesktopSession(accessibility=True).__enter__()
        try:
            cls.pyatspi = cls.session.atspi()
            cls.program = cls.session.start([PROGRAM])
            cls.session.window_of(cls.program)
            cls.window = wait_for(cls.find_window, 20, "the window in the accessible tree")
            cls.nodes = list(cls.descendants(cls.window))
        except BaseException:
            cls.session.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    @classmethod
    def find_window(cls):
        for app in cls.pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == cls.program.pid:
                for window in app:
                    if window.childCount > 0:
                        return window
        return None

    @classmethod
    def descendants(cls, node):
        for child in node:
            yield child
            yield from cls.descendants(child)

    def place(self, node):
        """Top-left corner relative to the window's client area."""
        frame = self.window.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        extents = node.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        return extents.x - frame.x, extents.y - frame.y

    def named(self, name):
        found = [node for node in self.nodes if node.name == name]
        self.assertEqual(len(found), 1, f"{name!r} is not one control: {len(found)} found")
        return found[0]

    def test_window_is_named_by_its_caption(self):
        self.assertEqual(self.window.name, CAPTION)

    def test_cells_are_named_by_row_and_order_at_their_places(self):
        for name, left, top in cell_places():
            with self.subTest(cell=name):
                cell = self.named(name)
                self.assertEqual(cell.getRole(), self.pyatspi.ROLE_TEXT)
                self.assertEqual(self.place(cell), (left, top))

    def test_answer_cells_say_what_they_take(self):
        for name, _, _ in cell_places():
            if not name.startswith((text("cell.row.factor1"), text("cell.row.factor2"))):
                with self.subTest(cell=name):
                    self.assertTrue(self.named(name).description)

    def test_other_controls_by_name_role_and_place(self):
        p = self.pyatspi
        controls = [  # name, role, left, top
            (text("group.title"), p.ROLE_PANEL, 16, 72),
            (text("window.panel"), p.ROLE_TEXT, 464, 72),
            (BANNER_TEXT, p.ROLE_IMAGE, 120, 8),
            (text("window.times"), p.ROLE_LABEL, 280, 120),
            (text("window.rule_under_factors"), p.ROLE_LABEL, 240, 160),
            (text("window.rule_under_partials"), p.ROLE_LABEL, 168, 304),
        ]
        for name, role, left, top in controls:
            with self.subTest(control=name):
                control = self.named(name)
                self.assertEqual(control.getRole(), role)
                self.assertEqual(self.place(control), (left, top))

    def test_radio_items_are_named_by_their_text_and_tell_the_base(self):
        group = self.named(text("group.title"))
        items = [child for child in group if child.getRole() == self.pyatspi.ROLE_RADIO_BUTTON]
        self.assertEqual([item.name for item in items], BASE_NAMES)
        for base, item in enumerate(items, start=2):
            with self.subTest(item=item.name):
                self.assertIn(str(base), item.description)
        self.assertTrue(group.description)

    def test_credits_line_names_program_version_and_licence(self):
        credits = [node for node in self.nodes if node.name.startswith(CAPTION)]
        self.assertEqual(len(credits), 1)
        self.assertEqual(credits[0].getRole(), self.pyatspi.ROLE_LABEL)
        self.assertRegex(credits[0].name, r"\b\d+\.\d+\.\d+\b.*\bMIT\b")
        self.assertEqual(self.place(credits[0]), (216, 385))

    def test_no_control_is_left_unnamed(self):
        p = self.pyatspi
        roles = {p.ROLE_TEXT, p.ROLE_RADIO_BUTTON, p.ROLE_PANEL, p.ROLE_IMAGE, p.ROLE_LABEL}
        unnamed = [node.getRoleName() for node in self.nodes
                   if node.getRole() in roles and not node.name and node.queryComponent().getExtents(
                       p.DESKTOP_COORDS).width > 0]
        self.assertEqual(unnamed, [])


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(f"usage: {sys.argv[0]} <program>")
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
