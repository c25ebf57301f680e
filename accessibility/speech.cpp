// SPDX-License-Identifier: MIT
#include "speech.h"

#include "opencellkey.h"
#include "tutor/steps.h"
#include "tutor/tutor.h"
#include "window/memo.h"
#include "window/radiogroup.h"

#include <QLabel>
#include <QLineEdit>
#include <QStringList>

namespace {

constexpr const char *kAccepted = "Správne.";
constexpr const char *kNewExercise = "Nový príklad.";
constexpr const char *kOpenCell = "Otvorené políčko: %1.";
constexpr const char *kGoToCell = "Prejdi doň klávesom %1.";

// Every exercise opens with the first step's cell.
const int kFirstCell = kSteps.front().Cell;

// A panel line as a spoken sentence: hints carry no full stop of their own.
QString Sentence(const QString &text)
{
    if (text.isEmpty() || text.endsWith(u'.'))
        return text;
    return text + u'.';
}

// Parts that hold text, one sentence each.
QString Spoken(const QStringList &parts)
{
    QStringList sentences;
    for (const QString &part : parts) {
        if (!part.isEmpty())
            sentences << Sentence(part);
    }
    return sentences.join(u' ');
}

void Describe(QWidget *widget, const QString &description)
{
    // An unchanged text raises no event for the screen reader to fetch.
    if (widget->accessibleDescription() != description)
        widget->setAccessibleDescription(description);
}

} // namespace

Speech::Speech(TForm1 &form)
    : m_window(&form)
    , m_memo(form.Memo1)
    , m_panel(form.Memo1)
    , m_group(form.RadioGroup1)
    , m_exercise(form.Exercise)
    , m_spoken(form.Exercise)
    , m_announcer(*form.Image1)
{
    for (int cell = 1; cell <= kCellCount; ++cell)
        m_cells[cell] = form.Edit(cell);
    for (int cell = kFirstAnswerCell; cell <= kLastAnswerCell; ++cell)
        m_cellDescriptions[cell] = m_cells[cell]->accessibleDescription();
    m_panelDescription = m_panel->accessibleDescription();
    m_handled = QObject::connect(&form, &TForm1::Handled, &form, [this](LessonEvent event) { Update(event); });
    Update(LessonEvent::NewExercise);
}

Speech::~Speech()
{
    QObject::disconnect(m_handled);
}

int Speech::OpenCell() const
{
    for (int cell = kFirstAnswerCell; cell <= kLastAnswerCell; ++cell) {
        if (m_cells[cell]->isEnabled())
            return cell;
    }
    return 0;
}

// The instruction's lines make one sentence (or two, each with its full stop).
QString Speech::Instruction() const
{
    QStringList lines;
    for (int line : {InstructionLine0, InstructionLine1, InstructionLine2}) {
        if (const QString text = m_memo->Line(line); !text.isEmpty())
            lines << text;
    }
    return lines.join(u' ');
}

// After a wrong digit, its hint in words for the ear in place of the panel's;
// the range message as the panel says it; and the carry line.
QString Speech::Message() const
{
    const QString feedback = m_memo->Line(FeedbackLine);
    if (feedback.isEmpty())
        return QString();
    QString said = feedback;
    if (feedback != RangeMessage(m_exercise.Base)) {
        if (const QString hint = m_spoken.Hint(m_openCell); !hint.isEmpty())
            said = hint;
    }
    return Spoken({said, m_memo->Line(CarryLine)});
}

void Speech::Update(LessonEvent event)
{
    const int before = m_openCell;
    m_openCell = OpenCell();
    if (m_openCell == 0)
        return;
    // A right digit opens another cell; after the last one, the first cell
    // of the follow-on exercise.
    const bool accepted = event == LessonEvent::Entry && m_openCell != before;
    const bool fresh = event == LessonEvent::NewExercise || (accepted && m_openCell == kFirstCell);
    QLineEdit *open = m_cells[m_openCell];

    const QString numbers = m_spoken.Numbers(m_openCell);
    const QString exercise = fresh ? Spoken({QString::fromUtf8(kNewExercise), m_spoken.Factors()}) : QString();
    const QString step = Spoken({Instruction(), numbers, QString::fromUtf8(kOpenCell).arg(open->accessibleName()),
                                 QString::fromUtf8(kGoToCell).arg(OpenCellKey::Key().toString())});
    Describe(m_window, Spoken({accepted ? QString::fromUtf8(kAccepted) : QString(), exercise, step}));

    if (before != 0 && before != m_openCell)
        Describe(m_cells[before], m_cellDescriptions[before]);
    const QString message = Message();
    // The open cell keeps its description while the learner is in it: a
    // screen reader speaks the change of the focused control's description
    // itself (or, Orca 43 over Qt 6.4, fails on it), and the message is
    // announced already.
    Describe(open, Spoken({numbers, m_cellDescriptions[m_openCell]}));
    Describe(m_panel, Spoken({message, step, m_panelDescription}));

    // After a base change the focus is on the newly selected item, which
    // keeps its own description (its change would be spoken by itself, or
    // fail); the new exercise is announced. At start-up the window's own
    // description is spoken as it opens, and after the last digit of an
    // exercise as the focus comes to rest on it.
    const int item = m_group->ItemIndex();
    const bool baseChanged = m_lastItem >= 0 && item != m_lastItem;
    m_lastItem = item;

    // A wrong digit or a rejected text is answered at once, wherever the
    // focus is; a right digit is told by the focus.
    if (event == LessonEvent::Entry && !accepted)
        m_announcer.Say(message);
    else if (event == LessonEvent::NewExercise && baseChanged)
        m_announcer.Say(Spoken({exercise, step}));
    else
        m_announcer.Say(QString());
}
