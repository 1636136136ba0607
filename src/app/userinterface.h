#pragma once

#include "app/questionkeys.h"
#include "dialogs/dialogtypes.h"

#include <QString>

struct TRetryWait;

// The operations through which start-up and the wizard reach the operator.
// Implemented once with Qt dialogs, once as a scripted test double and once
// for a plain terminal.
class TUserInterface
{
public:
    virtual ~TUserInterface() = default;

    // A modal question; buttons shown in the order Yes, No, OK, Cancel. The
    // key names the question for the terminal and its scripts.
    virtual TButton AskQuestion(TQuestionKey key, const QString &text, TDialogType type,
                                TButtons buttons, TButton defaultButton) = 0;
    // A question whose text names a folder: the same question, and a
    // front-end may add where that folder is on this machine.
    virtual TButton AskAboutFolder(TQuestionKey key, const QString &text, TDialogType type,
                                   TButtons buttons, TButton defaultButton,
                                   const QString & /*folder*/)
    {
        return AskQuestion(key, text, type, buttons, defaultButton);
    }
    virtual void ShowNotice(const QString &text, TDialogType type) = 0;
    // One line saying what just happened (a save, the disk's figures, the
    // space budget's result), for a front-end that keeps a running account;
    // the windows show nothing.
    virtual void ShowStatus(const QString & /*text*/) {}
    // A save is about to pause before its next attempt at a part of
    // logger.ini (called before every pause), and the save is over (called
    // once after every save); the windows show the wait while it lasts.
    virtual void ShowSaveWait(const TRetryWait & /*wait*/) {}
    virtual void EndSaveWait() {}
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
