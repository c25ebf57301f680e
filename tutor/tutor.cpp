// SPDX-License-Identifier: MIT
#include "tutor.h"

namespace {

constexpr int kStartCell = 10;

// The factor cells by factor and order: Edit3, Edit2, Edit1 and Edit6, Edit5, Edit4.
constexpr int kFactor1Cell[3] = {3, 2, 1};
constexpr int kFactor2Cell[3] = {6, 5, 4};

QString Number(int value)
{
    return QString::number(value);
}

TLessonEvent Checked(TEntryResult result, const TStepWork &work, TLessonEvent event);

} // namespace

bool TStepWork::InPartialRow() const
{
    return StepOfCell(Cell).Row != kResultRow;
}

QList<int> TStepWork::ResultParts() const
{
    if (CarryOut == 0)
        return {Digit};
    return {CarryOut, Digit};
}

std::optional<int> IncomingCarry(const TExercise &exercise, const TStep &step)
{
    if (step.Row == kResultRow) {
        if (step.Order < 2)
            return std::nullopt;
        return exercise.SumCarry[step.Order - 1];
    }
    if (step.Order == 0)
        return std::nullopt;
    return exercise.Partial[step.Row].Carry[step.Order - 1];
}

TStepWork WorkOf(TExercise exercise, int cell)
{
    const TStep &step = StepOfCell(cell);
    TStepWork work;
    work.Cell = cell;
    work.Base = exercise.Base;
    work.Hint = step.Hint;
    if (step.Row == kResultRow) {
        exercise.ComputeSum();
        const TSumColumn &column = SumColumn(step.Order);
        for (int i = 0; i < column.Count; ++i)
            work.Terms[i] = exercise.Partial[column.Terms[i].Row].Digit[column.Terms[i].Order];
        work.TermCount = column.Count;
        work.Digit = exercise.SumDigit[step.Order];
        // The last column only copies the carry: nothing leaves it.
        work.CarryOut = step.Order < 6 ? exercise.SumCarry[step.Order] : 0;
    } else {
        exercise.ComputePartialRow(step.Row);
        const TPartialRow &row = exercise.Partial[step.Row];
        if (step.Order < 3) {
            work.Terms = {exercise.Factor2[step.Row], exercise.Factor1[step.Order], 0};
            work.TermCount = 2;
            work.CarryOut = row.Carry[step.Order];
        }
        work.Digit = row.Digit[step.Order];
    }
    work.CarryIn = IncomingCarry(exercise, step);
    if (work.Hint == THint::CopyNumber && work.CarryIn.value_or(0) != 0)
        work.Hint = THint::Sum;
    return work;
}

const std::array<const char *, 3> &InstructionOf(int cell, TStart start)
{
    if (cell == kStartCell)
        return start == TStart::FollowOn ? kFollowOnInstruction : kStartInstruction;
    for (const TStep &step : kSteps) {
        if (step.Next == cell)
            return step.Lines;
    }
    return kSteps.back().Lines;
}

bool NamesFirstFactorFirst(int cell, TStart start)
{
    return &InstructionOf(cell, start) == &kFollowOnInstruction;
}

QString RangeMessage(int base)
{
    return QStringLiteral("Výsledkom je číslica od 0 do ") + Number(base - 1) + u'.';
}

QString CarryMessage(int carry)
{
    return QStringLiteral("Z nižšieho rádu sa prenáša ") + Number(carry) + u'.';
}

QString PanelHint(const TStepWork &work)
{
    QString expression;
    switch (work.Hint) {
    case THint::None:
        return QString();
    case THint::CopyDigit:
        return QStringLiteral("Stačí odpísať číslicu ") + Number(work.Terms[0]);
    case THint::CopyNumber:
        return QStringLiteral("Stačí odpísať číslo ") + Number(work.Terms[0]);
    case THint::CopyCarry:
        return QStringLiteral("Stačí odpísať prenos z nižšieho rádu.");
    case THint::Product:
        expression = Number(work.Terms[0]) + u'.' + Number(work.Terms[1]);
        break;
    case THint::Sum:
        for (int i = 0; i < work.TermCount; ++i) {
            if (i > 0)
                expression += u'+';
            expression += Number(work.Terms[i]);
        }
        break;
    }
    if (const int carryIn = work.CarryIn.value_or(0); carryIn > 0)
        expression += u'+' + Number(carryIn);
    // Like every number of the panel, the carry and the digit are decimal
    // numbers, side by side: a carry of 2 with the digit 0 reads "20" in base 2.
    QString result;
    for (const int part : work.ResultParts())
        result += Number(part);
    return QStringLiteral("V ") + Number(work.Base) + QStringLiteral("-ovej sústave ") + expression + u'=' + result;
}

bool IsSingleDigit(const QString &text)
{
    return text.size() == 1 && text[0] >= u'0' && text[0] <= u'9';
}

Tutor::Tutor(TExercise &exercise, TutorView &view, RandomSource &random)
    : m_exercise(exercise)
    , m_view(view)
    , m_random(random)
{
}

TLessonEvent Tutor::NewExercise(TStart variant)
{
    const bool fresh = variant != TStart::FollowOn;

    if (fresh) {
        m_view.SetFontColor(3, TColor::clRed);
        m_view.SetFontColor(6, TColor::clRed);
        // At start-up the other four keep the layout's colour.
        if (variant == TStart::BaseChange) {
            for (int cell : {1, 2, 4, 5})
                m_view.SetFontColor(cell, TColor::clBlack);
        }
        m_random.Reseed();
    }

    m_exercise.Base = m_view.SelectedIndex() + 2;
    m_exercise.DrawFactors(m_random);
    if (fresh)
        m_exercise.OrderHundreds();
    ShowFactors();

    // Start-up relies on the layout, where Edit10 is enabled and every cell empty.
    if (variant != TStart::StartUp)
        m_view.SetCellEnabled(kStartCell, true);
    for (int cell = kFirstAnswerCell; cell <= kLastAnswerCell; ++cell) {
        if (cell != kStartCell)
            m_view.SetCellEnabled(cell, false);
    }
    if (variant != TStart::StartUp) {
        // Emptying a cell that holds a digit runs its check, which only writes
        // the range message; the feedback line is emptied below.
        for (int cell = kFirstAnswerCell; cell <= kLastAnswerCell; ++cell)
            m_view.SetCellText(cell, QString());
    }

    const auto &lines = InstructionOf(kStartCell, variant);
    for (int line = 0; line < 3; ++line)
        m_view.SetPanelLine(line, QString::fromUtf8(lines[line]));
    if (variant != TStart::StartUp) {
        m_view.SetPanelLine(CarryLine, QString());
        m_view.SetPanelLine(FeedbackLine, QString());
    }

    TLessonEvent event;
    event.Began = variant;
    event.Open = WorkOf(m_exercise, kStartCell);
    return event;
}
void Tutor::ShowFactors()
{
    for (int order = 2; order >= 0; --order)
        m_view.SetCellText(kFactor1Cell[order], Number(m_exercise.Factor1[order]));
    for (int order = 2; order >= 0; --order)
        m_view.SetCellText(kFactor2Cell[order], Number(m_exercise.Factor2[order]));

    // Then the leading zeros are emptied.
    for (int order = 2; order >= WrittenDigits(m_exercise.Factor1); --order)
        m_view.SetCellText(kFactor1Cell[order], QString());
    for (int order = 2; order >= WrittenDigits(m_exercise.Factor2); --order)
        m_view.SetCellText(kFactor2Cell[order], QString());
}

TLessonEvent Tutor::Check(int cell)
{
    const TStep &step = StepOfCell(cell);

    // 1. Only the ten one-character digit texts get any further.
    const QString text = m_view.CellText(cell);
    if (!IsSingleDigit(text)) {
        m_view.SetCellText(cell, QString());
        m_view.SetPanelLine(FeedbackLine, RangeMessage(m_exercise.Base));
        return Checked(TEntryResult::NotADigit, WorkOf(m_exercise, cell), {});
    }

    // 2. The carry into this column, as the previous cell's check left it.
    if (const auto carry = IncomingCarry(m_exercise, step))
        m_view.SetPanelLine(CarryLine, CarryMessage(*carry));

    // 3. Everything is computed afresh from the factors and the selected base.
    m_exercise.Base = m_view.SelectedIndex() + 2;
    const int digit = text[0].unicode() - u'0';
    Compute(step);
    const TStepWork work = WorkOf(m_exercise, cell);

    // 4. The outcome is fixed here, before the emptying below runs this cell's
    // check again nested; that run sees an empty text and cannot change it.
    const bool correct = digit == work.Digit;

    if (!correct) {
        // 6. Wrong: erase, then explain. The range message is written here too,
        // so the panel does not depend on the nested run having written it.
        m_view.SetCellText(cell, QString());
        m_view.SetPanelLine(FeedbackLine, RangeMessage(m_exercise.Base));
        if (const QString hint = PanelHint(work); !hint.isEmpty())
            m_view.SetPanelLine(FeedbackLine, hint);
        return Checked(TEntryResult::Wrong, work, {});
    }

    // 5. Correct.
    if (step.Next == 0)
        return Checked(TEntryResult::Right, work, NewExercise(TStart::FollowOn));
    for (int i = 0; i < step.ColorCount; ++i)
        m_view.SetFontColor(step.Colors[i].Cell, step.Colors[i].Color);
    m_view.SetCellEnabled(cell, false);
    m_view.SetCellEnabled(step.Next, true);
    const auto &lines = InstructionOf(step.Next, TStart::StartUp);
    for (int line = 0; line < 3; ++line)
        m_view.SetPanelLine(line, QString::fromUtf8(lines[line]));
    m_view.SetPanelLine(CarryLine, QString());
    m_view.SetPanelLine(FeedbackLine, QString());
    TLessonEvent next;
    next.Open = WorkOf(m_exercise, step.Next);
    return Checked(TEntryResult::Right, work, next);
}

namespace {

// event with the entry's result and what its cell's step works on, as the
// check worked it out before the board moved on; after an entry that is not
// right the same cell stays open.
TLessonEvent Checked(TEntryResult result, const TStepWork &work, TLessonEvent event)
{
    event.Cell = work.Cell;
    event.Result = result;
    event.Work = work;
    if (result != TEntryResult::Right)
        event.Open = event.Work;
    return event;
}

} // namespace

void Tutor::Compute(const TStep &step)
{
    if (step.Row == kResultRow)
        m_exercise.ComputeSum();
    else
        m_exercise.ComputePartialRow(step.Row);
}
