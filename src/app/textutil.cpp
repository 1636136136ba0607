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

namespace {

// Where the word that begins at start ends: at the next blank.
qsizetype WordEnd(const QString &text, qsizetype start)
{
    qsizetype end = start;
    while (end < text.size() && text[end] != u' ')
        ++end;
    return end;
}

} // namespace

QStringList WrapText(const QString &text, int width)
{
    QStringList lines;
    QString current;
    qsizetype at = 0;
    while (at < text.size()) {
        // The blanks before the next word: kept inside a line, so that a
        // quoted value or an example keeps its spacing; dropped at a break.
        qsizetype start = at;
        while (start < text.size() && text[start] == u' ')
            ++start;
        qsizetype end = WordEnd(text, start);
        if (start == end)
            break;
        // A value in double quotes is not broken where it fits on a line.
        if (text.mid(start, end - start).count(u'"') % 2 != 0) {
            const qsizetype close = text.indexOf(u'"', end);
            if (close > 0 && WordEnd(text, close) - start <= width)
                end = WordEnd(text, close);
        }
        const QStringView blanks = QStringView(text).mid(at, start - at);
        const QStringView word = QStringView(text).mid(start, end - start);
        if (current.isEmpty()) {
            current = word.toString();
        } else if (current.size() + blanks.size() + word.size() > width) {
            lines << current;
            current = word.toString();
        } else {
            current += blanks;
            current += word;
        }
        at = end;
    }
    lines << current;
    return lines;
}
