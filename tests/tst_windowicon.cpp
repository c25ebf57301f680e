// SPDX-License-Identifier: MIT
// The window carries the program's icon in the sizes a title bar and a task
// list use, rendered from resources/icon.svg and built into the program, so
// that they show it without an SVG plugin.

#include "board.h"

#include <QIcon>
#include <QImage>
#include <QTest>

class TestWindowIcon : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void iconInEverySize_data()
    {
        QTest::addColumn<int>("size");
        for (int size : {16, 32, 48, 64})
            QTest::addRow("%d px", size) << size;
    }

    void iconInEverySize()
    {
        QFETCH(int, size);
        Board board("344", "213");
        const QIcon icon = board.form->windowIcon();
        QVERIFY(icon.availableSizes().contains(QSize(size, size)));

        const QImage image = icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(size, size));
        // The drawing, not a blank: opaque paper and the red digits.
        bool opaque = false;
        bool red = false;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const QColor colour = image.pixelColor(x, y);
                opaque = opaque || colour.alpha() == 255;
                red =
                    red || (colour.alpha() > 128 && colour.red() > 160 && colour.green() < 110 && colour.blue() < 110);
            }
        }
        QVERIFY(opaque);
        QVERIFY(red);
    }
};

QTEST_MAIN(TestWindowIcon)
#include "tst_windowicon.moc"
