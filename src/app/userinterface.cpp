#include "app/userinterface.h"

namespace {

// Upper case for the letters A to Z only; every other character is kept.
QChar FoldAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') ? QChar(char16_t(u - u'a' + u'A')) : c;
}

bool SameTextAscii(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (FoldAsciiLetter(a[i]) != FoldAsciiLetter(b[i]))
            return false;
    }
    return true;
}

} // namespace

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
        if ((lead == u'/' || lead == u'-') && SameTextAscii(QStringView(argument).mid(1), name))
            return true;
    }
    return false;
}
