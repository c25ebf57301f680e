// SPDX-License-Identifier: MIT
#include "speech.h"

#include "tutor/steps.h"
#include "window/memo.h"
#include "window/radiogroup.h"

#include <QAccessible>
#include <QLineEdit>
#include <QRadioButton>
#include <QStringList>

namespace {

constexpr const char *kAccepted = "Správne.";
constexpr const char *kNewExercise = "Nový príklad.";
constexpr const char *kOpenCell = "Otvorené políčko: %1.";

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
    , m_group(form.RadioGroup1)
{
    for (int cell = 1; cell <= kCellCount; ++cell)
        m_cells[cell] = form.Edit(cell);
    for (int cell = kFirstAnswerCell; cell <= kLastAnswerCell; ++cell)
        m_cellDescriptions[cell] = m_cells[cell]->accessibleDescription();
    for (int index = 0; index < m_group->ItemCount(); ++index)
        m_itemDescriptions << m_group->Item(index)->accessibleDescription();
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

    const QString where = QString::fromUtf8(kOpenCell).arg(open->accessibleName());
    Describe(m_window, Spoken({accepted ? QString::fromUtf8(kAccepted) : QString(),
                               fresh ? QString::fromUtf8(kNewExercise) : QString(), Instruction(), where}));

    if (before != 0 && before != m_openCell)
        Describe(m_cells[before], m_cellDescriptions[before]);
    const QString message = Spoken({m_memo->Line(FeedbackLine), m_memo->Line(CarryLine)});
    Describe(open, message.isEmpty() ? m_cellDescriptions[m_openCell]
                                     : Spoken({message, m_cellDescriptions[m_openCell]}));

    // After a base change the focus is on the newly selected item: it tells
    // of the new exercise until the next entry. At start-up the window's own
    // description is spoken as it opens, and saying it twice would only delay
    // the learner.
    const int item = m_group->ItemIndex();
    const bool baseChanged = m_lastItem >= 0 && item != m_lastItem;
    m_lastItem = item;
    if (m_announcedItem >= 0 && (m_announcedItem != item || !baseChanged))
        Describe(m_group->Item(m_announcedItem), m_itemDescriptions[m_announcedItem]);
    m_announcedItem = -1;
    if (event == LessonEvent::NewExercise && baseChanged) {
        Describe(m_group->Item(item),
                 Spoken({m_itemDescriptions[item], QString::fromUtf8(kNewExercise), Instruction(), where}));
        m_announcedItem = item;
    }

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // A newer bridge can speak a message without a change of focus: after a
    // wrong digit or a rejected text the learner hears it at once. A right
    // digit and a new exercise are told by the focus already.
    if (event == LessonEvent::Entry && !accepted && !message.isEmpty()) {
        QAccessibleAnnouncementEvent announcement(open, message);
        announcement.setPoliteness(QAccessible::AnnouncementPoliteness::Assertive);
        QAccessible::updateAccessibility(&announcement);
    }
#endif
}
