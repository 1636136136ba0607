#pragma once

#include "app/userinterface.h"

#include <QPointer>
#include <QStringList>

class QWidget;
class TLoggerSettings;
class TSaveWaitDialog;

// What the Qt user interface needs of the main window, which owns it: the
// window itself (the dialogs' parent), its three fields, its closing and the
// settings it loaded.
class TMainWindowView
{
public:
    virtual QWidget &Window() = 0;
    virtual void ShowFields(const QString &appVersion, const QString &modelName,
                            const QString &recordingPath) = 0;
    // Closes the window, which ends the program.
    virtual void RequestClose() = 0;
    // The settings loaded at start-up; nullptr before.
    virtual const TLoggerSettings *LoadedSettings() = 0;

protected:
    ~TMainWindowView() = default;
};

// The user-interface operations over Qt: modal message dialogs, the main
// window's caption and fields, and the line settings window.
class TQtUserInterface : public TUserInterface
{
public:
    // arguments: the command line after the program name.
    TQtUserInterface(TMainWindowView &window, QStringList arguments);

    TButton AskQuestion(TQuestionKey key, const QString &text, TDialogType type, TButtons buttons,
                        TButton defaultButton) override;
    void ShowNotice(const QString &text, TDialogType type) override;
    void ShowSaveWait(const TRetryWait &wait) override;
    void EndSaveWait() override;
    void CloseMainWindow() override;
    void ShowLineSettingsModal(int height) override;
    int ScreenHeight() override;
    void ProcessPendingEvents() override;
    bool HasCommandLineSwitch(const QString &name) override;
    void SetMainCaption(const QString &caption) override;
    void ShowMainFields(const QString &appVersion, const QString &modelName,
                        const QString &recordingPath) override;

private:
    TMainWindowView &m_window;
    QStringList m_arguments;
    QPointer<TSaveWaitDialog> m_saveWait; // while a save waits
};
