#pragma once

#include "app/userinterface.h"

#include <QPointer>
#include <QStringList>

class TFrmMain;
class TSaveWaitDialog;

// The user-interface operations over Qt: modal message dialogs, the main
// window's caption and fields, and the line settings window.
class TQtUserInterface : public TUserInterface
{
public:
    // arguments: the command line after the program name.
    TQtUserInterface(TFrmMain &window, QStringList arguments);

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
    TFrmMain &m_window;
    QStringList m_arguments;
    QPointer<TSaveWaitDialog> m_saveWait; // while a save waits
};
