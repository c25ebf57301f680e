// SPDX-License-Identifier: MIT
#include "radioitem.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeySequence>
#include <QRadioButton>

namespace {

// Marks the items that answer through RadioItem.
constexpr const char *kRadioItemProperty = "nasobenie-radio-item";

// What Qt's own interface of a radio button gives, but the label relation to
// the box around it.
class RadioItem : public QAccessibleWidget {
public:
    explicit RadioItem(QRadioButton *item)
        : QAccessibleWidget(item, QAccessible::RadioButton)
    {
        // As Qt's: the controls that follow the item's toggling are told as
        // controlled by it.
        addControllingSignal(QStringLiteral("toggled(bool)"));
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = Item()->isChecked();
        state.pressed = Item()->isDown();
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        QString text;
        if (kind == QAccessible::Name) {
            text = widget()->accessibleName();
            if (text.isEmpty())
                text = WithoutMnemonic(Item()->text());
        } else if (kind == QAccessible::Accelerator) {
            text = QKeySequence::mnemonic(Item()->text()).toString(QKeySequence::NativeText);
        }
        return text.isEmpty() ? QAccessibleWidget::text(kind) : text;
    }

    QList<std::pair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        auto related = QAccessibleWidget::relations(match);
        const QObject *box = widget()->parentWidget();
        related.removeIf([box](const std::pair<QAccessibleInterface *, QAccessible::Relation> &relation) {
            return relation.second == QAccessible::Label && relation.first && relation.first->object() == box;
        });
        return related;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled())
            names << toggleAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &name) override
    {
        if (!widget()->isEnabled())
            return;
        if (name == toggleAction())
            Item()->toggle();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    QRadioButton *Item() const { return static_cast<QRadioButton *>(widget()); }

    // "&Päťková" as it reads, "&&" as one "&".
    static QString WithoutMnemonic(const QString &text)
    {
        QString plain;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i) == u'&' && i + 1 < text.size())
                ++i;
            plain += text.at(i);
        }
        return plain;
    }
};

QAccessibleInterface *RadioItemInterface(const QString &className, QObject *object)
{
    if (className != QLatin1StringView("QRadioButton") || !object->property(kRadioItemProperty).toBool())
        return nullptr;
    return new RadioItem(static_cast<QRadioButton *>(object));
}

} // namespace

void UseRadioItemInterface(QRadioButton &item)
{
    // Installing the same factory again is a no-op.
    QAccessible::installFactory(&RadioItemInterface);
    item.setProperty(kRadioItemProperty, true);
    // Qt keeps the interface it made for an object until the object goes; one
    // made before the factory was there is dropped, so that the next one asked
    // for is made by it. No tool knows of it yet while the window is built.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(&item);
    if (made && !dynamic_cast<RadioItem *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}
