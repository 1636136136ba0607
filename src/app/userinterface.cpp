/*
 * Command-line switch matching, terminal-safe text and word wrapping: free functions that each
 * work on their input alone, with no shared state.
 */
#include "app/userinterface.h"

#include "platform/asciicase.h"

#include <algorithm>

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
    // Control means C0 codes except the line break, DEL, and the C1 range 0x80 to 0x9F, judged per
    // UTF-16 unit; ESC (0x1B) becomes "^[" because 0x1B + 0x40 is '['.
    const auto isControl = [](QChar c) {
        const char16_t code = c.unicode();
        return (code < 0x20 && code != u'\n') || (code >= 0x7F && code < 0xA0);
    };
    // Text without a control character is returned as it came, without building a new string.
    if (std::none_of(text.begin(), text.end(), isControl))
        return text;
    QString printable;
    printable.reserve(text.size() + 8);
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (!isControl(c))
            printable += c;
        else if (code < 0x20)
            printable += QLatin1Char('^') + QChar(char16_t(code + 0x40));
        else if (code == 0x7F)
            printable += QStringLiteral("^?");
        else
            printable += QStringLiteral("\\x") + QString::number(code, 16).toUpper();
    }
    return printable;
}

QStringList WrapText(const QString &text, int width)
{
    QStringList lines;
    QString current;
    // Runs of blanks collapse to one; a word wider than width still gets a line of its own,
    // because current is empty when it arrives.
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
