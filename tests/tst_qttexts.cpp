// SPDX-License-Identifier: MIT
//
// What Qt draws itself, the context menus of the cells and of the panel above
// all, reads in Slovak like the rest of the window, whatever language the
// system speaks: tests/CMakeLists.txt runs this suite under several LANG and
// LC_ALL. The measure is Qt's Slovak catalogue as Debian ships it, read here
// on its own: each menu entry is what it makes of Qt's English text.

#include "board.h"
#include "program/qttexts.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>
#include <QTranslator>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// A widget of the window that has a context menu.
using Pick = std::function<QWidget *(const Board &)>;

// The entries of the menu that a right click in the middle of widget opens,
// as they read with their shortcuts left out; the menu is closed again.
QStringList ContextMenu(QWidget *widget)
{
    QStringList entries;
    bool read = false;
    // Whether Qt shows the menu and returns or waits in it, the reading
    // comes once it is shown.
    QTimer::singleShot(0, widget, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (const QAction *action : menu->actions()) {
            if (!action->isSeparator())
                entries << action->text().section(u'\t', 0, 0);
        }
        read = true;
        menu->close();
    });
    const QPoint at = widget->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
    if (!QTest::qWaitFor([&] { return read; }))
        return {u"no menu shown"_s};
    return entries;
}

} // namespace

class tst_QtTexts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void contextMenus_data();
    void contextMenus();

private:
    QTranslator m_program; // the program's, loaded by its own code
    QTranslator m_measure; // Debian's catalogue, read by this suite
};

void tst_QtTexts::initTestCase()
{
    QVERIFY2(QLocale::system().language() != QLocale::Slovak,
             qPrintable(u"the suite runs under %1, where Slovak would prove nothing"_s.arg(QLocale::system().name())));
    QVERIFY(m_measure.load(QStringLiteral(NASOBENIE_QTBASE_SK)));
    QVERIFY(LoadSlovakQtTexts(m_program));
}

void tst_QtTexts::contextMenus_data()
{
    QTest::addColumn<Pick>("widget");
    // Qt's context and English texts of the entries, in the menu's order.
    QTest::addColumn<QString>("context");
    QTest::addColumn<QStringList>("english");

    const QStringList editable{u"&Undo"_s,  u"&Redo"_s,  u"Cu&t"_s,      u"&Copy"_s,
                               u"&Paste"_s, u"Delete"_s, u"Select All"_s};
    const QStringList readOnly{u"&Copy"_s, u"Select All"_s};
    QTest::newRow("the open cell") << Pick([](const Board &board) {
        return board.Cell(board.EnabledAnswerCells().constFirst());
    }) << u"QLineEdit"_s << editable;
    QTest::newRow("a factor cell") << Pick([](const Board &board) { return board.Cell(1); }) << u"QLineEdit"_s
                                   << readOnly;
    // The panel's text area, which gets the mouse's events.
    QTest::newRow("the panel") << Pick([](const Board &board) { return board.form->Memo1->viewport(); })
                               << u"QWidgetTextControl"_s << readOnly;
}

void tst_QtTexts::contextMenus()
{
    QFETCH(Pick, widget);
    QFETCH(QString, context);
    QFETCH(QStringList, english);

    QStringList slovak;
    for (const QString &text : english) {
        const QString translated = m_measure.translate(context.toLatin1().constData(), text.toUtf8().constData());
        QVERIFY2(!translated.isEmpty() && translated != text, qPrintable(u"no Slovak for %1"_s.arg(text)));
        slovak << translated;
    }
    Board board("344", "213");
    board.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(board.form.get()));
    QCOMPARE(ContextMenu(widget(board)), slovak);
}

QTEST_MAIN(tst_QtTexts)
#include "tst_qttexts.moc"
