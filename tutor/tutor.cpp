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

} // namespace

QString RangeMessage(int base)
{
    return QStringLiteral("Výsledkom je číslica od 0 do ") + Number(base - 1) + u'.';
}

QString CarryMessage(int carry)
{
    return QStringLiteral("Z nižšieho rádu sa prenáša ") + Number(carry) + u'.';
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

void Tutor::NewExercise(TStart variant)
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

    const auto &lines = fresh ? kStartInstruction : kFollowOnInstruction;
    for (int line = 0; line < 3; ++line)
        m_view.SetPanelLine(line, QString::fromUtf8(lines[line]));
    if (variant != TStart::StartUp) {
        m_view.SetPanelLine(CarryLine, QString());
        m_view.SetPanelLine(FeedbackLine, QString());
    }
}

void Tutor::ShowFactors()
{
    for (int order = 2; order >= 0; --order)
        m_view.SetCellText(kFactor1Cell[order], Number(m_exercise.Factor1[order]));
    for (int order = 2; order >= 0; --order)
        m_view.SetCellText(kFactor2Cell[order], Number(m_exercise.Factor2[order]));

    const auto &f1 = m_exercise.Factor1;
    const auto &f2 = m_exercise.Factor2;
    if (f1[2] == 0)
        m_view.SetCellText(1, QString());
    if (f1[2] + f1[1] == 0)
        m_view.SetCellText(2, QString());
    if (f2[2] == 0)
        m_view.SetCellText(4, QString());
    if (f2[2] + f2[1] == 0)
        m_view.SetCellText(5, QString());
}

void Tutor::Check(int cell)
{
    const TStep &step = StepOfCell(cell);

    // 1. Only the ten one-character digit texts get any further.
    const QString text = m_view.CellText(cell);
    if (!IsSingleDigit(text)) {
        m_view.SetCellText(cell, QString());
        m_view.SetPanelLine(FeedbackLine, RangeMessage(m_exercise.Base));
        return;
    }

    // 2. The carry into this column, as the previous cell's check left it.
    if (const auto carry = IncomingCarry(step))
        m_view.SetPanelLine(CarryLine, CarryMessage(*carry));

    // 3. Everything is computed afresh from the factors and the selected base.
    m_exercise.Base = m_view.SelectedIndex() + 2;
    const int digit = text[0].unicode() - u'0';
    Compute(step);

    // 4. The outcome is fixed here, before the emptying below runs this cell's
    // check again nested; that run sees an empty text and cannot change it.
    const bool correct = digit == Expected(step);

    if (!correct) {
        // 6. Wrong: erase, then explain. The range message is written here too,
        // so the panel does not depend on the nested run having written it.
        m_view.SetCellText(cell, QString());
        m_view.SetPanelLine(FeedbackLine, RangeMessage(m_exercise.Base));
        if (step.Hint != THint::None)
            m_view.SetPanelLine(FeedbackLine, Hint(step));
        return;
    }

    // 5. Correct.
    if (step.Next == 0) {
        NewExercise(TStart::FollowOn);
        return;
    }
    for (int i = 0; i < step.ColorCount; ++i)
        m_view.SetFontColor(step.Colors[i].Cell, step.Colors[i].Color);
    m_view.SetCellEnabled(cell, false);
    m_view.SetCellEnabled(step.Next, true);
    for (int line = 0; line < 3; ++line)
        m_view.SetPanelLine(line, QString::fromUtf8(step.Lines[line]));
    m_view.SetPanelLine(CarryLine, QString());
    m_view.SetPanelLine(FeedbackLine, QString());
}

std::optional<int> Tutor::IncomingCarry(const TStep &step) const
{
    if (step.Row == kResultRow) {
        if (step.Order < 2)
            return std::nullopt;
        return m_exercise.SumCarry[step.Order - 1];
    }
    if (step.Order == 0)
        return std::nullopt;
    return m_exercise.Partial[step.Row].Carry[step.Order - 1];
}

int Tutor::Expected(const TStep &step) const
{
    if (step.Row == kResultRow)
        return m_exercise.SumDigit[step.Order];
    return m_exercise.Partial[step.Row].Digit[step.Order];
}

// The carry that leaves the cell's column; only hinted columns ask for it.
int Tutor::CarryOut(const TStep &step) const
{
    if (step.Row == kResultRow)
        return m_exercise.SumCarry[step.Order];
    return m_exercise.Partial[step.Row].Carry[step.Order];
}

void Tutor::Compute(const TStep &step)
{
    if (step.Row == kResultRow)
        m_exercise.ComputeSum();
    else
        m_exercise.ComputePartialRow(step.Row);
}

QString Tutor::Hint(const TStep &step) const
{
    switch (step.Hint) {
    case THint::None:
        break;
    case THint::Product:
    case THint::Sum:
        return ArithmeticHint(step);
    case THint::CopyDigit:
        return QStringLiteral("Stačí odpísať číslicu ") + Number(m_exercise.Partial[0].Digit[0]);
    case THint::CopyNumber:
        if (IncomingCarry(step).value_or(0) == 0)
            return QStringLiteral("Stačí odpísať číslo ") + Number(m_exercise.Partial[2].Digit[3]);
        return ArithmeticHint(step);
    case THint::CopyCarry:
        return QStringLiteral("Stačí odpísať prenos z nižšieho rádu.");
    }
    return QString();
}

QString Tutor::ArithmeticHint(const TStep &step) const
{
    QString expression;
    if (step.Row == kResultRow) {
        const TSumColumn &column = SumColumn(step.Order);
        for (int i = 0; i < column.Count; ++i) {
            if (i > 0)
                expression += u'+';
            expression += Number(m_exercise.Partial[column.Terms[i].Row].Digit[column.Terms[i].Order]);
        }
    } else {
        expression = Number(m_exercise.Factor2[step.Row]) + u'.' + Number(m_exercise.Factor1[step.Order]);
    }
    const int carryIn = IncomingCarry(step).value_or(0);
    if (carryIn > 0)
        expression += u'+' + Number(carryIn);
    const int result = CarryOut(step) * 10 + Expected(step);
    return QStringLiteral("V ") + Number(m_exercise.Base) + QStringLiteral("-ovej sústave ") + expression + u'='
        + Number(result);
}
