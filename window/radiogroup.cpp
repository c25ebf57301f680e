// SPDX-License-Identifier: MIT
#include "radiogroup.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QRadioButton>

RadioGroup::RadioGroup(const QString &title, const QStringList &items, int selected, const QRect &geometry,
                       QWidget *parent)
    : QGroupBox(title, parent)
    , m_group(new QButtonGroup(this))
{
    // Placed at once: a hidden widget gets its resize event only when shown,
    // and the items should stand in their places from the start.
    setGeometry(geometry);
    // The frame itself is never a tab stop; the selected item is.
    setFocusPolicy(Qt::NoFocus);
    for (int i = 0; i < items.size(); ++i) {
        auto *item = new QRadioButton(items.at(i), this);
        item->setObjectName(QStringLiteral("RadioGroup1Item%1").arg(i));
        item->installEventFilter(this);
        m_group->addButton(item, i);
    }
    Item(selected)->setChecked(true);
    MakeTabStop(selected);

    // Connected after the initial selection, so building the group raises no
    // Click. An exclusive group toggles only when another item becomes checked,
    // so a click on the checked item raises nothing either.
    connect(m_group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (!checked)
            return;
        MakeTabStop(id);
        Q_EMIT Click();
    });
    PlaceItems();
}

int RadioGroup::ItemIndex() const
{
    return m_group->checkedId();
}

QRadioButton *RadioGroup::Item(int index) const
{
    return static_cast<QRadioButton *>(m_group->button(index));
}

int RadioGroup::ItemCount() const
{
    return static_cast<int>(m_group->buttons().size());
}

// Tab lands on the selected item only; the others still take the focus by mouse.
void RadioGroup::MakeTabStop(int index)
{
    for (int i = 0; i < ItemCount(); ++i)
        Item(i)->setFocusPolicy(i == index ? Qt::StrongFocus : Qt::ClickFocus);
}

// Qt's own arrow keys stop at the first and last item; here they wrap around.
bool RadioGroup::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QGroupBox::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    int step = 0;
    if (key == Qt::Key_Up || key == Qt::Key_Left)
        step = -1;
    else if (key == Qt::Key_Down || key == Qt::Key_Right)
        step = 1;
    const int from = m_group->id(qobject_cast<QAbstractButton *>(watched));
    if (step == 0 || from < 0)
        return QGroupBox::eventFilter(watched, event);

    const int count = ItemCount();
    QRadioButton *to = Item((from + step + count) % count);
    // The item that receives the focus becomes the selected one.
    to->setFocus(Qt::TabFocusReason);
    to->setChecked(true);
    return true;
}

void RadioGroup::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    PlaceItems();
}

void RadioGroup::PlaceItems()
{
    // One column spread evenly over the height below the title.
    constexpr int kTitle = 16;
    constexpr int kBottom = 4;
    constexpr int kLeft = 8;
    const int count = ItemCount();
    const int pitch = (height() - kTitle - kBottom) / count;
    for (int i = 0; i < count; ++i)
        Item(i)->setGeometry(kLeft, kTitle + i * pitch, width() - kLeft - 4, pitch);
}
