// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

// Qt's own texts (the context menus of the text boxes above all) in Slovak,
// like the rest of the window, whatever language the system speaks: Qt's
// Slovak catalogue from the translations folder beside the program, where
// the Windows build ships it, or else from Qt's own translations folder
// (Debian's qt6-translations-l10n). Needs the application object; the
// translator must outlive it. False, and Qt's texts stay English, when
// neither folder has the catalogue.
inline bool LoadSlovakQtTexts(QTranslator &translator)
{
    const QString folders[] = {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
                               QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString &folder : folders) {
        if (translator.load(QStringLiteral("qtbase_sk"), folder))
            return QCoreApplication::installTranslator(&translator);
    }
    return false;
}
