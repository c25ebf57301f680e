// SPDX-License-Identifier: MIT
#include "radiogroup.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QRadioButton>

RadioGroup::RadioGroup(const QString &title, const QStringList &items, int selected, const QRect &geometry,
                       QWidget *parent)
    : QGroupBox(title, parent)
{
    // Placed at once: a hidden widget gets its resize event only when shown,
    // and the items should stand in their places from the start.
    setGeometry(geometry);
    // The frame itself is never a tab stop; the selected item is.
    setFocusPolicy(Qt::NoFocus);
    auto *group = new QButtonGroup(this);
    for (int i = 0; i < items.size(); ++i) {
        auto *item = new QRadioButton(items.at(i), this);
        item->setObjectName(QStringLiteral("RadioGroup1Item%1").arg(i));
        item->installEventFilter(this);
        group->addButton(item, i);
        m_items.append(item);
    }
    Select(selected);
    m_items.at(selected)->setChecked(true);

    // Connected after the initial selection, so building the group raises no Click.
    connect(group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (!checked || id == m_selected)
            return;
        Select(id);
        Q_EMIT Click();
    });
    PlaceItems();
}

void RadioGroup::Select(int index)
{
    m_selected = index;
    for (int i = 0; i < m_items.size(); ++i)
        m_items.at(i)->setFocusPolicy(i == index ? Qt::StrongFocus : Qt::ClickFocus);
}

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
    if (step == 0)
        return QGroupBox::eventFilter(watched, event);

    const int from = m_items.indexOf(static_cast<QRadioButton *>(watched));
    if (from < 0)
        return false;
    const int count = static_cast<int>(m_items.size());
    const int to = (from + step + count) % count;
    // The item that receives the focus becomes the selected one.
    m_items.at(to)->setFocus(Qt::TabFocusReason);
    m_items.at(to)->setChecked(true);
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
    const int count = static_cast<int>(m_items.size());
    const int pitch = (height() - kTitle - kBottom) / count;
    for (int i = 0; i < count; ++i)
        m_items.at(i)->setGeometry(kLeft, kTitle + i * pitch, width() - kLeft - 4, pitch);
}
