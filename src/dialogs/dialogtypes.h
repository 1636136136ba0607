#pragma once

#include <QFlags>
#include <QString>

#include <array>

// The vocabulary of the program's questions: the four dialog types and the
// four buttons, shared by the wizard, the windows and the terminal.

enum class TDialogType { Warning, Error, Information, Confirmation };

enum class TButton { None = 0, Yes = 1, No = 2, Ok = 4, Cancel = 8 };
Q_DECLARE_FLAGS(TButtons, TButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(TButtons)

// The order in which every front-end shows a question's buttons.
inline constexpr std::array<TButton, 4> ButtonOrder = {TButton::Yes, TButton::No, TButton::Ok,
                                                       TButton::Cancel};
// "Yes", "No", "OK", "Cancel"; empty for None.
QString ButtonName(TButton button);

// "Warning", "Error", "Information", "Confirm".
QString DialogTitle(TDialogType type);
// Escape chooses Cancel if offered, otherwise No, otherwise OK.
TButton EscapeButton(TButtons buttons);
