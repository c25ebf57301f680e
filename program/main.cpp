// SPDX-License-Identifier: MIT
#include "accessibility/accessiblewindow.h"
#include "commandline.h"
#include "nasobenie/version.h"
#include "qttexts.h"
#include "webpage.h"
#include "window/form1.h"
#include "window/layout.h"
#include "windowsstart.h"

#include <QApplication>
#include <QTranslator>

#include <optional>

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("nasobenie"));
    QCoreApplication::setApplicationVersion(QStringLiteral(NASOBENIE_VERSION));
    WindowsStart::AttachParentConsole(argc);
    if (const std::optional<int> exitCode = AnswerCommandLine(argc, argv))
        return *exitCode;

    QApplication app(argc, argv);
    WindowsStart::LoadShippedFonts();
    WebPage::LoadEmbeddedFonts();
    QTranslator qtTexts;
    LoadSlovakQtTexts(qtTexts);
    // Ties the window to its desktop entry and icon in the desktop's task list.
    QApplication::setDesktopFileName(QStringLiteral(NASOBENIE_APP_ID));

    // The window's font as the default too: every new edit box lays out its
    // empty text in the default font before it takes the window's, and the
    // system's default font would otherwise be looked up and loaded for that
    // alone.
    QApplication::setFont(Layout::PixelFont(Layout::kWindowFontPixels));

    // Before any widget exists, so that every text box answers through it.
    InstallAccessibleGuard();
    TForm1 form;
    const AccessibleWindow accessible(form);
    WebPage::Prepare(form);
    form.show();
    return QApplication::exec();
}
