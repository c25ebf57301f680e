// SPDX-License-Identifier: MIT
// The message panel never scrolls: whatever the learner does over it with
// the wheel, the keys or a drag, its first five lines stay in view from the
// top, read from the first line shown, its place and the pixels drawn. Its
// keyboard caret reads it line by line and keeps to the lines that hold text,
// and so do both ends of a selection: a copy takes the messages and nothing
// after them.

#include "board.h"
#include "layoutfacts.h"
#include "texts.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QWheelEvent>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// A board with all five message lines written and the panel focused.
constexpr int kMessageLines = 5;

// What the learner does over the panel.
using Action = std::function<void(Memo *)>;

void Wheel(Memo *memo, int turns, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPointF at(memo->viewport()->rect().center());
    for (int turn = 0; turn < turns; ++turn) {
        QWheelEvent event(at, memo->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(memo->viewport(), &event);
    }
}

void Keys(Memo *memo, Qt::Key key, int times, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    for (int time = 0; time < times; ++time)
        QTest::keyClick(memo, key, modifiers);
}

// One press of a key, as a step of the caret table.
Action Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return [key, modifiers](Memo *memo) {
        QTest::keyClick(memo, key, modifiers);
    };
}

// A point on a line of the panel, two characters into its text if it has any.
QPoint OnLine(const Memo *memo, int line)
{
    const QTextBlock block = memo->document()->findBlockByNumber(line);
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + std::min(2, int(block.length()) - 1));
    const QPoint at = memo->cursorRect(cursor).center();
    QTest::qVerify(memo->viewport()->rect().contains(at), "the line is in view", "", __FILE__, __LINE__);
    return at;
}

// The mouse gestures over a line, as the window system delivers them: a
// double click is a click and then a press that Qt reads as the second of
// two, a triple click one more click on the same spot.
Action Click(int line, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return [line, modifiers](Memo *memo) {
        QTest::mouseClick(memo->viewport(), Qt::LeftButton, modifiers, OnLine(memo, line));
    };
}

Action DoubleClick(int line)
{
    return [line](Memo *memo) {
        const QPoint at = OnLine(memo, line);
        QTest::mouseClick(memo->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(memo->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(memo->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };
}

Action TripleClick(int line)
{
    return [line](Memo *memo) {
        DoubleClick(line)(memo);
        QTest::mouseClick(memo->viewport(), Qt::LeftButton, Qt::NoModifier, OnLine(memo, line));
    };
}

// Presses on one line, drags to another and lets go there.
Action DragLines(int from, int to)
{
    return [from, to](Memo *memo) {
        QTest::mousePress(memo->viewport(), Qt::LeftButton, Qt::NoModifier, OnLine(memo, from));
        QTest::mouseMove(memo->viewport(), OnLine(memo, to));
        QTest::mouseRelease(memo->viewport(), Qt::LeftButton, Qt::NoModifier, OnLine(memo, to));
    };
}

// Presses on line 0 and drags down past the bottom edge, where a text box
// scrolls on by itself while the button is held: the button is let go only
// once the box has tried to scroll down twice, so the checks after it see
// what a held drag does.
void Drag(Memo *memo, QPoint from = QPoint(10, 5))
{
    QWidget *viewport = memo->viewport();
    QSignalSpy tries(memo->verticalScrollBar(), &QAbstractSlider::actionTriggered);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    for (int y = 20; y <= viewport->height() + 120; y += 20)
        QTest::mouseMove(viewport, QPoint(60, y));
    QTRY_VERIFY(tries.count() >= 2);
    for (const QList<QVariant> &action : std::as_const(tries))
        QCOMPARE(action.at(0).toInt(), int(QAbstractSlider::SliderSingleStepAdd));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(60, viewport->height() + 120));
}

// The pixels of the message lines, with no caret or selection on them.
QImage MessagePixels(Memo *memo)
{
    QTextCursor cursor = memo->textCursor();
    cursor.clearSelection();
    memo->setTextCursor(cursor);
    memo->clearFocus();
    const QTextBlock last = memo->document()->findBlockByNumber(kMessageLines - 1);
    const int bottom = memo->cursorRect(QTextCursor(last)).bottom() + 1;
    return memo->viewport()->grab(QRect(0, 0, memo->viewport()->width(), bottom)).toImage();
}

// What the panel shows after a wrong digit in Edit9 of 344 x 213 in base 5.
QStringList Messages()
{
    return {texts::Text("step.multiply.line0", {{"multiplier", 0}}), texts::Text("step.multiply.line1", {{"order", 1}}),
            texts::Text("step.multiply.line2"), texts::Text("panel.carry", {{"carry", 2}}),
            texts::Text("hint.arithmetic", {{"base", 5}, {"expression", u"3.4+2"_s}, {"result", 24}})};
}

// The messages with some lines left empty: from the first line with text to
// the last, one a line, as a copy of the whole panel should give them.
QString MessagesShown(const QList<int> &empty)
{
    QStringList lines = Messages();
    for (int line : empty)
        lines[line].clear();
    while (!lines.isEmpty() && lines.first().isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(u'\n');
}

int AnchorLine(const Memo *memo)
{
    return memo->document()->findBlock(memo->textCursor().anchor()).blockNumber();
}

// The line shown at the top of the panel, and where line 0 stands.
int FirstLineShown(const Memo *memo)
{
    return memo->cursorForPosition(QPoint(2, 2)).blockNumber();
}

int LineZeroTop(const Memo *memo)
{
    return memo->cursorRect(QTextCursor(memo->document()->firstBlock())).top();
}

} // namespace

class tst_Panel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void neverScrolls_data();
    void neverScrolls();
    void caretReadsLinesWithText_data();
    void caretReadsLinesWithText();
    void copyTakesTheLinesWithText_data();
    void copyTakesTheLinesWithText();
    void focusPutsCaretOnText();

private:
    std::unique_ptr<Board> m_board;
    Memo *m_memo = nullptr;
};

void tst_Panel::init()
{
    m_board = std::make_unique<Board>("344", "213");
    m_memo = m_board->form->Memo1;
    for (int line = 0; line < kMessageLines; ++line)
        m_board->form->View().SetPanelLine(line, Messages().at(line));
    m_board->form->show();
    m_board->form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_board->form.get()));
}

void tst_Panel::cleanup()
{
    m_board.reset();
}

void tst_Panel::neverScrolls_data()
{
    QTest::addColumn<Action>("action");

    QTest::newRow("one wheel turn") << Action([](Memo *memo) { Wheel(memo, 1); });
    QTest::newRow("five wheel turns") << Action([](Memo *memo) { Wheel(memo, 5); });
    QTest::newRow("wheel with Ctrl") << Action([](Memo *memo) { Wheel(memo, 3, Qt::ControlModifier); });
    QTest::newRow("Space") << Action([](Memo *memo) { Keys(memo, Qt::Key_Space, 3); });
    QTest::newRow("PageDown") << Action([](Memo *memo) { Keys(memo, Qt::Key_PageDown, 3); });
    QTest::newRow("End") << Action([](Memo *memo) { Keys(memo, Qt::Key_End, 1); });
    QTest::newRow("Ctrl+End") << Action([](Memo *memo) { Keys(memo, Qt::Key_End, 1, Qt::ControlModifier); });
    QTest::newRow("Down, 25 times") << Action([](Memo *memo) { Keys(memo, Qt::Key_Down, 25); });
    QTest::newRow("Shift+Down, 25 times")
        << Action([](Memo *memo) { Keys(memo, Qt::Key_Down, 25, Qt::ShiftModifier); });
    QTest::newRow("Right, 200 times") << Action([](Memo *memo) { Keys(memo, Qt::Key_Right, 200); });
    QTest::newRow("drag past the bottom") << Action([](Memo *memo) { Drag(memo); });
}

void tst_Panel::neverScrolls()
{
    QFETCH(Action, action);

    m_memo->setFocus(Qt::TabFocusReason);
    QVERIFY(m_memo->hasFocus());
    const int top = LineZeroTop(m_memo);
    const QImage before = MessagePixels(m_memo);

    m_memo->setFocus(Qt::TabFocusReason);
    action(m_memo);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(FirstLineShown(m_memo), 0);
    QCOMPARE(m_memo->verticalScrollBar()->value(), 0);
    QCOMPARE(LineZeroTop(m_memo), top);
    QCOMPARE(m_memo->font().pixelSize(), layout::ControlNamed(u"Memo1"_s).FontPixels);
    for (int line = 0; line < kMessageLines; ++line)
        QCOMPARE(m_memo->Line(line), Messages().at(line));
    QCOMPARE(m_memo->LineCount(), layout::Read().PanelLines);
    QVERIFY(m_memo->isReadOnly());
    QVERIFY(MessagePixels(m_memo) == before);
}

void tst_Panel::caretReadsLinesWithText_data()
{
    QTest::addColumn<QList<int>>("empty"); // message lines left empty
    QTest::addColumn<Action>("gesture");   // a key press or a mouse gesture
    QTest::addColumn<int>("times");
    // The caret's line after each gesture, from line 0, a line it stays on
    // for several gestures in a row written once.
    QTest::addColumn<QList<int>>("lines");
    QTest::addColumn<int>("anchor"); // the selection's other end at the end; the caret's line without one

    const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
    const auto shift = Qt::KeyboardModifiers(Qt::ShiftModifier);
    const auto shiftCtrl = Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier);
    const Action down = Press(Qt::Key_Down);
    QTest::newRow("Down over all five") << QList<int>{} << down << 6 << QList<int>{1, 2, 3, 4} << 4;
    QTest::newRow("Down skips empty lines") << QList<int>{0, 3} << down << 4 << QList<int>{1, 2, 4} << 4;
    QTest::newRow("Down with the instruction only") << QList<int>{3, 4} << down << 3 << QList<int>{1, 2} << 2;
    QTest::newRow("PageDown to the last line with text")
        << QList<int>{4} << Press(Qt::Key_PageDown) << 2 << QList<int>{3} << 3;
    QTest::newRow("Ctrl+End to the last line with text")
        << QList<int>{} << Press(Qt::Key_End, ctrl) << 2 << QList<int>{4} << 4;
    QTest::newRow("Ctrl+End over an empty last message")
        << QList<int>{4} << Press(Qt::Key_End, ctrl) << 2 << QList<int>{3} << 3;
    QTest::newRow("Right across an empty line")
        << QList<int>{1} << Press(Qt::Key_Right) << int(Messages().at(0).size()) + 1 << QList<int>{0, 2} << 2;
    QTest::newRow("Ctrl+Right, 100 times")
        << QList<int>{} << Press(Qt::Key_Right, ctrl) << 100 << QList<int>{0, 1, 2, 3, 4} << 4;
    QTest::newRow("Ctrl+Right, 40 times, over empty lines")
        << QList<int>{1, 2, 4} << Press(Qt::Key_Right, ctrl) << 40 << QList<int>{0, 3} << 3;
    QTest::newRow("Shift+Ctrl+Right, 40 times")
        << QList<int>{3} << Press(Qt::Key_Right, shiftCtrl) << 40 << QList<int>{0, 1, 2, 4} << 0;
    QTest::newRow("Ctrl+A") << QList<int>{} << Press(Qt::Key_A, ctrl) << 2 << QList<int>{4} << 0;
    QTest::newRow("Ctrl+A, the instruction only")
        << QList<int>{3, 4} << Press(Qt::Key_A, ctrl) << 1 << QList<int>{2} << 0;
    QTest::newRow("Ctrl+A, line 0 empty") << QList<int>{0} << Press(Qt::Key_A, ctrl) << 1 << QList<int>{4} << 1;
    QTest::newRow("Shift+Ctrl+End") << QList<int>{} << Press(Qt::Key_End, shiftCtrl) << 2 << QList<int>{4} << 0;
    QTest::newRow("Shift+Down, 25 times")
        << QList<int>{2} << Press(Qt::Key_Down, shift) << 25 << QList<int>{1, 3, 4} << 0;
    QTest::newRow("Shift+PageDown") << QList<int>{} << Press(Qt::Key_PageDown, shift) << 3 << QList<int>{4} << 0;

    // The mouse, on the lines without text among and below the messages.
    QTest::newRow("click on an empty line") << QList<int>{1} << Click(1) << 1 << QList<int>{0} << 0;
    QTest::newRow("click below the messages") << QList<int>{} << Click(5) << 1 << QList<int>{4} << 4;
    QTest::newRow("double click on an empty line") << QList<int>{1} << DoubleClick(1) << 1 << QList<int>{0} << 0;
    QTest::newRow("double click below the messages") << QList<int>{} << DoubleClick(5) << 1 << QList<int>{4} << 4;
    QTest::newRow("double click on line 0, left empty") << QList<int>{0} << DoubleClick(0) << 1 << QList<int>{1} << 1;
    QTest::newRow("triple click on an empty line") << QList<int>{2} << TripleClick(2) << 1 << QList<int>{1} << 1;
    QTest::newRow("triple click below the messages") << QList<int>{} << TripleClick(5) << 1 << QList<int>{4} << 4;
    QTest::newRow("triple click on the last message") << QList<int>{} << TripleClick(4) << 1 << QList<int>{4} << 4;
    QTest::newRow("Shift+click below the messages") << QList<int>{} << Click(6, shift) << 1 << QList<int>{4} << 0;
    QTest::newRow("drag from an empty line to another")
        << QList<int>{1, 3} << DragLines(1, 3) << 1 << QList<int>{2} << 0;
}

// The caret starts on line 0 and goes from line to line with text; a screen
// reader follows it and reads the line it is on. A selection's other end
// stays on a line with text too.
void tst_Panel::caretReadsLinesWithText()
{
    QFETCH(QList<int>, empty);
    QFETCH(Action, gesture);
    QFETCH(int, times);
    QFETCH(QList<int>, lines);
    QFETCH(int, anchor);

    // The caret is on line 0 when the lines are emptied, as when a message
    // goes while the learner reads it.
    m_memo->setFocus(Qt::TabFocusReason);
    m_memo->setTextCursor(QTextCursor(m_memo->document()));
    for (int line : empty)
        m_board->form->View().SetPanelLine(line, QString());
    QList<int> visited;
    for (int time = 0; time < times; ++time) {
        gesture(m_memo);
        if (QTest::currentTestFailed())
            return;
        const int line = m_memo->textCursor().blockNumber();
        if (visited.isEmpty() || visited.last() != line)
            visited << line;
        const int anchorLine = AnchorLine(m_memo);
        QVERIFY2(!m_memo->Line(anchorLine).isEmpty(),
                 qPrintable(u"gesture %1: the selection starts on empty line %2"_s.arg(time + 1).arg(anchorLine)));
    }
    QCOMPARE(visited, lines);
    QCOMPARE(AnchorLine(m_memo), anchor);
    QCOMPARE(FirstLineShown(m_memo), 0);
    QVERIFY(!m_memo->textCursor().block().text().isEmpty());
}

void tst_Panel::copyTakesTheLinesWithText_data()
{
    QTest::addColumn<QList<int>>("empty"); // message lines left empty
    QTest::addColumn<Action>("select");

    const Action selectAll = [](Memo *memo) {
        Keys(memo, Qt::Key_A, 1, Qt::ControlModifier);
    };
    QTest::newRow("Ctrl+A") << QList<int>{} << selectAll;
    QTest::newRow("Ctrl+A, an empty line within") << QList<int>{2} << selectAll;
    QTest::newRow("Ctrl+A, lines 0 and 4 empty") << QList<int>{0, 4} << selectAll;
    QTest::newRow("Shift+Ctrl+End") << QList<int>{} << Action([](Memo *memo) {
        Keys(memo, Qt::Key_End, 2, Qt::ShiftModifier | Qt::ControlModifier);
    });
    QTest::newRow("Shift+Down, 25 times, Shift+End") << QList<int>{3} << Action([](Memo *memo) {
        Keys(memo, Qt::Key_Down, 25, Qt::ShiftModifier);
        Keys(memo, Qt::Key_End, 1, Qt::ShiftModifier);
    });
    QTest::newRow("Shift+Ctrl+Right, 80 times")
        << QList<int>{}
        << Action([](Memo *memo) { Keys(memo, Qt::Key_Right, 80, Qt::ShiftModifier | Qt::ControlModifier); });
    QTest::newRow("drag from line 0 past the bottom")
        << QList<int>{}
        << Action([](Memo *memo) { Drag(memo, memo->cursorRect(QTextCursor(memo->document())).center()); });
    // The context menu's Select All, as a read-only text box offers it.
    QTest::newRow("Select All") << QList<int>{4} << Action([](Memo *memo) { memo->selectAll(); });
}

// Selecting the whole panel and pressing Ctrl+C copies the messages shown,
// with no empty lines after them.
void tst_Panel::copyTakesTheLinesWithText()
{
    QFETCH(QList<int>, empty);
    QFETCH(Action, select);

    // The clipboard of the private X server with-xvfb.sh starts, or of the
    // offscreen platform, never the desktop of whoever runs the suite.
    if (QGuiApplication::platformName() != u"offscreen"_s
        && (qEnvironmentVariableIsEmpty("NASOBENIE_PRIVATE_DISPLAY")
            || qgetenv("NASOBENIE_PRIVATE_DISPLAY") != qgetenv("DISPLAY")))
        QSKIP("copies to the clipboard: run under tests/with-xvfb.sh or the offscreen platform");

    for (int line : empty)
        m_board->form->View().SetPanelLine(line, QString());
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(u"nothing copied"_s);
    m_memo->setFocus(Qt::TabFocusReason);
    m_memo->setTextCursor(QTextCursor(m_memo->document()));
    select(m_memo);
    QVERIFY(!m_memo->Line(AnchorLine(m_memo)).isEmpty());
    QVERIFY(!m_memo->textCursor().block().text().isEmpty());
    QTest::keyClick(m_memo, Qt::Key_C, Qt::ControlModifier);
    QTRY_COMPARE(clipboard->text(), MessagesShown(empty));
}

// Line 0 is empty while a carry is copied; the panel, when it gets the
// focus, puts its caret on the first line with text for the screen reader.
void tst_Panel::focusPutsCaretOnText()
{
    m_board->form->View().SetPanelLine(0, QString());
    m_memo->setTextCursor(QTextCursor(m_memo->document()));
    QCOMPARE(m_memo->textCursor().blockNumber(), 0);
    QTest::mouseClick(m_board->Cell(1), Qt::LeftButton);
    QVERIFY(!m_memo->hasFocus());
    QTest::keyClick(m_board->form->windowHandle(), Qt::Key_Tab, Qt::ShiftModifier);
    QTest::keyClick(m_board->form->windowHandle(), Qt::Key_Tab, Qt::ShiftModifier);
    QVERIFY(m_memo->hasFocus());
    QCOMPARE(m_memo->textCursor().blockNumber(), 1);
    QCOMPARE(FirstLineShown(m_memo), 0);
}

QTEST_MAIN(tst_Panel)
#include "tst_panel.moc"
