#pragma once

#include <QFlags>
#include <QString>
#include <QStringList>

#include <array>

// The operations through which start-up and the wizard reach the operator.
// Implemented once with Qt dialogs, once as a scripted test double and once
// for a plain terminal.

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
// True if some argument is "/" or "-" followed by the name, ignoring case (A-Z).
bool HasSwitch(const QStringList &arguments, const QString &name);
// Text as it may go to a terminal: every control character but the line
// break made visible ("^[" for ESC, "^?" for DEL, "\x9B" for a C1 control),
// so that text from logger.ini or the input cannot move the cursor, clear
// the screen or retitle the window.
QString PrintableText(const QString &text);

class TUserInterface
{
public:
    virtual ~TUserInterface() = default;

    // A modal question; buttons shown in the order Yes, No, OK, Cancel.
    virtual TButton AskQuestion(const QString &text, TDialogType type, TButtons buttons,
                                TButton defaultButton) = 0;
    virtual void ShowNotice(const QString &text, TDialogType type) = 0;
    // Closes the main window, which ends the program.
    virtual void CloseMainWindow() = 0;
    virtual void ShowLineSettingsModal(int height) = 0;
    virtual int ScreenHeight() = 0;
    virtual void ProcessPendingEvents() = 0;
    virtual bool HasCommandLineSwitch(const QString &name) = 0;

    // The main window's caption and its three read-only fields.
    virtual void SetMainCaption(const QString &caption) = 0;
    virtual void ShowMainFields(const QString &appVersion, const QString &modelName,
                                const QString &recordingPath) = 0;
};
