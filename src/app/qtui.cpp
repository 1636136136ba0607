/*
 * Carries out the user-interface operations with Qt widgets, each dialog parented to the window
 * TMainWindowView supplies. Questions and notices become modal message dialogs. The save wait is
 * one dialog, reused across retry attempts until EndSaveWait. Command-line switches are looked up
 * in the argument list given at construction.
 */
#include "app/qtui.h"

#include "app/textutil.h"
#include "dialogs/messagedialog.h"
#include "dialogs/savewaitdialog.h"
#include "lines/fmlines.h"
#include "settings/loggersettings.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <utility>

TQtUserInterface::TQtUserInterface(TMainWindowView &window, QStringList arguments)
    : m_window(window), m_arguments(std::move(arguments))
{
}

// The key is not used here: the text, buttons and default already hold all a window shows.
TButton TQtUserInterface::AskQuestion(TQuestionKey /*key*/, const QString &text, TDialogType type,
                                      TButtons buttons, TButton defaultButton)
{
    return ShowMessageDialog(&m_window.Window(), text, type, buttons, defaultButton);
}

void TQtUserInterface::ShowNotice(const QString &text, TDialogType type)
{
    ShowMessageDialog(&m_window.Window(), text, type, TButton::Ok, TButton::Ok);
}

void TQtUserInterface::ShowSaveWait(const TRetryWait &wait)
{
    // Created on the first wait of a save and updated in place for later attempts; the QPointer
    // turns null once the dialog is deleted, so the next save creates a fresh one.
    if (!m_saveWait)
        m_saveWait = new TSaveWaitDialog(&m_window.Window());
    m_saveWait->ShowWait(wait.Unit, wait.Attempt, wait.MaxAttempts, wait.Reason);
}

void TQtUserInterface::EndSaveWait()
{
    // Deleting through a null QPointer deletes nothing, so this also holds when no wait was shown.
    delete m_saveWait;
}

void TQtUserInterface::CloseMainWindow()
{
    m_window.RequestClose();
}

void TQtUserInterface::ShowLineSettingsModal(int height)
{
    TFrmLineSettings *window = FrmLineSettings;
    if (!window)
        return;
    window->SetSettings(m_window.LoadedSettings());
    window->SetOuterHeight(height);
    window->exec();
}

int TQtUserInterface::ScreenHeight()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

void TQtUserInterface::ProcessPendingEvents()
{
    // Painting only: a click must not start another handler half-way.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool TQtUserInterface::HasCommandLineSwitch(const QString &name)
{
    return HasSwitch(m_arguments, name);
}

void TQtUserInterface::SetMainCaption(const QString &caption)
{
    m_window.Window().setWindowTitle(caption);
}

void TQtUserInterface::ShowMainFields(const QString &appVersion, const QString &modelName,
                                      const QString &recordingPath)
{
    m_window.ShowFields(appVersion, modelName, recordingPath);
}
