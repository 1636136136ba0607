#pragma once

#include <QString>
#include <QStringView>

// Letter case as the recorder's files see it: only the letters A to Z have a
// case; every other character, accented letters included, is its own.
namespace Platform {

constexpr char16_t FoldAsciiUpper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
}

constexpr char16_t LowerAsciiLetter(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

inline QString UpperAscii(QString text)
{
    for (QChar &c : text)
        c = QChar(FoldAsciiUpper(c.unicode()));
    return text;
}

inline QString LowerAscii(QString text)
{
    for (QChar &c : text)
        c = QChar(LowerAsciiLetter(c.unicode()));
    return text;
}

inline bool EqualsIgnoringAsciiCase(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (FoldAsciiUpper(a[i].unicode()) != FoldAsciiUpper(b[i].unicode()))
            return false;
    }
    return true;
}

} // namespace Platform
