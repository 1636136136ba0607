#include "app/textutil.h"

#include "platform/asciicase.h"
#include "platform/characterrule.h"

bool HasSwitch(const QStringList &arguments, const QString &name)
{
    for (const QString &argument : arguments) {
        if (argument.size() < 2)
            continue;
        const QChar lead = argument.front();
        if ((lead == u'/' || lead == u'-') &&
            Platform::EqualsIgnoringAsciiCase(QStringView(argument).mid(1), name))
            return true;
    }
    return false;
}

QString PrintableText(const QString &text)
{
    // The line break is the one character the terminal's text may keep.
    const auto kept = [](const Platform::TCharacter &character) {
        return character.Kind == Platform::TCharacterKind::Plain || character.Code == u'\n';
    };
    qsizetype first = 0;
    while (first < text.size()) {
        const Platform::TCharacter character = Platform::CharacterAt(text, first);
        if (!kept(character))
            break;
        first += character.Units;
    }
    if (first == text.size())
        return text;
    QString printable = text.left(first);
    printable.reserve(text.size() + 8);
    for (qsizetype i = first; i < text.size();) {
        const Platform::TCharacter character = Platform::CharacterAt(text, i);
        const char32_t code = character.Code;
        if (kept(character))
            printable += QStringView(text).mid(i, character.Units);
        else if (code < 0x20)
            printable += QLatin1Char('^') + QChar(char16_t(code + 0x40));
        else if (code == 0x7F)
            printable += QStringLiteral("^?");
        else if (character.Kind == Platform::TCharacterKind::Control)
            printable += QStringLiteral("\\x") + QString::number(code, 16).toUpper();
        else
            printable += QStringLiteral("\\u") + QString::number(code, 16).toUpper();
        i += character.Units;
    }
    return printable;
}

QStringList WrapText(const QString &text, int width)
{
    QStringList lines;
    QString current;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        if (!current.isEmpty() && current.size() + 1 + word.size() > width) {
            lines << current;
            current.clear();
        }
        current += (current.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    lines << current;
    return lines;
}
