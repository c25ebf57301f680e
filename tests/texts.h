// SPDX-License-Identifier: MIT
#pragma once

// The expected texts of the tests, read from tests/texts.json: name -> text,
// with placeholders written {name}.

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <initializer_list>
#include <utility>

inline const QJsonObject &TestTexts()
{
    static const QJsonObject texts = [] {
        QFile file(QStringLiteral(NASOBENIE_TEST_TEXTS));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", NASOBENIE_TEST_TEXTS);
        return QJsonDocument::fromJson(file.readAll()).object();
    }();
    return texts;
}

// The text named key with its placeholders filled in; a name that the table
// lacks stops the test run, so that no expectation is silently empty.
inline QString TestText(const char *key, std::initializer_list<std::pair<const char *, QString>> values = {})
{
    const QJsonValue value = TestTexts().value(QString::fromLatin1(key));
    if (!value.isString())
        qFatal("tests/texts.json has no text %s", key);
    QString text = value.toString();
    for (const auto &[name, replacement] : values)
        text.replace(u'{' + QString::fromLatin1(name) + u'}', replacement);
    return text;
}
