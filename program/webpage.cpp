// SPDX-License-Identifier: MIT
#include "webpage.h"

#include "window/form1.h"
#include "window/memo.h"
#include "window/radiogroup.h"

#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>

#include <emscripten/bind.h>

#include <string>

namespace {

// Lets the page read the window as JSON through an Emscripten binding, and fits font and frame to
// the browser. Prepare stores the form in this QPointer, which turns null when the form is
// destroyed, so a call before Prepare or after the form is gone gets an empty object.
QPointer<const TForm1> exposedForm;

// The window as the learner sees it: each cell's text, whether it is
// enabled and whether it has the focus; the panel's lines; the base's index.
std::string WindowState()
{
    QJsonObject state;
    const TForm1 *form = exposedForm.data();
    if (!form)
        return "{}";
    QJsonArray cells;
    // Cells are numbered from 1, so cell 1 lands at index 0 of the JSON array.
    for (int number = 1; number <= kCellCount; ++number) {
        const QLineEdit *cell = form->Edit(number);
        cells.append(QJsonObject{{QStringLiteral("text"), cell->text()},
                                 {QStringLiteral("enabled"), cell->isEnabled()},
                                 {QStringLiteral("focus"), cell->hasFocus()}});
    }
    state.insert(QStringLiteral("cells"), cells);
    QJsonArray panel;
    for (int line = 0; line < form->Memo1->LineCount(); ++line)
        panel.append(form->Memo1->Line(line));
    state.insert(QStringLiteral("panel"), panel);
    state.insert(QStringLiteral("baseIndex"), form->RadioGroup1->ItemIndex());
    return QJsonDocument(state).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace

namespace WebPage {

void LoadEmbeddedFonts()
{
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/LiberationSans-Regular.ttf"));
}

void Prepare(TForm1 &form)
{
    // Changing a window flag hides a widget already shown, so this has to come before main calls
    // show().
    form.setWindowFlag(Qt::FramelessWindowHint);
    exposedForm = &form;
}

} // namespace WebPage

EMSCRIPTEN_BINDINGS(nasobenie)
{
    // The page gets a JavaScript string, which it must still parse as JSON.
    emscripten::function("nasobenieWindow", &WindowState);
}
