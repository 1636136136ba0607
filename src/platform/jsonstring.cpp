#include "jsonstring.h"

#include "characterrule.h"

namespace Platform {

namespace {

bool IsCopiedAsIs(char16_t unit)
{
    return unit >= 0x20 && unit < 0x7F && unit != u'"' && unit != u'\\';
}

void AppendEscape(QByteArray &utf8, char32_t unit)
{
    static const char hex[] = "0123456789abcdef";
    const char escape[] = {'\\',
                           'u',
                           hex[(unit >> 12) & 0xF],
                           hex[(unit >> 8) & 0xF],
                           hex[(unit >> 4) & 0xF],
                           hex[unit & 0xF]};
    utf8.append(escape, sizeof escape);
}

// The lead byte carries the top bits and each following byte six bits under 0x80. For example,
// U+00E9 gives 0xC3 then 0xA9.
void AppendUtf8(QByteArray &utf8, char32_t code)
{
    if (code < 0x800) {
        utf8 += char(0xC0 | (code >> 6));
    } else if (code < 0x10000) {
        utf8 += char(0xE0 | (code >> 12));
        utf8 += char(0x80 | ((code >> 6) & 0x3F));
    } else {
        utf8 += char(0xF0 | (code >> 18));
        utf8 += char(0x80 | ((code >> 12) & 0x3F));
        utf8 += char(0x80 | ((code >> 6) & 0x3F));
    }
    utf8 += char(0x80 | (code & 0x3F));
}

} // namespace

void AppendJsonString(QByteArray &utf8, QStringView text)
{
    utf8 += '"';
    for (qsizetype i = 0; i < text.size();) {
        // Printable ASCII, nearly all text, goes out in runs as it is.
        qsizetype run = i;
        while (run < text.size() && IsCopiedAsIs(text[run].unicode()))
            ++run;
        if (run > i) {
            // Grows the buffer once for the whole run, then fills it through a pointer.
            const qsizetype at = utf8.size();
            utf8.resize(at + run - i);
            char *out = utf8.data() + at;
            for (; i < run; ++i)
                *out++ = char(text[i].unicode());
            continue;
        }
        const char16_t unit = text[i].unicode();
        if (unit == u'"' || unit == u'\\') {
            utf8 += '\\';
            utf8 += char(unit);
            ++i;
            continue;
        }
        const TCharacter character = CharacterAt(text, i);
        if (character.Kind == TCharacterKind::Plain)
            AppendUtf8(utf8, character.Code);
        else
            AppendEscape(utf8, character.Code);
        // Moves past every unit the character took, so both halves of a surrogate pair are
        // consumed together.
        i += character.Units;
    }
    utf8 += '"';
}

QString JsonString(QStringView text)
{
    QByteArray utf8;
    // Exact for all-ASCII text: each unit is one byte, plus the two quotes.
    utf8.reserve(text.size() + 2);
    AppendJsonString(utf8, text);
    return QString::fromUtf8(utf8);
}

} // namespace Platform
