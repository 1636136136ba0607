#pragma once

// The hostile-text fixtures: logger.ini files whose text tries every way in
// which a value could fail to read back as it was written. One table, for
// every test that must hold over all of them; the files are in
// tests/support/hostile-text.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

#include <array>

struct THostileText
{
    const char *Row;  // what the file tries
    const char *File; // in tests/support/hostile-text
};

inline constexpr std::array<THostileText, 5> HostileTexts = {{
    {"UTF-16 with unpaired surrogates, a pair and a lone half at the width limit",
     "utf-16-unpaired.ini"},
    {"Windows-1252 with every byte 0x80-0x9F, no-break spaces, bytes that look like UTF-8",
     "windows-1252-high.ini"},
    {"UTF-8 with a mark, U+FEFF starting values of later lines, C1 controls", "utf-8-mark.ini"},
    {"quoted values and blanks at either end", "quoted.ini"},
    {"names and modes at and beyond the width limit", "width-limit.ini"},
}};

inline QByteArray HostileText(const QString &file)
{
    QFile in(QStringLiteral(LW_HOSTILE_TEXT_DIR "/") + file);
    if (!in.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(file));
    return in.readAll();
}

// The table as a test's data: one row per fixture, its bytes in "ini".
inline void AddHostileTextRows()
{
    QTest::addColumn<QByteArray>("ini");
    for (const THostileText &text : HostileTexts)
        QTest::newRow(text.Row) << HostileText(QString::fromLatin1(text.File));
}
