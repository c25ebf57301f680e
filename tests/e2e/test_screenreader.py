#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The lesson as a learner who cannot see the screen hears it from Orca.

Runs the built program (first argument) on a private desktop (Xvfb, D-Bus,
the accessibility bus, openbox) with the Orca screen reader, whose speech is
read from its debug file (see screenreader.py). Orca runs in a PID namespace
of its own, beside any other Orca of the same user: the fixture starts a
stand-in process named orca, as the user's own screen reader would be, and
checks that it still runs at the end.

The learner works by keys only, through xdotool, and decides every key from
what Orca said: the factors, the digits to multiply (said where the key to
the open cell lands, and nowhere before), the digits of each sum column and
the hints, each hint with the carry coming in before the sum with it. Two
whole exercises are worked so in bases 2 and 10, the second one as a learner
who knows the way hears it (briefly), each with a wrong digit in a partial
row and one in the sum, and the keys are counted against the 38 presses and
clicks of a sighted learner; the words Orca says after each key are counted
and printed. Another test hears Where Am I, the key that says the hint again,
the panel and a base change. The whole transcript is printed at the end.

    /usr/bin/python3 tests/e2e/test_screenreader.py build/<dir>/nasobenie [unittest options]
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, ".."))
from answerkey import START_INSTRUCTION  # noqa: E402
from harness import Desktop, eventually  # noqa: E402
from screenreader import ScreenReader  # noqa: E402
from texts import BASE_NAMES, TEXTS, text  # noqa: E402

PROGRAM = None
# A sighted learner's presses and clicks for a clean exercise: a click on the
# open cell and a digit, for each of the nineteen cells.
SIGHTED_KEYS = 38
KEY = "F2"


def pattern(key, **groups):
    """The text of key as a regular expression: its placeholders become named
    groups, matching what groups gives for them (any text otherwise)."""
    template = TEXTS[key]
    parts, position = [], 0
    for placeholder in re.finditer(r"\{(\w+)\}", template):
        name = placeholder.group(1)
        parts.append(re.escape(template[position:placeholder.start()]))
        parts.append(f"(?P<{name}>{groups.get(name, '.+?')})")
        position = placeholder.end()
    parts.append(re.escape(template[position:]))
    return re.compile("".join(parts))


DIGITS = r"\d(?: \d)*"
BASE_OF_ADJECTIVE = {text(f"speech.base.{base}"): base for base in range(2, 11)}
FACTORS = pattern("speech.factors", first=DIGITS, second=DIGITS, base=r"\w+")
MULTIPLY = pattern("speech.multiply", multiplier=r"\d", digit=r"\d")
ADD = pattern("speech.add", terms=r"[^.]+")
ADD_ONE = pattern("speech.add_one", term=r"[^.]+")
CARRY_TERM = pattern("speech.carry_term", carry=r"\d")
OPEN_CELL = pattern("speech.open_cell", name=r"[^:,]+, [^:.,]+ \d")
COMPUTATION = pattern("speech.computation", expression=r"[^.]+?", base=r"\w+", numeral=DIGITS, digit=r"\d",
                      carry=r"\d")
COPY_DIGIT = pattern("speech.copy_digit", digit=r"\d")
COPY_NUMBER = pattern("speech.copy_number", number=r"\d")
CARRY_LINE = pattern("panel.carry", carry=r"\d")
# A right digit's confirmation, told by the window's description as the focus
# rests on it, or by the notification where the program was held up meanwhile.
ACCEPTED = re.compile("^(?:notification )?" + re.escape(text("speech.accepted")))
NOTIFICATION = re.compile(r"^notification ")
CELL_NAME = pattern("cell.name", row="|".join(re.escape(text(key)) for key in TEXTS if key.startswith("cell.row.")),
                    order=r"\d")


def cell_name(row, order):
    return text("cell.name", row=text(row), order=order)


def instruction(lines):
    return " ".join(line for line in lines if line)


class StandInOrca:
    """A process named orca of this user, as the user's own screen reader
    would be: a copy of sleep under that name."""

    def __init__(self):
        self._temp = tempfile.TemporaryDirectory(prefix="nasobenie-standin-")
        program = os.path.join(self._temp.name, "orca")
        shutil.copy(shutil.which("sleep"), program)
        self.process = subprocess.Popen([program, "3600"], stdin=subprocess.DEVNULL)

    def seen_by_pgrep(self):
        """Whether Orca's own test for another instance finds it."""
        found = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"], capture_output=True, text=True)
        return str(self.process.pid) in found.stdout.split()

    def running(self):
        return self.process.poll() is None

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)
        self._temp.cleanup()


class Learner(unittest.TestCase):
    """A learner who cannot see the screen, working by keys from what Orca
    says. One desktop and one Orca for all the tests of a class (the AT-SPI
    client library of this process keeps to the buses it first found); each
    test starts the program anew."""
    @classmethod
    def setUpClass(cls):
        cls.stand_in = StandInOrca()
        try:
            eventually(lambda: cls.assert_seen(cls.stand_in), 10)
            cls.desktop = Desktop().open()
            try:
                cls.reader = ScreenReader(cls.desktop)
            except BaseException:
                cls.desktop.close()
                raise
        except BaseException:
            cls.stand_in.close()
            raise

    @staticmethod
    def assert_seen(stand_in):
        if not stand_in.seen_by_pgrep():
            raise AssertionError("the stand-in Orca is not seen as a running orca")

    @classmethod
    def tearDownClass(cls):
        try:
            cls.reader.close()
            cls.desktop.close()
            if not cls.stand_in.running():
                raise AssertionError("the other Orca of this user was stopped")
        finally:
            cls.stand_in.close()

    def setUp(self):
        self.steps = []
        self.words = {}
        # For a kind of key (see listen), the hold-ups of the program after
        # each of the next keys of that kind, as hold_up takes them.
        self.hold_ups = {}
        # For a kind of key, how many times each message was said after the
        # keys that were held up.
        self.said_held_up = {}
        self.practised = False
        self.keys = 0
        self.start = self.reader.mark()
        self.addCleanup(self.print_transcript)
        self.program = self.desktop.start(PROGRAM)
        self.addCleanup(self.program.stop)

    def print_transcript(self):
        print(f"\nWhat Orca said ({self.id().rsplit('.', 1)[-1]}):", file=sys.stderr)
        said = self.reader.heard(self.start)
        marks = {}
        for number, what in self.steps:
            marks.setdefault(number, []).append(what)
        for number, utterance in enumerate(said):
            for what in marks.get(number, []):
                print(f"-- {what}", file=sys.stderr)
            print(f"   {utterance}", file=sys.stderr)

    def press(self, what, key):
        """One key of the learner's, counted, after marking the transcript.
        The learner listens to the end first: the key comes once Orca has
        done with what the last one brought about."""
        self.reader.wait_quiet()
        mark = self.reader.mark()
        self.steps.append((mark - self.start, what))
        self.keys += 1
        self.desktop.key(key)
        return mark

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

    def hold_up(self, stops, said):
        """The program, just given a key, held up as on a loaded machine:
        stops is a list of (seconds running, seconds stopped), in turn. Orca's
        calls to it while it is stopped wait longer than the AT-SPI client
        library waits for an answer (800 ms). The program is held up only
        until Orca has said the message (said() tells): a stop after that
        cannot take it. Returns the stops made."""
        pid = self.program.process.pid
        made = []
        for running, stopped in stops:
            time.sleep(running)
            if said():
                break
            os.kill(pid, signal.SIGSTOP)
            try:
                time.sleep(stopped)
            finally:
                os.kill(pid, signal.SIGCONT)
            made.append((running, stopped))
        return made

    def hear(self, regex, since, what, timeout=30):
        """Waits for an utterance after since that regex finds, and returns it."""
        deadline = time.monotonic() + timeout
        while True:
            for utterance in self.reader.heard(since):
                if regex.search(utterance):
                    return utterance
            if time.monotonic() > deadline:
                raise AssertionError(f"{what}: Orca did not say {regex.pattern!r}; it said "
                                     f"{self.reader.heard(since)!r}")
            time.sleep(0.05)

    # The learner by ear.

    def factors(self, utterance):
        """Base and the two factors' digits, ones first, as Orca said them."""
        heard = FACTORS.search(utterance)
        self.assertIsNotNone(heard, utterance)
        digits = [[int(digit) for digit in reversed(heard.group(name).split())] for name in ("first", "second")]
        return BASE_OF_ADJECTIVE[heard.group("base")], digits

    def listen(self, what, key, kind, expect):
        """Presses key and returns all Orca said of it, once it has said what
        expect finds and falls quiet; its words are counted by kind for the
        figures at the end. Where the program is to be held up after a key of
        that kind, it is; the message expect finds must then be said once or
        twice, as the program says it again should the hold-up have taken
        it, and the quiet waited for is longer than the program's calm before
        it says a message again (a second)."""
        mark = self.press(what, key)
        stops = self.hold_ups.get(kind, [])
        held = None
        if stops:
            held = self.hold_up(stops.pop(0), lambda: any(expect.search(u) for u in self.reader.heard(mark)))
            self.steps.append((self.reader.mark() - self.start, f"held up {held}"))
        self.hear(expect, mark, what)
        self.reader.wait_quiet(quiet=3 if held is not None else 0.3)
        said = self.reader.heard(mark)
        if held is not None:
            times = sum(bool(expect.search(utterance)) for utterance in said)
            self.said_held_up.setdefault(kind, []).append((held, times))
            self.assertIn(times, (1, 2), f"{what}, held up {held}: {expect.pattern!r} said {times} times: {said!r}")
        when = "from the second exercise on" if self.practised else "in the first exercise"
        self.words.setdefault(f"{kind} {when}", []).append(sum(len(u.split()) for u in said))
        return " ".join(said)

    def work_step(self, base, told, carry, wrong):
        """One step by ear: told is what Orca said as the step opened (the
        window after a right digit or at a new exercise); carry the carry the
        learner keeps in mind within a partial row. Goes to the cell by the
        key, which tells its name and numbers, types a wrong digit first when
        asked to and then the digit that the hint gives, and returns (what
        Orca says after the right digit, the carry to keep)."""
        # Each thing once: the numbers are the cell's to say, not the window's.
        for numbers in (MULTIPLY, ADD, ADD_ONE):
            self.assertIsNone(numbers.search(told), f"numbers said before the key: {told}")
        if not self.practised:
            self.assertIsNotNone(OPEN_CELL.search(told), told)
            self.assertIn(text("speech.go_to_cell"), told)

        landed = self.listen(f"{KEY}: to the open cell", KEY, KEY, CELL_NAME)
        cell = CELL_NAME.search(landed)
        self.assertIsNotNone(cell, landed)
        name = cell.group(0)
        if not self.practised:
            self.assertEqual(OPEN_CELL.search(told).group("name"), name)
        if int(cell.group("order")) == 0:
            carry = 0  # a new row begins
        product = MULTIPLY.search(landed)
        column = ADD.search(landed) or ADD_ONE.search(landed)
        if product:
            value = int(product.group("multiplier")) * int(product.group("digit")) + carry
            digit, carry = value % base, value // base
        elif column:
            terms = column.group("terms") if "terms" in column.groupdict() else column.group("term")
            value = 0
            for term in terms.split(text("speech.plus")):
                carried = CARRY_TERM.fullmatch(term)
                value += int(carried.group("carry")) if carried else int(term)
            digit, carry = value % base, 0
        elif text("speech.add_none") in landed:
            digit, carry = 0, 0
        else:
            # "Do výsledku dopíš prenos z nižšieho rádu.": the carry kept in mind.
            self.assertIn(text("step.copy_carry.line1"), told)
            digit, carry = carry, 0

        if wrong:
            hint = self.listen(f"a wrong digit in {name}", str((digit + 1) % base), "a wrong digit", NOTIFICATION)
            given = COMPUTATION.search(hint) or COPY_DIGIT.search(hint) or COPY_NUMBER.search(hint)
            if given:
                retry = int(given.group("digit") if "digit" in given.groupdict() else given.group("number"))
            else:
                # No hint of its own: the carry line names the carry to copy.
                retry = int(CARRY_LINE.search(hint).group("carry"))
            self.assertEqual(retry, digit, f"the hint in {name} and the learner's own sum disagree: {hint}")
            carried = CARRY_LINE.search(hint)
            if carried and given:
                self.assertLess(carried.start(), given.start(), f"the carry comes after the sum with it: {hint}")
            self.wrong_digits += 1

        # Said as the focus comes to the window, or by the notification where
        # the program was held up meanwhile.
        told = self.listen(f"the digit {digit} in {name}", str(digit), "a right digit", ACCEPTED)
        self.assertIn(text("speech.accepted"), told)
        return told, carry

    def work_by_ear(self, index, moves):
        """Picks the base with arrow keys (moves) from the selected item,
        hears the factors, works the whole exercise and the first digit of
        the next by ear; returns the keys of the whole exercise."""
        self.steps.append((0, "start-up"))
        self.reader.wait_heard([text("speech.new_exercise")], self.start)
        said = None
        for move in moves:
            mark = self.reader.mark()
            self.steps.append((mark - self.start, f"{move}: another base"))
            self.desktop.key(move)
            said = self.hear(FACTORS, mark, f"{move} in the base group")
        self.assertEqual(self.program.selected(), index)
        base, (first, second) = self.factors(said)
        self.assertEqual(base, index + 2)

        told = said
        for exercise in ("first", "follow-on"):
            self.keys = 0
            self.wrong_digits = 0
            steps, carry = 0, 0
            while True:
                steps += 1
                # One wrong digit in a partial row, where a carry comes in, and
                # one in the sum, where three digits and a carry are added.
                told, carry = self.work_step(base, told, carry, wrong=steps in (2, 15))
                if text("speech.new_exercise") in told:
                    break
                self.assertLess(steps, 19, "the exercise did not end after nineteen digits")
            self.assertEqual(steps, 19)
            print(f"\nBase {base}, {exercise} exercise by ear in {self.keys} keys, {self.wrong_digits} of them "
                  f"wrong digits; a sighted learner needs {SIGHTED_KEYS}.", file=sys.stderr)
            self.assertEqual(self.wrong_digits, 2)
            self.assertLessEqual(self.keys - self.wrong_digits, SIGHTED_KEYS)
            # The follow-on exercise: its factors heard without a key.
            base_next, _ = self.factors(told)
            self.assertEqual(base_next, base)
            self.practised = True
        for what, words in self.words.items():
            print(f"Words Orca said after {what}: {len(words)} times, {sum(words) / len(words):.1f} on average, "
                  f"{min(words)} to {max(words)}.", file=sys.stderr)


class LessonHeard(Learner):
    def test_a_whole_exercise_by_ear_in_base_2(self):
        self.work_by_ear(0, ["Up", "Up", "Up"])

    def test_a_whole_exercise_by_ear_in_base_10(self):
        self.work_by_ear(8, ["Down"] * 5)

    def test_where_am_i_the_repeat_key_the_panel_and_a_base_change(self):
        cell10, cell9 = cell_name("cell.row.partial0", 0), cell_name("cell.row.partial0", 1)
        start = instruction(START_INSTRUCTION)
        fresh = text("speech.new_exercise")
        open9 = text("speech.open_cell", name=cell9)

        self.steps.append((0, "start-up: the window opens, the focus on the selected base"))
        said = self.reader.wait_heard([text("window.caption"), fresh, start, text("speech.open_cell", name=cell10),
                                       text("speech.go_to_cell"), BASE_NAMES[3],
                                       text("group.item_description", base=5)], self.start)
        self.assertEqual(self.said_group(said), 1, f"the base group's name not said once: {said}")
        base, (first, second) = self.factors(next(u for u in said if FACTORS.search(u)))
        product = first[0] * second[0]
        digit = product % base
        numbers = text("speech.multiply", multiplier=second[0], digit=first[0])

        self.step(f"{KEY} to the open cell: its numbers", [KEY], [cell10, numbers], ["Edit10"])
        wrong = (digit + 1) % base
        hint = text("speech.computation", expression=f"{second[0]}{text('speech.times')}{first[0]}",
                    base=text("speech.base.5"),
                    numeral=" ".join(str(d) for d in ([product // base] if product >= base else []) + [digit]),
                    digit=digit, carry=product // base)
        self.step("a wrong digit: the hint at once, and once the key that says it again", [str(wrong)],
                  ["notification", hint, text("speech.repeat_hint")])
        self.step("Where Am I in the cell", ["KP_Enter"], [cell10, numbers])
        said = self.step("F3: the hint again", ["F3"], ["notification " + hint], ["Edit10"])
        self.assertFalse([u for u in said if text("speech.repeat_hint") in u], "the key was told twice")
        self.step("the right digit", [str(digit)], [text("speech.accepted"), open9, text("speech.go_to_cell")],
                  focus=[])
        said = self.step("Where Am I after a right digit: the open cell", ["KP_Enter"], [open9])
        self.assertFalse([u for u in said if cell10 in u], "Where Am I named a cell no longer open")
        said = self.step("Tab to the base group", ["Tab"], [text("group.title"), BASE_NAMES[3]], focus=["item 3"])
        self.assertEqual(self.said_group(said), 1, f"the base group's name not said once: {said}")
        # Where Am I still names the group, from the item's parent.
        self.step("Where Am I in the base group: the group, the item and its state", ["KP_Enter"],
                  [text("group.title"), BASE_NAMES[3], "selected"])
        said = self.step("a base change with Down: the new exercise announced", ["Down"],
                         [BASE_NAMES[4], text("group.item_description", base=6), "notification " + fresh,
                          text("speech.base.6"), start, text("speech.open_cell", name=cell10)], focus=["item 4"])
        self.assertEqual(self.said_group(said), 0, f"the base group's name said again within it: {said}")
        self.assertEqual(self.program.selected(), 4)

    @staticmethod
    def said_group(said):
        """How many utterances name the base group."""
        return sum(text("group.title") in utterance for utterance in said)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
