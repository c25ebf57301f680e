// SPDX-License-Identifier: MIT
#include "opencellkey.h"

#include "tutor/view.h"
#include "window/form1.h"

#include <QLineEdit>

QKeySequence OpenCellKey::Key()
{
    return QKeySequence(Qt::Key_F2);
}

OpenCellKey::OpenCellKey(TForm1 &form)
    : m_shortcut(new QShortcut(Key(), &form))
{
    m_shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(m_shortcut, &QShortcut::activated, &form, [&form] {
        for (int cell = kFirstAnswerCell; cell <= kLastAnswerCell; ++cell) {
            if (QLineEdit *edit = form.Edit(cell); edit->isEnabled()) {
                edit->setFocus(Qt::ShortcutFocusReason);
                return;
            }
        }
    });
}

OpenCellKey::~OpenCellKey()
{
    delete m_shortcut;
}
