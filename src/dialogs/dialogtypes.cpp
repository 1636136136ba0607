/*
 * Maps dialog types and buttons to their English captions, and picks the button that Escape stands
 * for.
 */
#include "dialogs/dialogtypes.h"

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
    // Reached only for a value outside the enumeration, which gets an empty title.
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
    // When neither Cancel nor No is offered, OK is returned even if OK itself is not among the
    // buttons.
    return TButton::Ok;
}
