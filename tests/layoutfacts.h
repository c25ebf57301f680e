// SPDX-License-Identifier: MIT
#pragma once

// The layout the tests expect, read from tests/layout.json: where every
// control stands and how large it is, in pixels at 96 dpi from the top-left
// corner of the client area, the fonts, the panel's line count and the ink of
// the factor digits. The tests' own table, written apart from the program's
// layout so that a control moved in the program fails the tests; the Python
// tests read the same file through tests/layout.py.

#include "jsontable.h"

#include <QColor>
#include <QHash>
#include <QJsonArray>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#ifndef NASOBENIE_LAYOUT_JSON
#error "NASOBENIE_LAYOUT_JSON must name tests/layout.json"
#endif

namespace layout {

struct Control {
    // A label sizes itself to its text: only its place is fixed, its size invalid.
    QRect Box;
    int FontPixels = 0;
};

struct Table {
    QString FontFamily;
    QRect Window;
    int WindowFontPixels = 0;
    QSize CellSize;
    int CellFontPixels = 0;
    QPoint Cells[26]; // [1..25]
    QHash<QString, Control> Controls;
    int PanelLines = 0;
    QColor Red;
    QColor Black;
};

inline const Table &Read()
{
    static const Table table = [] {
        constexpr const char *path = NASOBENIE_LAYOUT_JSON;
        using namespace jsontable;
        const QJsonObject root = jsontable::Read(path).object();
        const auto point = [&](const QJsonValue &value, const char *what) {
            const auto [x, y] = Pair(path, value, what);
            return QPoint(x, y);
        };
        const auto size = [&](const QJsonValue &value, const char *what) {
            const auto [width, height] = Pair(path, value, what);
            return QSize(width, height);
        };
        const auto colour = [&](const char *name) {
            const QJsonArray rgb = Entry(path, Entry(path, root, "ink").toObject(), name).toArray();
            if (rgb.size() != 3)
                Fail(path, QByteArray("ink ") + name + " is not three numbers");
            return QColor(Number(path, rgb[0], name), Number(path, rgb[1], name), Number(path, rgb[2], name));
        };

        Table t;
        t.FontFamily = jsontable::Text(path, Entry(path, root, "font_family"), "font_family");
        const QJsonObject window = Entry(path, root, "window").toObject();
        t.Window = QRect(point(Entry(path, window, "place"), "window place"),
                         size(Entry(path, window, "size"), "window size"));
        t.WindowFontPixels = Number(path, Entry(path, window, "font_pixels"), "window font");
        const QJsonObject cell = Entry(path, root, "cell").toObject();
        t.CellSize = size(Entry(path, cell, "size"), "cell size");
        t.CellFontPixels = Number(path, Entry(path, cell, "font_pixels"), "cell font");
        const QJsonArray cells = Entry(path, root, "cells").toArray();
        if (cells.size() != 25)
            Fail(path, "cells does not list 25 places");
        for (int number = 1; number <= 25; ++number)
            t.Cells[number] = point(cells[number - 1], "a cell's place");
        const QJsonObject controls = Entry(path, root, "controls").toObject();
        for (auto entry = controls.begin(); entry != controls.end(); ++entry) {
            const QJsonObject control = entry.value().toObject();
            const QPoint place = point(Entry(path, control, "place"), "a control's place");
            const QJsonValue extent = control.value(QLatin1StringView("size"));
            const int font = Number(path, Entry(path, control, "font_pixels"), "a control's font");
            t.Controls.insert(entry.key(),
                              {QRect(place, extent.isUndefined() ? QSize() : size(extent, "a control's size")), font});
        }
        t.PanelLines = Number(path, Entry(path, root, "panel_lines"), "panel_lines");
        t.Red = colour("red");
        t.Black = colour("black");
        return t;
    }();
    return table;
}

// The box of Edit1 to Edit25.
inline QRect CellBox(int cell)
{
    return QRect(Read().Cells[cell], Read().CellSize);
}

// A control other than a cell, by its object name; stops the test if the
// table has none of that name.
inline const Control &ControlNamed(const QString &name)
{
    const auto found = Read().Controls.constFind(name);
    if (found == Read().Controls.constEnd())
        jsontable::Fail(NASOBENIE_LAYOUT_JSON, "has no control " + name.toUtf8());
    return *found;
}

} // namespace layout
