#pragma once

#include "dialogs/dialogtypes.h"

#include <QString>
#include <QStringList>

// The operations through which start-up and the wizard reach the operator.
// Implemented once with Qt dialogs, once as a scripted test double and once
// for a plain terminal.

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
    // A question whose text names a folder: the same question, and a
    // front-end may add where that folder is on this machine.
    virtual TButton AskAboutFolder(const QString &text, TDialogType type, TButtons buttons,
                                   TButton defaultButton, const QString & /*folder*/)
    {
        return AskQuestion(text, type, buttons, defaultButton);
    }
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
