#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <algorithm>

// Texts held end to end in one byte string, for the records a save keeps of
// up to 99,999 rows: a head byte with the wide flag and the length in UTF-16
// code units (or LongText, then the length in four bytes), then one byte a
// unit when no unit is beyond U+00FF (names and values nearly always), else
// the units themselves. Every text comes back exactly.
namespace Platform::PackedText {

inline constexpr quint8 WideText = 0x80;
inline constexpr quint8 LongText = 0x7F;

// Where a stored text lies.
struct TStored
{
    qsizetype Begin = 0;
    qint32 Length = 0;
    bool Wide = false;
};

inline void Put(QByteArray &bytes, QStringView text)
{
    const bool narrow =
        std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
    const auto length = qint32(text.size());
    const quint8 wide = narrow ? 0 : WideText;
    if (length < LongText) {
        bytes += char(wide | quint8(length));
    } else {
        bytes += char(wide | LongText);
        bytes.append(reinterpret_cast<const char *>(&length), sizeof length);
    }
    if (narrow) {
        const qsizetype at = bytes.size();
        bytes.resize(at + length);
        std::transform(text.begin(), text.end(), bytes.data() + at,
                       [](QChar c) { return char(c.unicode()); });
    } else {
        bytes.append(reinterpret_cast<const char *>(text.utf16()),
                     qsizetype(length) * qsizetype(sizeof(char16_t)));
    }
}

// The text at `at`; `at` moves past it.
inline TStored Skip(const QByteArray &bytes, qsizetype &at)
{
    const auto head = quint8(bytes[at++]);
    qint32 length = head & LongText;
    if (length == LongText) {
        std::copy_n(bytes.constData() + at, sizeof length, reinterpret_cast<char *>(&length));
        at += qsizetype(sizeof length);
    }
    const TStored stored{at, length, (head & WideText) != 0};
    at += stored.Wide ? qsizetype(length) * qsizetype(sizeof(char16_t)) : length;
    return stored;
}

inline QString Text(const QByteArray &bytes, const TStored &stored)
{
    const char *text = bytes.constData() + stored.Begin;
    if (!stored.Wide)
        return QString::fromLatin1(text, stored.Length);
    QString wide(stored.Length, Qt::Uninitialized);
    std::copy_n(text, qsizetype(stored.Length) * qsizetype(sizeof(char16_t)),
                reinterpret_cast<char *>(wide.data()));
    return wide;
}

inline QString Next(const QByteArray &bytes, qsizetype &at)
{
    return Text(bytes, Skip(bytes, at));
}

// Whether the text at `at` is this one, compared without a copy when it is
// narrow; `at` moves past it.
inline bool NextIs(const QByteArray &bytes, qsizetype &at, QStringView text)
{
    const TStored stored = Skip(bytes, at);
    if (stored.Wide)
        return Text(bytes, stored) == text;
    if (stored.Length != text.size())
        return false;
    const char *narrow = bytes.constData() + stored.Begin;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].unicode() != uchar(narrow[i]))
            return false;
    }
    return true;
}

} // namespace Platform::PackedText
