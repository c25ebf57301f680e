# SPDX-License-Identifier: MIT
"""What the program must show for an exercise read off its factor cells.

Worked out here by hand, the way a teacher checks a long multiplication on
paper: the three partial rows, the column sums with their carries, and for
every answer cell the digit it takes, the carry line and hint after a wrong
digit, the instruction that a correct digit brings and the factor digits
that are then red.
"""

RANGE = "Výsledkom je číslica od 0 do {}."
CARRY = "Z nižšieho rádu sa prenáša {}."
MULTIPLY = "a napíš zodpovedajúcu cifru výsledku."
ADD = "Spočítaj postupne medzivýsledky."
START_INSTRUCTION = ("Vynásob cifru 0. rádu 2. činiteľa", "s cifrou 0. rádu 1. činiteľa", MULTIPLY)
FOLLOW_ON_INSTRUCTION = ("Vynásob cifru 0. rádu 1. činiteľa", "s cifrou 0. rádu 2. činiteľa", MULTIPLY)

# Answer cells in the order they open: the partial rows from order 0 up,
# then the result from column 0 leftwards.
PARTIAL_CELLS = [[10, 9, 8, 7], [14, 13, 12, 11], [18, 17, 16, 15]]  # [row][order]
RESULT_CELLS = [25, 24, 23, 22, 21, 20, 19]  # [column]
ORDER = [cell for row in PARTIAL_CELLS for cell in row] + RESULT_CELLS
# The factor cells that show digit j of each factor.
FIRST_FACTOR_CELLS = [3, 2, 1]
SECOND_FACTOR_CELLS = [6, 5, 4]


class Step:
    def __init__(self, cell, digit, carry_in, hint, instruction, red):
        self.cell = cell
        self.digit = digit  # the one correct entry
        self.carry_in = carry_in  # shown in the carry line before the check, or None
        self.hint = hint  # after a wrong digit, or None for the range message
        self.instruction = instruction  # lines 0 to 2 after the correct digit
        self.red = red  # factor cells red while this cell is the current one

    @property
    def carry_line(self):
        return "" if self.carry_in is None else CARRY.format(self.carry_in)


class AnswerKey:
    """The nineteen steps of the exercise with factors first and second
    (digits by order, ones first) in base."""

    def __init__(self, base, first, second, follow_on=False):
        self.base = base
        self.first = first
        self.second = second
        self.range_message = RANGE.format(base - 1)
        rows = [self._partial_row(multiplier) for multiplier in second]
        self.steps = [self._partial_step(rows, k, j, follow_on) for k in range(3) for j in range(4)]
        self.steps += [self._result_step(rows, column) for column in range(7)]

    def step(self, cell):
        return next(step for step in self.steps if step.cell == cell)

    def _partial_row(self, multiplier):
        """(digits, carries) of first times one digit of second."""
        digits, carries, carry = [], [], 0
        for digit in self.first:
            carry, value = divmod(digit * multiplier + carry, self.base)
            digits.append(value)
            carries.append(carry)
        return digits + [carry], carries

    def _hint(self, terms, sign, carry_in, carry_out, digit):
        expression = sign.join(str(term) for term in terms)
        if carry_in:
            expression += f"+{carry_in}"
        return f"V {self.base}-ovej sústave {expression}={carry_out * 10 + digit}"

    def _partial_step(self, rows, k, j, follow_on):
        digits, carries = rows[k]
        carry_in = carries[j - 1] if j > 0 else None
        if j < 3:
            hint = self._hint([self.second[k], self.first[j]], ".", carry_in, carries[j], digits[j])
            red = {SECOND_FACTOR_CELLS[k], FIRST_FACTOR_CELLS[j]}
            if follow_on and k == 0:
                # A follow-on exercise sets no colour at its start, so the
                # multiplier's ones digit is never red in its first row.
                red.discard(SECOND_FACTOR_CELLS[0])
                red.discard(FIRST_FACTOR_CELLS[0])
        else:
            hint, red = None, set()
        if j < 2:
            instruction = (f"Vynásob cifru {k}. rádu 2. činiteľa", f"s cifrou {j + 1}. rádu 1. činiteľa", MULTIPLY)
        elif j == 2:
            instruction = ("", "Do výsledku dopíš prenos", "z nižšieho rádu.")
        elif k < 2:
            instruction = (f"Vynásob cifru {k + 1}. rádu 2. činiteľa", "s cifrou 0. rádu 1. činiteľa", MULTIPLY)
        else:
            instruction = (ADD, "", "Napíš cifru výsledku rádu 0.")
        return Step(PARTIAL_CELLS[k][j], digits[j], carry_in, hint, instruction, red)

    def _result_step(self, rows, column):
        sums, carry = [], 0
        for c in range(7):
            terms = [rows[k][0][c - k] for k in range(3) if 0 <= c - k <= 3]
            carry_in = carry
            carry, digit = divmod(sum(terms) + carry_in, self.base)
            sums.append((terms, carry_in, carry, digit))
        terms, carry_in, carry_out, digit = sums[column]
        shown_carry = carry_in if column >= 2 else None
        if column == 0:
            hint = f"Stačí odpísať číslicu {terms[0]}"
        elif column == 5 and carry_in == 0:
            hint = f"Stačí odpísať číslo {terms[0]}"
        elif column == 6:
            hint = "Stačí odpísať prenos z nižšieho rádu."
        else:
            hint = self._hint(terms, "+", carry_in, carry_out, digit)
        if column < 6:
            instruction = (ADD, "", f"Napíš cifru výsledku rádu {column + 1}.")
        else:
            instruction = FOLLOW_ON_INSTRUCTION
        return Step(RESULT_CELLS[column], digit, shown_carry, hint, instruction, set())
