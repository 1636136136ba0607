#pragma once

#include <QString>
#include <QStringView>

// The one rule of which characters text may hold so that logger.ini gives it
// back as written, and of the blanks that come off its ends. Every editor of
// text refuses what the rule names, the terminal and --show make it visible,
// and the JSON string writer escapes it.
namespace Platform {

// The blanks: space and tab. The profile's reader takes them off the ends of
// a value, and the terminal off the ends of a typed value; every other
// character, a no-break space among them, is part of the text.
constexpr bool IsBlank(char16_t unit)
{
    return unit == u' ' || unit == u'\t';
}

// Text without the blanks at its ends.
inline QStringView TrimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin].unicode()))
        ++begin;
    while (end > begin && IsBlank(text[end - 1].unicode()))
        --end;
    return text.mid(begin, end - begin);
}

// C0 controls (U+0000 to U+001F), DEL and C1 controls (U+0080 to U+009F).
constexpr bool IsControlCharacter(char32_t code)
{
    return code < 0x20 || (code >= 0x7F && code < 0xA0);
}

enum class TCharacterKind {
    Plain,             // reads back as written
    Control,           // IsControlCharacter
    ByteOrderMark,     // U+FEFF: a reader takes it for a byte-order mark and drops it
    UnpairedSurrogate, // half of a character: no UTF-8 or code page can carry it
};

struct TCharacter
{
    char32_t Code = 0;   // a surrogate pair as the one character it makes
    qsizetype Units = 1; // UTF-16 code units: 2 for a pair
    TCharacterKind Kind = TCharacterKind::Plain;
};

// The character that begins at text[i]. Inline: the JSON writer asks it for
// every character beyond ASCII of tens of thousands of rows.
inline TCharacter CharacterAt(QStringView text, qsizetype i)
{
    const char16_t unit = text[i].unicode();
    if (QChar::isSurrogate(unit)) {
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            return {QChar::surrogateToUcs4(unit, text[i + 1].unicode()), 2, TCharacterKind::Plain};
        return {unit, 1, TCharacterKind::UnpairedSurrogate};
    }
    if (IsControlCharacter(unit))
        return {unit, 1, TCharacterKind::Control};
    if (unit == 0xFEFF)
        return {unit, 1, TCharacterKind::ByteOrderMark};
    return {unit, 1, TCharacterKind::Plain};
}

// Where text first holds a character that is not Plain; -1 when it holds none.
qsizetype FirstNonPlainCharacter(QStringView text);

// A character's number as "U+000D", "U+D800" or "U+1F600".
QString CodePointName(char32_t code);

// Why an editor refuses a character that is not Plain, naming it:
// "The control character U+000D cannot be used in text."
QString CharacterRefusal(const TCharacter &character);

} // namespace Platform
