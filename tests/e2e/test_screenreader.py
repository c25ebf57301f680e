#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The lesson as a learner who cannot see the screen hears it from Orca.

Runs the built program (first argument) on a private desktop (Xvfb, D-Bus,
the accessibility bus, openbox) with the Orca screen reader, whose speech is
read from its debug file (see screenreader.py). The learner works by keys
only, through xdotool: Tab to the open cell, a wrong digit, Where Am I
(KP_Enter), away and back to the cell, the right digit, Tab to the next
cell, the panel read with an arrow key, and a base change with an arrow key
in the base group. After each step, what Orca says is compared with what the
learner must hear. The whole transcript is printed at the end.

    /usr/bin/python3 tests/e2e/test_screenreader.py build/<dir>/nasobenie [unittest options]
"""

import os
import sys
import unittest

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, ".."))
from answerkey import FIRST_FACTOR_CELLS, SECOND_FACTOR_CELLS, START_INSTRUCTION, AnswerKey  # noqa: E402
from harness import Desktop, eventually  # noqa: E402
from screenreader import ScreenReader  # noqa: E402
from texts import BASE_NAMES, text  # noqa: E402

PROGRAM = None


def cell_name(row, order):
    return text("cell.name", row=text(row), order=order)


def sentence(words):
    return words if words.endswith(".") else words + "."


def instruction(lines):
    return " ".join(line for line in lines if line)


class LessonHeard(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop().open()
        self.addCleanup(self.desktop.close)
        self.reader = ScreenReader(self.desktop)
        self.addCleanup(self.reader.close)
        self.start = self.reader.mark()
        self.addCleanup(self.print_transcript)
        self.program = self.desktop.start(PROGRAM)
        self.addCleanup(self.program.stop)
        self.steps = []

    def print_transcript(self):
        print("\nWhat Orca said:", file=sys.stderr)
        said = self.reader.heard(self.start)
        marks = dict(self.steps)
        for number, utterance in enumerate(said):
            if number in marks:
                print(f"-- {marks[number]}", file=sys.stderr)
            print(f"   {utterance}", file=sys.stderr)

    def step(self, what, keys, phrases, focus=None):
        """Presses keys one by one and waits until Orca has said the phrases."""
        mark = self.reader.mark()
        self.steps.append((mark - self.start, what))
        for key in keys:
            self.desktop.key(key)
        if focus is not None:
            eventually(lambda: self.assertEqual(self.program.focused(), focus, what), 10)
        try:
            return self.reader.wait_heard(phrases, mark)
        except AssertionError as failure:
            raise AssertionError(f"{what}: {failure}") from None

    def tab(self, times, what, phrases, focus):
        mark = self.reader.mark()
        self.steps.append((mark - self.start, what))
        for _ in range(times):
            before = self.program.focused()
            self.desktop.key("Tab")
            eventually(lambda: self.assertNotEqual(self.program.focused(), before), 10)
        eventually(lambda: self.assertEqual(self.program.focused(), focus, what), 10)
        try:
            self.reader.wait_heard(phrases, mark)
        except AssertionError as failure:
            raise AssertionError(f"{what}: {failure}") from None

    def answer_key(self):
        def digits(cells):
            return [int(self.program.cells[cell].text() or "0") for cell in cells]
        return AnswerKey(self.program.selected() + 2, digits(FIRST_FACTOR_CELLS), digits(SECOND_FACTOR_CELLS))

    def test_a_learner_hears_the_lesson(self):
        takes = text("cell.takes.partial", multiplier=0)
        cell10, cell9 = cell_name("cell.row.partial0", 0), cell_name("cell.row.partial0", 1)
        start = instruction(START_INSTRUCTION)
        fresh = text("speech.new_exercise")

        self.steps.append((0, "start-up: the window opens, the focus on the selected base"))
        self.reader.wait_heard([text("window.caption"),
                                " ".join([fresh, start, text("speech.open_cell", name=cell10)]),
                                BASE_NAMES[3], text("group.item_description", base=5)], self.start)
        key = self.answer_key()
        first = key.step(10)
        self.tab(7, "Tab to the open cell", [cell10, takes], ["Edit10"])

        wrong = (first.digit + 1) % key.base
        hint = sentence(first.hint)
        self.step("a wrong digit", [str(wrong)], [str(wrong)])
        eventually(lambda: self.assertEqual(self.program.memo_lines()[4], first.hint), 10)

        self.step("Where Am I", ["KP_Enter"], [cell10, f"{hint} {takes}."])
        self.step("Shift+Tab away from the cell", ["shift+Tab"], [cell_name("cell.row.factor2", 0)],
                  focus=["Edit6"])
        self.step("Tab back to the cell", ["Tab"], [cell10, f"{hint} {takes}."], focus=["Edit10"])

        self.step("the right digit", [str(first.digit)],
                  [text("speech.accepted") + " " + instruction(first.instruction) + " "
                   + text("speech.open_cell", name=cell9)], focus=[])
        self.tab(8, "Tab to the next cell", [cell9, takes], ["Edit9"])
        self.tab(1, "Tab to the panel", [text("window.panel")], ["Memo1"])
        lines = [line for line in first.instruction if line]
        self.step("Down in the panel reads its next line", ["Down"], [lines[1]])
        self.step("Down again, to the last line with text", ["Down"], [lines[2]])
        # Below the last line with text the caret goes nowhere: Orca says
        # nothing until Up reads the line above again.
        said = self.step("Down past the last line with text, then Up", ["Down", "Up"], [lines[1]])
        self.assertEqual(said, [lines[1]], "only the line above, no empty line")
        self.tab(1, "Tab to the base group", [BASE_NAMES[3]], [f"item {3}"])
        self.step("a base change with Down", ["Down"],
                  [BASE_NAMES[4], " ".join([sentence(text("group.item_description", base=6)), fresh, start,
                                            text("speech.open_cell", name=cell10)])], focus=["item 4"])
        self.assertEqual(self.program.selected(), 4)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
