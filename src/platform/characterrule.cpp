/*
 * Finds the first character the character rule refuses and words the refusal, naming the character
 * by its code point.
 */
#include "characterrule.h"

namespace Platform {

qsizetype FirstNonPlainCharacter(QStringView text)
{
    // Steps by whole characters, so a surrogate pair is judged as one and the index returned is a
    // character's first unit. For "a", then U+1F600, then a carriage return, it returns 3.
    for (qsizetype i = 0; i < text.size();) {
        const TCharacter character = CharacterAt(text, i);
        if (character.Kind != TCharacterKind::Plain)
            return i;
        i += character.Units;
    }
    return -1;
}

QString CodePointName(char32_t code)
{
    // Gives at least four hex digits in upper case: 0xD gives "U+000D" and 0x1F600 gives
    // "U+1F600".
    return QStringLiteral("U+%1").arg(qulonglong(code), 4, 16, QLatin1Char('0')).toUpper();
}

QString CharacterRefusal(const TCharacter &character)
{
    const QString name = CodePointName(character.Code);
    switch (character.Kind) {
    case TCharacterKind::Control:
        return QStringLiteral("The control character %1 cannot be used in text.").arg(name);
    case TCharacterKind::ByteOrderMark:
        return QStringLiteral("The invisible character %1 cannot be used in text: logger.ini's "
                              "readers take it for a byte-order mark and drop it.")
            .arg(name);
    case TCharacterKind::UnpairedSurrogate:
        return QStringLiteral("The unpaired surrogate %1 cannot be used in text: it is only half "
                              "of a character.")
            .arg(name);
    case TCharacterKind::Plain:
        break;
    }
    return QString();
}

} // namespace Platform
