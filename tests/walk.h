// SPDX-License-Identifier: MIT
#pragma once

// The rules of the lesson as a reference model of the board, for the random
// walk and the fuzzer. Given the board before an event and what reached the
// cells, the oracle predicts the whole board after it (cell texts and states,
// every panel line, font colours, focus, base and reseeds) from its own small
// model of the nineteen steps, and checks the rules that must hold after any
// sequence of events. Expected digits, carries and hints are worked out here
// from the factors' values; neither the exercise record's arithmetic nor the
// tutor's step tables and checks are consulted.
//
// Needs Qt Widgets and the window library, not Qt Test.

#include "exercise/random.h"
#include "layoutfacts.h"
#include "texts.h"
#include "tutor/view.h"
#include "window/form1.h"
#include "window/memo.h"
#include "window/radiogroup.h"

#include <QColor>
#include <QLineEdit>
#include <QObject>
#include <QPalette>
#include <QRadioButton>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace walk {

// ---------------------------------------------------------------------------
// Random source

// A std::mt19937 seeded from a number, so that a walk can be replayed. Reseed
// derives a fresh seed from that number and the count of reseeds, as a base
// change must draw from a new seed. Every draw is logged for the oracle, which
// predicts the factors of a new exercise from them.
class SeededRandom final : public RandomSource {
public:
    struct Draw {
        int Bound;
        int Value;
    };

    explicit SeededRandom(std::uint32_t seed) { SetSeed(seed); }

    // Starts over: the same seed gives the same draws and the same reseeds.
    void SetSeed(std::uint32_t seed)
    {
        m_seed = seed;
        m_reseeds = 0;
        m_engine.seed(seed);
    }
    void Reseed() override
    {
        ++m_reseeds;
        std::seed_seq seq{m_seed, static_cast<std::uint32_t>(m_reseeds)};
        m_engine.seed(seq);
    }
    int RandomBelow(int n) override
    {
        const int value = std::uniform_int_distribution<int>(0, n - 1)(m_engine);
        m_draws.push_back({n, value});
        return value;
    }

    int Reseeds() const { return m_reseeds; }
    std::vector<Draw> TakeDraws() { return std::exchange(m_draws, {}); }

private:
    std::mt19937 m_engine;
    std::uint32_t m_seed = 0;
    int m_reseeds = 0;
    std::vector<Draw> m_draws;
};

// ---------------------------------------------------------------------------
// The board as the learner sees it

// Who has the keyboard focus inside the window.
enum Focus : int {
    kNoControl = 0, // nobody, or the window itself
    // 1 to 25: the cell of that number
    kRadioItem = 100, // + item index
    kMemo = 200,
    kOtherControl = 300,
};

struct BoardState {
    std::array<QString, kCellCount + 1> text; // [1..25]
    std::array<bool, kCellCount + 1> enabled{};
    std::array<QRgb, kCellCount + 1> ink{}; // font colour of each cell
    QStringList lines;                      // every line of Memo1
    int selected = -1;                      // RadioGroup1's selected index
    int checked = -1;                       // the one item shown checked, -1 if not exactly one
    int base = 0;                           // TExercise::Base as the record holds it
    int reseeds = 0;
    int focus = kNoControl;

    bool operator==(const BoardState &) const = default;
};

inline int FocusOf(const TForm1 &form)
{
    const QWidget *widget = form.focusWidget();
    if (!widget || widget == &form)
        return kNoControl;
    for (int cell = 1; cell <= kCellCount; ++cell) {
        if (widget == form.Edit(cell))
            return cell;
    }
    for (int i = 0; i < form.RadioGroup1->ItemCount(); ++i) {
        if (widget == form.RadioGroup1->Item(i))
            return kRadioItem + i;
    }
    if (widget == form.Memo1)
        return kMemo;
    return kOtherControl;
}

// reseeds is what the form's random source reports; the board cannot show it.
inline BoardState ReadBoard(const TForm1 &form, int reseeds)
{
    BoardState board;
    for (int cell = 1; cell <= kCellCount; ++cell) {
        const QLineEdit *edit = form.Edit(cell);
        board.text[cell] = edit->text();
        board.enabled[cell] = edit->isEnabled();
        board.ink[cell] = edit->palette().color(QPalette::Active, QPalette::Text).rgba();
    }
    for (int line = 0; line < form.Memo1->LineCount(); ++line)
        board.lines << form.Memo1->Line(line);
    board.selected = form.RadioGroup1->ItemIndex();
    for (int i = 0; i < form.RadioGroup1->ItemCount(); ++i) {
        if (form.RadioGroup1->Item(i)->isChecked())
            board.checked = board.checked == -1 ? i : -2;
    }
    if (board.checked < 0)
        board.checked = -1;
    board.base = form.Exercise.Base;
    board.reseeds = reseeds;
    board.focus = FocusOf(form);
    return board;
}

inline std::string Quote(const QString &text)
{
    return '"' + text.toStdString() + '"';
}

inline std::string FocusName(int focus)
{
    if (focus == kNoControl)
        return "no control";
    if (focus <= kCellCount)
        return "Edit" + std::to_string(focus);
    if (focus >= kRadioItem && focus < kMemo)
        return "radio item " + std::to_string(focus - kRadioItem);
    return focus == kMemo ? "Memo1" : "another control";
}

// Every way in which the board differs from the expected one, readably.
inline std::vector<std::string> Differences(const BoardState &expected, const BoardState &actual)
{
    std::vector<std::string> out;
    for (int cell = 1; cell <= kCellCount; ++cell) {
        const std::string name = "Edit" + std::to_string(cell);
        if (expected.text[cell] != actual.text[cell])
            out.push_back(name + " holds " + Quote(actual.text[cell]) + ", expected " + Quote(expected.text[cell]));
        if (expected.enabled[cell] != actual.enabled[cell])
            out.push_back(name + (actual.enabled[cell] ? " is enabled" : " is disabled") + ", expected the opposite");
        if (expected.ink[cell] != actual.ink[cell])
            out.push_back(name + " has ink " + QColor::fromRgba(actual.ink[cell]).name().toStdString() + ", expected "
                          + QColor::fromRgba(expected.ink[cell]).name().toStdString());
    }
    if (expected.lines.size() != actual.lines.size())
        out.push_back("Memo1 has " + std::to_string(actual.lines.size()) + " lines, expected "
                      + std::to_string(expected.lines.size()));
    for (int line = 0; line < std::min(expected.lines.size(), actual.lines.size()); ++line) {
        if (expected.lines[line] != actual.lines[line])
            out.push_back("line " + std::to_string(line) + " reads " + Quote(actual.lines[line]) + ", expected "
                          + Quote(expected.lines[line]));
    }
    if (expected.selected != actual.selected)
        out.push_back("selected item " + std::to_string(actual.selected) + ", expected "
                      + std::to_string(expected.selected));
    if (expected.checked != actual.checked)
        out.push_back("checked item " + std::to_string(actual.checked) + ", expected "
                      + std::to_string(expected.checked));
    if (expected.base != actual.base)
        out.push_back("Base " + std::to_string(actual.base) + ", expected " + std::to_string(expected.base));
    if (expected.reseeds != actual.reseeds)
        out.push_back(std::to_string(actual.reseeds) + " reseeds, expected " + std::to_string(expected.reseeds));
    if (expected.focus != actual.focus)
        out.push_back("focus on " + FocusName(actual.focus) + ", expected on " + FocusName(expected.focus));
    return out;
}

// The problems one per line, for a failure report.
inline std::string Joined(const std::vector<std::string> &problems)
{
    std::string all;
    for (const std::string &problem : problems)
        all += problem + '\n';
    return all;
}

// ---------------------------------------------------------------------------
// The model of the lesson

constexpr int kSteps = 19;
constexpr int kResultRow = 3;
constexpr int kFirstPartialCell[3] = {10, 14, 18}; // order 0 of each partial row

// Step s (0 to 18) works partial row s / 4 from order 0 up to order 3, then the
// result row from column 0 to column 6.
struct Place {
    int Row; // 0 to 2, or kResultRow
    int Order;
};
constexpr Place PlaceOfStep(int step)
{
    return step < 12 ? Place{step / 4, step % 4} : Place{kResultRow, step - 12};
}
constexpr int CellOfStep(int step)
{
    const Place place = PlaceOfStep(step);
    return place.Row == kResultRow ? 25 - place.Order : kFirstPartialCell[place.Row] - place.Order;
}
// The step of an answer cell, -1 for a factor cell.
constexpr int StepOfCell(int cell)
{
    for (int step = 0; step < kSteps; ++step) {
        if (CellOfStep(step) == cell)
            return step;
    }
    return -1;
}
// The factor cells by order: first factor Edit3, Edit2, Edit1; second Edit6, Edit5, Edit4.
constexpr int Factor1Cell(int order) { return 3 - order; }
constexpr int Factor2Cell(int order) { return 6 - order; }

inline QString Number(int value)
{
    return QString::number(value);
}

inline QString RangeMessage(int base)
{
    return texts::Text("panel.range", {{"max", base - 1}});
}

inline QString CarryMessage(int carry)
{
    return texts::Text("panel.carry", {{"carry", carry}});
}

// What lines 0 to 2 say while a step is current. A follow-on exercise opens
// with its own wording for step 0.
inline std::array<QString, 3> Instruction(int step, bool followOnStart = false)
{
    const QString write = texts::Text("step.multiply.line2");
    if (followOnStart)
        return {texts::Text("step.follow_on.line0"), texts::Text("step.follow_on.line1"), write};
    const Place place = PlaceOfStep(step);
    if (place.Row == kResultRow)
        return {texts::Text("step.add.line0"), QString(), texts::Text("step.add.line2", {{"column", place.Order}})};
    if (place.Order == 3)
        return {QString(), texts::Text("step.copy_carry.line1"), texts::Text("step.copy_carry.line2")};
    return {texts::Text("step.multiply.line0", {{"multiplier", place.Row}}),
            texts::Text("step.multiply.line1", {{"order", place.Order}}), write};
}

// The same, worked out once: the walk asks for it after every event.
inline const std::array<QString, 3> &InstructionOf(int step, bool followOnStart = false)
{
    static const auto table = [] {
        std::array<std::array<QString, 3>, kSteps + 1> lines;
        for (int s = 0; s < kSteps; ++s)
            lines[s] = Instruction(s);
        lines[kSteps] = Instruction(0, true);
        return lines;
    }();
    return table[followOnStart ? kSteps : step];
}

struct InkChange {
    int Cell;
    bool Red;
};

// The font colours a correct digit in a step sets: the red pair follows the
// product being written and goes black while a carry is copied.
inline std::vector<InkChange> InkChanges(int step)
{
    const Place place = PlaceOfStep(step);
    if (place.Row == kResultRow)
        return {};
    switch (place.Order) {
    case 0:
        return {{Factor1Cell(0), false}, {Factor1Cell(1), true}};
    case 1:
        return {{Factor1Cell(1), false}, {Factor1Cell(2), true}};
    case 2:
        return {{Factor1Cell(2), false}, {Factor2Cell(place.Row), false}};
    default:
        if (place.Row == 2)
            return {};
        return {{Factor2Cell(place.Row + 1), true}, {Factor1Cell(0), true}};
    }
}

// The factor cells that may be red while a step is current: the two digits of
// its product, and none while a carry is copied or the result row is added.
inline std::vector<int> RedAllowed(int step)
{
    const Place place = PlaceOfStep(step);
    if (place.Row == kResultRow || place.Order == 3)
        return {};
    return {Factor2Cell(place.Row), Factor1Cell(place.Order)};
}

// One exercise as the board shows it, with every digit, carry and hint,
// worked out from the values of the two factors as one would check a written
// multiplication by hand: a partial row is the first factor times one digit of
// the second written in the base, the result is the product of the two values
// written in the base, and a carry is what the orders up to a column add up to
// beyond that column. Nothing is taken from the exercise record the program
// computes with, so a fault of its arithmetic shows as a difference.
struct Lesson {
    int Base = 0;
    std::array<int, 3> F1{}; // digits by order, [0] ones
    std::array<int, 3> F2{};

    Lesson(int base, const std::array<int, 3> &factor1, const std::array<int, 3> &factor2)
        : Base(base)
        , F1(factor1)
        , F2(factor2)
    {
    }

    // The exercise of the factor cells (a blank is a leading zero) in the base
    // of the selected item.
    static Lesson FromBoard(const BoardState &board)
    {
        std::array<int, 3> f1{}, f2{};
        for (int order = 0; order < 3; ++order) {
            f1[order] = board.text[Factor1Cell(order)].toInt();
            f2[order] = board.text[Factor2Cell(order)].toInt();
        }
        return Lesson(board.selected + 2, f1, f2);
    }

    int Factor1(int order) const { return F1[order]; }
    int Factor2(int order) const { return F2[order]; }

    // Base to the power n.
    std::int64_t Power(int n) const
    {
        std::int64_t power = 1;
        for (int i = 0; i < n; ++i)
            power *= Base;
        return power;
    }
    // The value of the lowest `orders` digits of a factor.
    std::int64_t Low(const std::array<int, 3> &digits, int orders) const
    {
        std::int64_t value = 0;
        for (int order = orders - 1; order >= 0; --order)
            value = value * Base + digits[order];
        return value;
    }
    std::int64_t Value1() const { return Low(F1, 3); }
    std::int64_t Value2() const { return Low(F2, 3); }
    // Digit of the given order of a value written in the base.
    int DigitOf(std::int64_t value, int order) const { return int(value / Power(order) % Base); }

    // Partial row k: the first factor times digit k of the second factor.
    std::int64_t PartialValue(int k) const { return Value1() * F2[k]; }
    int PartialDigit(int k, int order) const { return DigitOf(PartialValue(k), order); }
    // The carry that leaves order j of partial row k: the lower orders of the
    // first factor times the digit, beyond the orders written so far.
    int PartialCarry(int k, int j) const { return int(Low(F1, j + 1) * F2[k] / Power(j + 1)); }

    int ProductDigit(int column) const { return DigitOf(Value1() * Value2(), column); }
    // What the columns 0 to c of the three shifted rows add up to.
    std::int64_t ColumnsUpTo(int c) const
    {
        std::int64_t sum = 0;
        for (int k = 0; k < 3; ++k)
            sum += (PartialValue(k) * Power(k)) % Power(c + 1);
        return sum;
    }
    // The carry that leaves result column c.
    int SumCarry(int c) const { return int(ColumnsUpTo(c) / Power(c + 1)); }

    // A number of at most two digits in the base, shown in decimal digits as
    // a hint writes it.
    QString InBase(int value) const { return Number(value / Base * 10 + value % Base); }

    int Expected(int step) const
    {
        const Place place = PlaceOfStep(step);
        return place.Row == kResultRow ? ProductDigit(place.Order) : PartialDigit(place.Row, place.Order);
    }

    // The carry coming into the step's column, for the steps that show one.
    std::optional<int> CarryIn(int step) const
    {
        const Place place = PlaceOfStep(step);
        if (place.Row == kResultRow)
            return place.Order >= 2 ? std::optional<int>(SumCarry(place.Order - 1)) : std::nullopt;
        return place.Order >= 1 ? std::optional<int>(PartialCarry(place.Row, place.Order - 1)) : std::nullopt;
    }

    // What a wrong digit leaves in the feedback line.
    QString Feedback(int step) const
    {
        const Place place = PlaceOfStep(step);
        const int carryIn = CarryIn(step).value_or(0);
        const QString plusCarry = carryIn > 0 ? QStringLiteral("+") + Number(carryIn) : QString();
        const auto arithmetic = [this](const QString &expression, int value) {
            return texts::Text("hint.arithmetic", {{"base", Base}, {"expression", expression}, {"result", InBase(value)}});
        };
        if (place.Row != kResultRow) {
            if (place.Order == 3)
                return RangeMessage(Base);
            const int product = Factor2(place.Row) * Factor1(place.Order) + carryIn;
            return arithmetic(Number(Factor2(place.Row)) + QStringLiteral(".") + Number(Factor1(place.Order)) + plusCarry,
                              product);
        }
        const int column = place.Order;
        if (column == 0)
            return texts::Text("hint.copy_digit", {{"digit", PartialDigit(0, 0)}});
        if (column == 6)
            return texts::Text("hint.copy_carry");
        if (column == 5 && carryIn == 0)
            return texts::Text("hint.copy_number", {{"number", PartialDigit(2, 3)}});
        // The terms of a column are the partial digits standing in it, top row first.
        QStringList terms;
        int sum = carryIn;
        for (int row = 0; row < 3; ++row) {
            const int order = column - row;
            if (order >= 0 && order <= 3) {
                terms << Number(PartialDigit(row, order));
                sum += PartialDigit(row, order);
            }
        }
        return arithmetic(terms.join(QStringLiteral("+")) + plusCarry, sum);
    }
};

// The step whose cell is the one enabled answer cell, -1 if not exactly one.
inline int CurrentStep(const BoardState &board)
{
    int current = -1;
    for (int step = 0; step < kSteps; ++step) {
        if (board.enabled[CellOfStep(step)]) {
            if (current != -1)
                return -1;
            current = step;
        }
    }
    return current;
}

// A one-digit text is one of the ten texts "0" to "9", the decimal numbers
// below ten as Qt writes them.
inline bool IsOneDigit(const QString &text)
{
    for (int digit = 0; digit < 10; ++digit) {
        if (text == QString::number(digit))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// The oracle

// What the driver did; the texts that reached the cells are tapped by the oracle.
struct Action {
    enum Kind {
        Input,     // keys or a paste aimed at a cell
        PickBase,  // a mouse click on radio item Index
        ClickCell, // a mouse click on cell Index
    };
    Kind What = Input;
    int Index = 0;
};

struct Tally {
    long long Events = 0;
    long long Rejected = 0;
    long long Wrong = 0;
    long long Correct = 0;
    long long Completed = 0; // exercises finished, each followed by a follow-on
    long long BaseChanges = 0;
};

class Oracle {
public:
    Oracle(TForm1 &form, SeededRandom &random)
        : m_form(form)
        , m_random(random)
        // Answer cells never change colour, so Edit7 shows the layout's ink.
        , m_layoutInk(form.Edit(kFirstAnswerCell)->palette().color(QPalette::Active, QPalette::Text).rgba())
    {
        for (int cell = 1; cell <= kCellCount; ++cell) {
            QObject::connect(form.Edit(cell), &QLineEdit::textEdited, &m_context,
                             [this, cell](const QString &text) { m_arrived.push_back({cell, text}); });
        }
    }

    // Checks the board that FormCreate left: the start-up exercise from the
    // draws made so far.
    std::vector<std::string> CheckStartUp()
    {
        std::vector<std::string> problems;
        BoardState expected = ReadBoard(m_form, m_random.Reseeds());
        m_draws = m_random.TakeDraws();
        m_nextDraw = 0;
        if (expected.reseeds != 1)
            problems.push_back("the start-up reseeded " + std::to_string(expected.reseeds) + " times, expected once");
        expected.reseeds = 1;
        expected.selected = 3;
        expected.checked = 3;
        expected.focus = kNoControl;
        StartExercise(expected, Start::StartUp, problems);
        Finish(expected, problems);
        return problems;
    }

    // Call right before the driver acts: takes the board the prediction starts from.
    void Before()
    {
        m_before = ReadBoard(m_form, m_random.Reseeds());
        m_arrived.clear();
        m_random.TakeDraws();
    }

    // Call right after the driver acted; returns every broken rule.
    std::vector<std::string> After(const Action &action)
    {
        std::vector<std::string> problems;
        m_draws = m_random.TakeDraws();
        m_nextDraw = 0;
        ++m_tally.Events;
        BoardState expected = m_before;

        switch (action.What) {
        case Action::Input:
            for (const auto &[cell, text] : m_arrived)
                Enter(expected, cell, text, problems);
            break;
        case Action::PickBase:
            Pick(expected, action.Index, problems);
            break;
        case Action::ClickCell:
            if (expected.enabled[action.Index])
                expected.focus = action.Index;
            break;
        }
        if (action.What != Action::Input && !m_arrived.empty())
            problems.push_back("a click changed the text of Edit" + std::to_string(m_arrived.front().first));
        Finish(expected, problems);
        return problems;
    }

    // The one enabled answer cell as of Before(), 0 if there was not exactly one.
    int CurrentCell() const
    {
        const int step = CurrentStep(m_before);
        return step < 0 ? 0 : CellOfStep(step);
    }

    // The digit that cell expects, -1 if there is none.
    int ExpectedDigit() const
    {
        const int step = CurrentStep(m_before);
        return step < 0 ? -1 : Lesson::FromBoard(m_before).Expected(step);
    }

    const Tally &Counts() const { return m_tally; }

    // The rules that hold after any sequence of events, read off the board alone.
    static std::vector<std::string> Rules(const BoardState &board)
    {
        std::vector<std::string> problems;
        const int step = CurrentStep(board);
        if (step < 0) {
            problems.push_back("not exactly one answer cell is enabled");
            return problems;
        }
        const int current = CellOfStep(step);
        const Lesson lesson = Lesson::FromBoard(board);
        if (!board.text[current].isEmpty())
            problems.push_back("the current cell Edit" + std::to_string(current) + " holds "
                               + Quote(board.text[current]));
        for (int done = 0; done < step; ++done) {
            const int cell = CellOfStep(done);
            if (board.text[cell] != Number(lesson.Expected(done)))
                problems.push_back("done cell Edit" + std::to_string(cell) + " holds " + Quote(board.text[cell])
                                   + ", not its digit " + std::to_string(lesson.Expected(done)));
        }
        for (int waiting = step + 1; waiting < kSteps; ++waiting) {
            const int cell = CellOfStep(waiting);
            if (!board.text[cell].isEmpty() || board.enabled[cell])
                problems.push_back("waiting cell Edit" + std::to_string(cell) + " is not empty and disabled");
        }
        if (board.lines.size() != layout::Read().PanelLines)
            problems.push_back("Memo1 has " + std::to_string(board.lines.size()) + " lines");
        for (int line = 5; line < board.lines.size(); ++line) {
            if (!board.lines[line].isEmpty())
                problems.push_back("line " + std::to_string(line) + " reads " + Quote(board.lines[line]));
        }
        if (board.lines.size() < 5)
            return problems;
        const auto &instruction = InstructionOf(step);
        const bool asTable = board.lines[0] == instruction[0] && board.lines[1] == instruction[1]
            && board.lines[2] == instruction[2];
        const auto &followOn = InstructionOf(0, true);
        const bool asFollowOn = step == 0 && board.lines[0] == followOn[0] && board.lines[1] == followOn[1]
            && board.lines[2] == followOn[2];
        if (!asTable && !asFollowOn)
            problems.push_back("lines 0 to 2 are not the instruction of Edit" + std::to_string(current));
        const auto carry = lesson.CarryIn(step);
        if (!board.lines[3].isEmpty() && (!carry || board.lines[3] != CarryMessage(*carry)))
            problems.push_back("line 3 reads " + Quote(board.lines[3]));
        if (!board.lines[4].isEmpty() && board.lines[4] != RangeMessage(lesson.Base)
            && board.lines[4] != lesson.Feedback(step))
            problems.push_back("line 4 reads " + Quote(board.lines[4]));
        const std::vector<int> allowed = RedAllowed(step);
        std::vector<int> red;
        for (int cell = 1; cell <= 6; ++cell) {
            if (QColor::fromRgba(board.ink[cell]) == layout::Read().Red)
                red.push_back(cell);
        }
        for (int cell : red) {
            if (std::find(allowed.begin(), allowed.end(), cell) == allowed.end())
                problems.push_back("Edit" + std::to_string(cell) + " is red");
        }
        // From Edit14 on, an exercise begun as a follow-on has caught up.
        if (step >= 4 && red.size() != allowed.size())
            problems.push_back("only " + std::to_string(red.size()) + " factor digits are red");
        if (board.base != board.selected + 2)
            problems.push_back("Base is " + std::to_string(board.base) + " in the base of item "
                               + std::to_string(board.selected));
        if (board.checked != board.selected)
            problems.push_back("the checked item is not the selected one");
        return problems;
    }

private:
    enum class Start { StartUp, BaseChange, FollowOn };

    QRgb Red() const { return layout::Read().Red.rgba(); }
    QRgb Black() const { return layout::Read().Black.rgba(); }

    // One text that reached a cell through the learner's keys or a paste.
    void Enter(BoardState &board, int cell, const QString &text, std::vector<std::string> &problems)
    {
        const int step = CurrentStep(board);
        if (step < 0 || CellOfStep(step) != cell) {
            problems.push_back("a text reached Edit" + std::to_string(cell) + ", which is not the current cell");
            return;
        }
        board.text[cell] = text;
        if (!IsOneDigit(text)) {
            ++m_tally.Rejected;
            board.text[cell].clear();
            board.lines[4] = RangeMessage(board.base);
            return;
        }
        const Lesson lesson = Lesson::FromBoard(board);
        if (const auto carry = lesson.CarryIn(step))
            board.lines[3] = CarryMessage(*carry);
        board.base = lesson.Base;
        if (text.toInt() != lesson.Expected(step)) {
            ++m_tally.Wrong;
            board.text[cell].clear();
            board.lines[4] = lesson.Feedback(step);
            return;
        }
        ++m_tally.Correct;
        if (board.focus == cell)
            board.focus = kNoControl;
        if (step == kSteps - 1) {
            ++m_tally.Completed;
            StartExercise(board, Start::FollowOn, problems);
            return;
        }
        for (const InkChange &change : InkChanges(step))
            board.ink[change.Cell] = change.Red ? Red() : Black();
        board.enabled[cell] = false;
        board.enabled[CellOfStep(step + 1)] = true;
        const auto &instruction = InstructionOf(step + 1);
        for (int line = 0; line < 3; ++line)
            board.lines[line] = instruction[line];
        board.lines[3].clear();
        board.lines[4].clear();
    }

    void Pick(BoardState &board, int index, std::vector<std::string> &problems)
    {
        // The press gives the item the focus, whichever it is.
        board.focus = kRadioItem + index;
        if (index == board.selected)
            return;
        ++m_tally.BaseChanges;
        board.selected = index;
        board.checked = index;
        board.reseeds += 1;
        for (int cell : {1, 2, 4, 5})
            board.ink[cell] = Black();
        board.ink[3] = board.ink[6] = Red();
        StartExercise(board, Start::BaseChange, problems);
    }

    // What every start of an exercise does beyond the colours and the reseed.
    void StartExercise(BoardState &board, Start start, std::vector<std::string> &problems)
    {
        const int base = board.selected + 2;
        board.base = base;
        if (start == Start::StartUp) {
            for (int cell = 1; cell <= kCellCount; ++cell)
                board.ink[cell] = m_layoutInk;
            board.ink[3] = board.ink[6] = Red();
        }
        std::array<int, 3> f1{}, f2{};
        for (auto *digits : {&f1, &f2}) {
            for (int order = 0; order < 3; ++order) {
                if (m_nextDraw >= m_draws.size()) {
                    problems.push_back("a new exercise made fewer than six draws");
                    return;
                }
                const SeededRandom::Draw draw = m_draws[m_nextDraw++];
                if (draw.Bound != base)
                    problems.push_back("a factor digit was drawn below " + std::to_string(draw.Bound) + " in base "
                                       + std::to_string(base));
                (*digits)[order] = draw.Value;
            }
        }
        if (start != Start::FollowOn && f1[2] < f2[2])
            std::swap(f1[2], f2[2]);
        // The factor cells, leading zeros blank; the ones always show their digit.
        for (int order = 0; order < 3; ++order) {
            board.text[Factor1Cell(order)] = Number(f1[order]);
            board.text[Factor2Cell(order)] = Number(f2[order]);
        }
        if (f1[2] == 0)
            board.text[Factor1Cell(2)].clear();
        if (f1[2] == 0 && f1[1] == 0)
            board.text[Factor1Cell(1)].clear();
        if (f2[2] == 0)
            board.text[Factor2Cell(2)].clear();
        if (f2[2] == 0 && f2[1] == 0)
            board.text[Factor2Cell(1)].clear();
        for (int cell = kFirstAnswerCell; cell <= kLastAnswerCell; ++cell) {
            board.text[cell].clear();
            // Disabling the focused cell leaves no control focused.
            if (board.enabled[cell] && cell != CellOfStep(0) && board.focus == cell)
                board.focus = kNoControl;
            board.enabled[cell] = cell == CellOfStep(0);
        }
        const auto &instruction = InstructionOf(0, start == Start::FollowOn);
        for (int line = 0; line < 3; ++line)
            board.lines[line] = instruction[line];
        board.lines[3].clear();
        board.lines[4].clear();
    }

    // Compares the board with the prediction and checks the standing rules.
    void Finish(const BoardState &expected, std::vector<std::string> &problems)
    {
        if (m_nextDraw != m_draws.size())
            problems.push_back(std::to_string(m_draws.size() - m_nextDraw) + " draws more than the new exercises need");
        const BoardState actual = ReadBoard(m_form, m_random.Reseeds());
        for (std::string &difference : Differences(expected, actual))
            problems.push_back(std::move(difference));
        for (std::string &rule : Rules(actual))
            problems.push_back(std::move(rule));
    }

    TForm1 &m_form;
    SeededRandom &m_random;
    QRgb m_layoutInk;
    QObject m_context; // owns the taps on the cells
    BoardState m_before;
    std::vector<std::pair<int, QString>> m_arrived;
    std::vector<SeededRandom::Draw> m_draws;
    std::size_t m_nextDraw = 0;
    Tally m_tally;
};

} // namespace walk
