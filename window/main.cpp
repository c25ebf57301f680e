// SPDX-License-Identifier: MIT
#include "form1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("nasobenie"));
    QApplication::setApplicationVersion(QStringLiteral(LONGMUL_VERSION));

    TForm1 form;
    form.show();
    return QApplication::exec();
}
