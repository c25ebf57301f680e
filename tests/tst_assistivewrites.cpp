// SPDX-License-Identifier: MIT
// What an assistive tool may write through the accessible interfaces of the
// cells and the panel (the same calls the AT-SPI bridge makes; the desktop
// test atspi-writes drives them over the real bus): nothing where the learner
// cannot type, and in the open cell exactly what typing would do; no
// selection in a cell the learner cannot type in, while the panel's text is
// selected as the mouse would select it, on its lines with text. And the
// interfaces that refuse the writes still read as Qt's own do, so a screen
// reader hears the same.

#include "accessibility/bridgeguard_atspi.h"
#include "board.h"
#include "texts.h"

#include <QAccessible>
#include <QApplication>
#ifdef NASOBENIE_ATSPI
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#endif
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTest>
#include <QTextCursor>
#include <QTextDocumentFragment>

#include <climits>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The board as far as a write could change it, one readable line per fact.
QStringList Snapshot(const Board &board)
{
    QStringList facts;
    for (int cell = 1; cell <= kCellCount; ++cell) {
        facts << u"Edit%1 \"%2\"%3"_s.arg(cell).arg(board.Text(cell),
                                                    board.Cell(cell)->isEnabled() ? QString() : u" disabled"_s);
    }
    for (int line = 0; line < board.form->Memo1->LineCount(); ++line)
        facts << u"line %1 \"%2\""_s.arg(line).arg(board.Line(line));
    for (int cell = 1; cell <= kCellCount; ++cell) {
        if (board.Cell(cell)->hasSelectedText())
            facts << u"Edit%1 selected \"%2\""_s.arg(cell).arg(board.Cell(cell)->selectedText());
    }
    const QTextCursor caret = board.form->Memo1->textCursor();
    if (caret.hasSelection())
        facts << u"panel selected \"%1\""_s.arg(caret.selection().toPlainText());
    return facts;
}

// The panel's lines from the first with text to the last, as selecting all
// of it takes them.
QString PanelText(const Board &board)
{
    QStringList lines;
    for (int line = 0; line < board.form->Memo1->LineCount(); ++line)
        lines << board.Line(line);
    while (!lines.isEmpty() && lines.first().isEmpty())
        lines.removeFirst();
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(u'\n');
}

// The editable text's writes, and the text interface's selections over the
// whole text (the bridge's SetSelection and AddSelection). A tool may give
// any offset: past the end is the end, before the start is the start.
enum class Operation {
    Replace,
    Insert,
    Delete,
    SetValue,
    Select,
    AddSelection,
    InsertPastTheEnd,
    InsertBeforeTheStart,
    ReplaceBeyondBothEnds,
};

// One write as the bridge makes it: SetTextContents replaces the whole text.
void Write(QAccessibleInterface *iface, Operation operation, const QString &text)
{
    QAccessibleEditableTextInterface *editable = iface->editableTextInterface();
    QVERIFY(editable);
    const int count = iface->textInterface()->characterCount();
    switch (operation) {
    case Operation::Replace:
        editable->replaceText(0, count, text);
        break;
    case Operation::Insert:
        editable->insertText(0, text);
        break;
    case Operation::InsertPastTheEnd:
        editable->insertText(INT_MAX - 1, text);
        break;
    case Operation::InsertBeforeTheStart:
        editable->insertText(INT_MIN, text);
        break;
    case Operation::ReplaceBeyondBothEnds:
        editable->replaceText(INT_MIN, INT_MAX, text);
        break;
    case Operation::Delete:
        editable->deleteText(0, count);
        break;
    case Operation::SetValue:
        iface->setText(QAccessible::Value, text);
        break;
    case Operation::Select:
        iface->textInterface()->setSelection(0, 0, count);
        break;
    case Operation::AddSelection:
        iface->textInterface()->addSelection(0, count);
        break;
    }
}

// The control a row writes to, as the board stands before the write.
enum class Target { OpenCell, DoneCell, WaitingCell, FactorCell, Panel };

// What the learner would see afterwards.
enum class Outcome { Refused, Right, Wrong, NotADigit, PanelSelected };

// Shows the board of 344 x 213, with Edit10 done (its right digit typed)
// when asked; false if the window never came up.
bool Shown(Board &board, bool done)
{
    board.form->show();
    if (!QTest::qWaitForWindowExposed(board.form.get()))
        return false;
    if (done)
        board.Type(10, u"2"_s);
    return true;
}

} // namespace

Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Target)
Q_DECLARE_METATYPE(Outcome)

class tst_AssistiveWrites : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void writes_data();
    void writes();
    void readsAsQtDoes_data();
    void readsAsQtDoes();
    void everyTextBox_data();
    void everyTextBox();
    void readsWithinTheText_data();
    void readsWithinTheText();
    void bridgeCallsWithinTheText_data();
    void bridgeCallsWithinTheText();

private:
    // Qt's own interfaces, made before the first window installs the guard.
    std::unique_ptr<QLineEdit> m_plainLine;
    std::unique_ptr<QPlainTextEdit> m_plainText;
    QAccessibleInterface *m_qtLine = nullptr;
    QAccessibleInterface *m_qtText = nullptr;
};

void tst_AssistiveWrites::initTestCase()
{
    m_plainLine = std::make_unique<QLineEdit>();
    m_plainText = std::make_unique<QPlainTextEdit>();
    m_qtLine = QAccessible::queryAccessibleInterface(m_plainLine.get());
    m_qtText = QAccessible::queryAccessibleInterface(m_plainText.get());
    QVERIFY(m_qtLine && m_qtText);
}

// Base 5, 344 x 213: Edit10 takes 2 (3 . 4 = 22 in base 5).
void tst_AssistiveWrites::writes_data()
{
    QTest::addColumn<Target>("target");
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Outcome>("outcome");

    const struct {
        const char *Name;
        Target On;
        Operation Does;
        const char *Text;
        Outcome Then;
    } rows[] = {
        {"open cell, contents set to the right digit", Target::OpenCell, Operation::Replace, "2", Outcome::Right},
        {"open cell, right digit inserted", Target::OpenCell, Operation::Insert, "2", Outcome::Right},
        {"open cell, value set to the right digit", Target::OpenCell, Operation::SetValue, "2", Outcome::Right},
        {"open cell, contents set to a wrong digit", Target::OpenCell, Operation::Replace, "3", Outcome::Wrong},
        {"open cell, wrong digit inserted", Target::OpenCell, Operation::Insert, "4", Outcome::Wrong},
        {"open cell, two digits inserted", Target::OpenCell, Operation::Insert, "22", Outcome::NotADigit},
        {"open cell, right digit inserted past the end", Target::OpenCell, Operation::InsertPastTheEnd, "2",
         Outcome::Right},
        {"open cell, wrong digit inserted before the start", Target::OpenCell, Operation::InsertBeforeTheStart, "3",
         Outcome::Wrong},
        {"open cell, right digit over a range beyond both ends", Target::OpenCell, Operation::ReplaceBeyondBothEnds,
         "2", Outcome::Right},
        // A done cell emptied, as the learner's Backspace would.
        {"done cell, contents emptied", Target::DoneCell, Operation::Replace, "", Outcome::Refused},
        {"done cell, value emptied", Target::DoneCell, Operation::SetValue, "", Outcome::Refused},
        // Selections: only where a mouse or the keys could select.
        {"done cell, selection set", Target::DoneCell, Operation::Select, "", Outcome::Refused},
        {"done cell, selection added", Target::DoneCell, Operation::AddSelection, "", Outcome::Refused},
        {"factor cell, selection set", Target::FactorCell, Operation::Select, "", Outcome::Refused},
        {"factor cell, selection added", Target::FactorCell, Operation::AddSelection, "", Outcome::Refused},
        {"panel, selection set", Target::Panel, Operation::Select, "", Outcome::PanelSelected},
        {"panel, selection added", Target::Panel, Operation::AddSelection, "", Outcome::PanelSelected},
    };
    for (const auto &row : rows)
        QTest::newRow(row.Name) << row.On << row.Does << QString::fromUtf8(row.Text) << row.Then;

    // Every control the learner cannot type into refuses every operation;
    // each is given a text that would show if it got through.
    const struct {
        const char *Name;
        Target On;
        const char *Text;
    } refusing[] = {
        {"done cell", Target::DoneCell, "3"},
        {"waiting cell", Target::WaitingCell, "4"},
        {"factor cell", Target::FactorCell, "9"},
        {"panel", Target::Panel, "Hotovo.\n"},
    };
    const struct {
        const char *Name;
        Operation Does;
    } operations[] = {
        {"contents set", Operation::Replace},
        {"text inserted", Operation::Insert},
        {"text deleted", Operation::Delete},
        {"value set", Operation::SetValue},
        {"text inserted past the end", Operation::InsertPastTheEnd},
        {"range beyond both ends replaced", Operation::ReplaceBeyondBothEnds},
    };
    for (const auto &target : refusing) {
        for (const auto &operation : operations) {
            const QString text = operation.Does == Operation::Delete ? QString() : QString::fromUtf8(target.Text);
            QTest::addRow("%s, %s", target.Name, operation.Name)
                << target.On << operation.Does << text << Outcome::Refused;
        }
    }
}

void tst_AssistiveWrites::writes()
{
    QFETCH(Target, target);
    QFETCH(Operation, operation);
    QFETCH(QString, text);
    QFETCH(Outcome, outcome);

    Board board("344", "213");
    if (target == Target::DoneCell) {
        board.Type(10, u"2"_s);
        QVERIFY(!board.Cell(10)->isEnabled());
    }
    // The panel's lines with text are those in view: it is laid out as shown.
    if (target == Target::Panel) {
        board.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(board.form.get()));
    }
    QWidget *control = nullptr;
    switch (target) {
    case Target::OpenCell:
    case Target::DoneCell:
        control = board.Cell(10);
        break;
    case Target::WaitingCell:
        control = board.Cell(9);
        break;
    case Target::FactorCell:
        control = board.Cell(3);
        break;
    case Target::Panel:
        control = board.form->Memo1;
        break;
    }
    QStringList expected = Snapshot(board);
    const auto replace = [&expected](const QString &from, const QString &to) {
        const qsizetype at = expected.indexOf(from);
        QVERIFY2(at >= 0, qPrintable(from));
        expected[at] = to;
    };
    switch (outcome) {
    case Outcome::Refused:
        break;
    case Outcome::Right:
        replace(u"Edit9 \"\" disabled"_s, u"Edit9 \"\""_s);
        replace(u"Edit10 \"\""_s, u"Edit10 \"2\" disabled"_s);
        replace(u"line 1 \"%1\""_s.arg(texts::Text("step.multiply.line1", {{"order", 0}})),
                u"line 1 \"%1\""_s.arg(texts::Text("step.multiply.line1", {{"order", 1}})));
        break;
    case Outcome::Wrong:
        replace(u"line 4 \"\""_s, u"line 4 \"%1\""_s.arg(texts::Text(
                                      "hint.arithmetic", {{"base", 5}, {"expression", u"3.4"_s}, {"result", 22}})));
        break;
    case Outcome::NotADigit:
        replace(u"line 4 \"\""_s, u"line 4 \"%1\""_s.arg(texts::Text("panel.range", {{"max", 4}})));
        break;
    case Outcome::PanelSelected:
        expected << u"panel selected \"%1\""_s.arg(PanelText(board));
        break;
    }

    Write(QAccessible::queryAccessibleInterface(control), operation, text);
    QCOMPARE(Snapshot(board), expected);
}

void tst_AssistiveWrites::readsAsQtDoes_data()
{
    QTest::addColumn<int>("cell"); // 0 for the panel
    QTest::addColumn<bool>("done");

    QTest::newRow("open cell") << 10 << false;
    QTest::newRow("done cell") << 10 << true;
    QTest::newRow("waiting cell") << 9 << false;
    QTest::newRow("factor cell") << 3 << false;
    QTest::newRow("panel") << 0 << false;
}

// Beside a control of the board, a plain Qt widget of the same kind in the
// same state, answered by Qt's own interface: a screen reader reads both alike.
void tst_AssistiveWrites::readsAsQtDoes()
{
    QFETCH(int, cell);
    QFETCH(bool, done);

    Board board("344", "213");
    QVERIFY(Shown(board, done));

    QWidget *ours = nullptr;
    QWidget *twin = nullptr;
    QAccessibleInterface *qt = nullptr;
    if (cell == 0) {
        Memo *memo = board.form->Memo1;
        m_plainText->setParent(board.form.get());
        m_plainText->setFont(memo->font());
        m_plainText->setGeometry(memo->geometry().translated(0, 400));
        m_plainText->setReadOnly(memo->isReadOnly());
        m_plainText->setLineWrapMode(memo->lineWrapMode());
        m_plainText->setPlainText(memo->toPlainText());
        QTextCursor caret = m_plainText->textCursor();
        caret.setPosition(memo->textCursor().position());
        m_plainText->setTextCursor(caret);
        m_plainText->setAccessibleName(memo->accessibleName());
        m_plainText->setAccessibleDescription(memo->accessibleDescription());
        ours = memo;
        twin = m_plainText.get();
        qt = m_qtText;
    } else {
        QLineEdit *edit = board.Cell(cell);
        m_plainLine->setParent(board.form.get());
        m_plainLine->setFont(edit->font());
        m_plainLine->setGeometry(edit->geometry().translated(0, 400));
        m_plainLine->setReadOnly(edit->isReadOnly());
        m_plainLine->setEnabled(edit->isEnabled());
        m_plainLine->setText(edit->text());
        m_plainLine->setCursorPosition(edit->cursorPosition());
        m_plainLine->setAccessibleName(edit->accessibleName());
        m_plainLine->setAccessibleDescription(edit->accessibleDescription());
        ours = edit;
        twin = m_plainLine.get();
        qt = m_qtLine;
    }
    const auto release = qScopeGuard([&] { twin->setParent(nullptr); });
    twin->show();
    QAccessibleInterface *guarded = QAccessible::queryAccessibleInterface(ours);
    QVERIFY(guarded != qt);

    QCOMPARE(guarded->role(), qt->role());
    for (QAccessible::Text kind : {QAccessible::Name, QAccessible::Description, QAccessible::Value})
        QCOMPARE(guarded->text(kind), qt->text(kind));
    const QAccessible::State a = guarded->state();
    const QAccessible::State b = qt->state();
    QCOMPARE(a.disabled, b.disabled);
    QCOMPARE(a.focusable, b.focusable);
    QCOMPARE(a.editable, b.editable);
    QCOMPARE(a.readOnly, b.readOnly);
    QCOMPARE(a.multiLine, b.multiLine);
    QCOMPARE(a.selectableText, b.selectableText);
    QCOMPARE(a.invisible, b.invisible);
    QCOMPARE(guarded->rect().size(), qt->rect().size());

    QAccessibleTextInterface *ourText = guarded->textInterface();
    QAccessibleTextInterface *qtText = qt->textInterface();
    QVERIFY(ourText && qtText && guarded->editableTextInterface());
    const int count = qtText->characterCount();
    QCOMPARE(ourText->characterCount(), count);
    QCOMPARE(ourText->text(0, count), qtText->text(0, count));
    QCOMPARE(ourText->cursorPosition(), qtText->cursorPosition());
    QCOMPARE(ourText->selectionCount(), qtText->selectionCount());
    for (int offset = 0; offset <= count; ++offset) {
        // Qt's own answer never comes for the word or sentence at the end.
        for (QAccessible::TextBoundaryType boundary : {QAccessible::WordBoundary, QAccessible::SentenceBoundary}) {
            if (offset == count && count > 0) {
                int start = -1, end = -1;
                QCOMPARE(ourText->textAtOffset(offset, boundary, &start, &end), QString());
                QCOMPARE(start, count);
                QCOMPARE(end, count);
            }
        }
        for (QAccessible::TextBoundaryType boundary :
             {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::LineBoundary}) {
            if (offset == count && boundary == QAccessible::WordBoundary)
                continue;
            int ourStart = -1, ourEnd = -1, qtStart = -1, qtEnd = -1;
            const QString at = ourText->textAtOffset(offset, boundary, &ourStart, &ourEnd);
            QCOMPARE(at, qtText->textAtOffset(offset, boundary, &qtStart, &qtEnd));
            QCOMPARE(ourStart, qtStart);
            QCOMPARE(ourEnd, qtEnd);
        }
        // Each character's box: the size Qt gives it, where the control draws
        // it (Qt's own box of a line edit's character starts at the widget's
        // top edge and ignores its frame). The panel's last lines lie below
        // its visible part, as their text does.
        if (offset == count)
            continue; // no character there
        const QRect ourBox = ourText->characterRect(offset);
        const QRect qtBox = qtText->characterRect(offset);
        QCOMPARE(ourBox.size(), qtBox.size());
        if (!ourBox.isNull()) {
            const QRect control(ours->mapToGlobal(QPoint()), ours->size());
            const bool placed = cell == 0 ? control.left() <= ourBox.left() && ourBox.right() <= control.right()
                                                && control.top() <= ourBox.top()
                                          : control.contains(ourBox);
            QVERIFY2(placed, qPrintable(u"character %1 outside its control"_s.arg(offset)));
        }
    }
}

void tst_AssistiveWrites::everyTextBox_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("selected");

    for (const char *kind : {"QLineEdit", "QPlainTextEdit"}) {
        const QString name = QString::fromLatin1(kind);
        // A read-only box over a document still selects its text by mouse.
        const bool readOnlySelects = name != u"QLineEdit"_s;
        QTest::addRow("%s editable", kind) << name << false << true << true << true;
        QTest::addRow("%s read-only", kind) << name << true << true << false << readOnlySelects;
        QTest::addRow("%s disabled", kind) << name << false << false << false << false;
    }
}

// Any text box of the program, once a window exists, takes writes only where
// it would take typing, and selections only where it would take typing or,
// in a box over a document, a selection by mouse.
void tst_AssistiveWrites::everyTextBox()
{
    QFETCH(QString, kind);
    QFETCH(bool, readOnly);
    QFETCH(bool, enabled);
    QFETCH(bool, written);
    QFETCH(bool, selected);

    const Board board("344", "213"); // the window installs the guard
    std::unique_ptr<QWidget> box;
    const auto content = [&box]() -> QString {
        if (auto *line = qobject_cast<QLineEdit *>(box.get()))
            return line->text();
        return static_cast<QPlainTextEdit *>(box.get())->toPlainText();
    };
    if (kind == u"QLineEdit"_s) {
        auto *line = new QLineEdit(u"7"_s);
        line->setReadOnly(readOnly);
        box.reset(line);
    } else {
        auto *plain = new QPlainTextEdit(u"7"_s);
        plain->setReadOnly(readOnly);
        box.reset(plain);
    }
    box->setEnabled(enabled);

    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(box.get());
    Write(iface, Operation::Insert, u"1"_s);
    Write(iface, Operation::Replace, content() + u"2"_s);
    QCOMPARE(content(), written ? u"172"_s : u"7"_s);
    iface->textInterface()->setSelection(0, 0, 1);
    QCOMPARE(iface->textInterface()->selectionCount(), selected ? 1 : 0);
}

void tst_AssistiveWrites::readsWithinTheText_data()
{
    readsAsQtDoes_data();
}

// Offsets far outside the text read as its nearer end does: a tool asking
// about offset 2^31 - 1 gets the answer for the end, at once.
void tst_AssistiveWrites::readsWithinTheText()
{
    QFETCH(int, cell);
    QFETCH(bool, done);

    Board board("344", "213");
    QVERIFY(Shown(board, done));
    QWidget *control = cell == 0 ? static_cast<QWidget *>(board.form->Memo1) : board.Cell(cell);
    QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(control)->textInterface();
    QVERIFY(text);
    const int count = text->characterCount();

    using Read = QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType, int *, int *) const;
    const Read reads[] = {&QAccessibleTextInterface::textBeforeOffset, &QAccessibleTextInterface::textAtOffset,
                          &QAccessibleTextInterface::textAfterOffset};
    for (const int far : {INT_MIN, -3, count + 1, INT_MAX - 1, INT_MAX}) {
        const int near = far < 0 ? 0 : count;
        const QByteArray at = QByteArray::number(far);
        QVERIFY2(text->text(far, INT_MAX) == text->text(near, count), at);
        QVERIFY2(text->text(INT_MIN, far) == text->text(0, near), at);
        QVERIFY2(text->characterRect(far).isNull(), at);
        int start = -9, end = -9, nearStart = -9, nearEnd = -9;
        text->attributes(far, &start, &end);
        text->attributes(near, &nearStart, &nearEnd);
        QVERIFY2(start == nearStart && end == nearEnd, at);
        for (const Read read : reads) {
            for (const auto boundary :
                 {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::LineBoundary}) {
                const QString farText = (text->*read)(far, boundary, &start, &end);
                const QString nearText = (text->*read)(near, boundary, &nearStart, &nearEnd);
                QVERIFY2(farText == nearText && start == nearStart && end == nearEnd, at);
            }
        }
    }
    const int offset = text->offsetAtPoint(QPoint(INT_MAX, INT_MIN));
    QVERIFY(-1 <= offset && offset <= count);
    text->scrollToSubstring(INT_MIN, INT_MAX);
    text->setCursorPosition(INT_MAX);
    QVERIFY(0 <= text->cursorPosition() && text->cursorPosition() <= count);
}

#ifdef NASOBENIE_ATSPI
namespace {

// Stands in for Qt's AT-SPI bridge: keeps the arguments of every call it is
// handed.
class BridgeStandIn final : public QDBusVirtualObject {
public:
    QString introspect(const QString &) const override { return QString(); }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &) override
    {
        Handed << message.arguments();
        return true;
    }
    QList<QVariantList> Handed;
};

} // namespace
#endif

namespace {

// In an expected row, the length of the object's text. The rows are listed
// on every platform, and skipped where there is no AT-SPI.
const QVariant kLength = u"length"_s;

} // namespace

void tst_AssistiveWrites::bridgeCallsWithinTheText_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QVariantList>("handed"); // empty: refused

    const QString text = u"org.a11y.atspi.Text"_s;
    const QString editable = u"org.a11y.atspi.EditableText"_s;
    QTest::newRow("range extents to 2^31 - 1, factor cell")
        << u"factor cell"_s << text << u"GetRangeExtents"_s << QVariantList{0, INT_MAX, 0u}
        << QVariantList{0, kLength, 0u};
    QTest::newRow("range extents beyond both ends, panel")
        << u"panel"_s << text << u"GetRangeExtents"_s << QVariantList{INT_MIN, INT_MAX, 1u}
        << QVariantList{0, kLength, 1u};
    QTest::newRow("range extents to the end (-1), panel")
        << u"panel"_s << text << u"GetRangeExtents"_s << QVariantList{-7, -1, 0u} << QVariantList{0, -1, 0u};
    QTest::newRow("insert past the end, longer than its text, open cell")
        << u"open cell"_s << editable << u"InsertText"_s << QVariantList{INT_MAX - 1, u"2"_s, INT_MAX}
        << QVariantList{kLength, u"2"_s, 1};
    QTest::newRow("insert before the start, negative length, factor cell")
        << u"factor cell"_s << editable << u"InsertText"_s << QVariantList{INT_MIN, u"12"_s, -5}
        << QVariantList{0, u"12"_s, 0};
    QTest::newRow("insert past the end of the window, which has no text")
        << u"window"_s << editable << u"InsertText"_s << QVariantList{INT_MAX - 1, u"2"_s, 1}
        << QVariantList{kLength, u"2"_s, 1};
    QTest::newRow("paste past the end, panel")
        << u"panel"_s << editable << u"PasteText"_s << QVariantList{INT_MAX} << QVariantList{kLength};
    QTest::newRow("delete beyond both ends, factor cell") << u"factor cell"_s << editable << u"DeleteText"_s
                                                          << QVariantList{INT_MIN, INT_MAX} << QVariantList{0, kLength};
    QTest::newRow("cut to the end (-1), panel")
        << u"panel"_s << editable << u"CutText"_s << QVariantList{INT_MAX, -1} << QVariantList{kLength, -1};
    QTest::newRow("range extents with too few arguments")
        << u"factor cell"_s << text << u"GetRangeExtents"_s << QVariantList{0} << QVariantList{};
    QTest::newRow("insert with too few arguments")
        << u"open cell"_s << editable << u"InsertText"_s << QVariantList{0, u"2"_s} << QVariantList{};
    // Every call the bridge reads arguments of, with fewer than it reads.
    const QString properties = u"org.freedesktop.DBus.Properties"_s;
    QTest::newRow("text read with no arguments")
        << u"factor cell"_s << text << u"GetText"_s << QVariantList{} << QVariantList{};
    QTest::newRow("every property read, the interface alone named")
        << u"panel"_s << properties << u"GetAll"_s << QVariantList{text} << QVariantList{};
    QTest::newRow("a value set, the value missing")
        << u"window"_s << properties << u"Set"_s << QVariantList{u"org.a11y.atspi.Value"_s, u"CurrentValue"_s}
        << QVariantList{};
    QTest::newRow("a property read, handed on as it came")
        << u"panel"_s << properties << u"Get"_s << QVariantList{text, u"CaretOffset"_s}
        << QVariantList{text, u"CaretOffset"_s};
    // The interfaces take the other calls' offsets within the text themselves.
    QTest::newRow("text read, handed on as it came")
        << u"panel"_s << text << u"GetText"_s << QVariantList{INT_MIN, INT_MAX} << QVariantList{INT_MIN, INT_MAX};
}

// Qt's bridge acts on the offsets and lengths of a few calls itself, before
// any interface is asked: the handler the guard puts in front of it hands
// them on within the object's text.
void tst_AssistiveWrites::bridgeCallsWithinTheText()
{
#ifndef NASOBENIE_ATSPI
    QSKIP("built without AT-SPI");
#else
    QFETCH(QString, object);
    QFETCH(QString, interface);
    QFETCH(QString, member);
    QFETCH(QVariantList, arguments);
    QFETCH(QVariantList, handed);

    const Board board("344", "213");
    QObject *target = object == u"panel"_s       ? static_cast<QObject *>(board.form->Memo1)
                      : object == u"window"_s    ? static_cast<QObject *>(board.form.get())
                      : object == u"open cell"_s ? board.Cell(10)
                                                 : board.Cell(3);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(target);
    const int length = accessible->textInterface() ? accessible->textInterface()->characterCount()
                                                   : int(accessible->text(QAccessible::Value).size());
    for (QVariant &argument : handed) {
        if (argument == kLength)
            argument = length;
    }

    BridgeStandIn bridge;
    QDBusVirtualObject *bounded = BoundedBridge(&bridge);
    QDBusMessage call = QDBusMessage::createMethodCall(
        u"org.a11y.atspi.Registry"_s, u"/org/a11y/atspi/accessible/%1"_s.arg(QAccessible::uniqueId(accessible)),
        interface, member);
    call.setArguments(arguments);
    bounded->handleMessage(call, QDBusConnection(u"none"_s));
    if (handed.isEmpty()) {
        QCOMPARE(bridge.Handed.size(), 0);
    } else {
        QCOMPARE(bridge.Handed.size(), 1);
        QCOMPARE(bridge.Handed.first(), handed);
    }
#endif
}

QTEST_MAIN(tst_AssistiveWrites)
#include "tst_assistivewrites.moc"
