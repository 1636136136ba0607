#include "app/userinterface.h"

#include "platform/asciicase.h"

#include <algorithm>

QString DialogTitle(TDialogType type)
{
    switch (type) {
    case TDialogType::Warning:
        return QStringLiteral("Warning");
    case TDialogType::Error:
        return QStringLiteral("Error");
    case TDialogType::Information:
        return QStringLiteral("Information");
    case TDialogType::Confirmation:
        return QStringLiteral("Confirm");
    }
    return QString();
}

QString ButtonName(TButton button)
{
    switch (button) {
    case TButton::Yes:
        return QStringLiteral("Yes");
    case TButton::No:
        return QStringLiteral("No");
    case TButton::Ok:
        return QStringLiteral("OK");
    case TButton::Cancel:
        return QStringLiteral("Cancel");
    case TButton::None:
        break;
    }
    return QString();
}

TButton EscapeButton(TButtons buttons)
{
    if (buttons.testFlag(TButton::Cancel))
        return TButton::Cancel;
    if (buttons.testFlag(TButton::No))
        return TButton::No;
    return TButton::Ok;
}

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
    const auto isControl = [](QChar c) {
        const char16_t code = c.unicode();
        return (code < 0x20 && code != u'\n') || (code >= 0x7F && code < 0xA0);
    };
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
