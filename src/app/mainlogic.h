#pragma once

#include "app/exitstatus.h"
#include "app/questionkeys.h"
#include "settings/loggersettings.h"

#include <QString>

#include <functional>
#include <memory>

class TUserInterface;
class TLineTable;

// Everything the main window does, without widgets: start-up, the four
// buttons and the wizard. The Qt window and the terminal front-end drive it
// and it reaches the operator only through TUserInterface.
class TMainLogic
{
public:
    TMainLogic(TUserInterface &ui, TLineTable &lines);
    ~TMainLogic();

    // Handlers. Each returns normally also when the sequence ended by
    // CloseMainWindow (nothing further is asked, shown or saved then).
    void WMStartup();
    void BtnRunWizardClick();
    void BtnRenameLinesClick();
    void BtnSaveChangesClick();
    void BtnExitClick();

    void ShowSettings();
    int SizeLineSettingsWindow() const;
    void RunWizard();
    void AskMinDiskFree();
    void AskT1Type();
    void AskPotsLines();
    void AskCallAnalysis();

    bool Modified = false;
    bool DiskInfoUnavailable = false;
    std::unique_ptr<TLoggerSettings> Settings;

    // DoneExitStatus, or IncompleteExitStatus after an unattended run whose
    // save was incomplete.
    int ExitCode = DoneExitStatus;
    bool Closed() const { return m_closed; }
    // Why the program closed the main window without saving ("pots was
    // answered Cancel"); empty when it did not, or the operator closed it.
    const QString &CloseReason() const { return m_closeReason; }
    // A complete save has written every change made so far.
    bool Saved() const { return m_saved; }
    // Changes exist that no complete save has written since they were made.
    bool UnsavedChanges() const { return Modified && !m_saved; }
    // True while SaveSettings runs (its retry pauses let the window repaint).
    bool Saving() const { return m_saving; }

    // Where Settings reads logger.ini; GetLoggerIniPath() unless a test says otherwise.
    QString IniFileName;

    static bool PathWarningShown; // process-wide, set the first time the folder warning shows

private:
    // Runs one step of a sequence. The outermost step absorbs the end of the
    // sequence that CloseMainWindow raises; nothing runs once closed.
    void RunStep(const std::function<void()> &step);
    // Closes the main window and ends the running sequence; reason says why
    // when it ends the program without saving.
    [[noreturn]] void CloseAndEnd(const QString &reason = QString());
    // Saves; a complete save is reported as a status line, an incomplete
    // one in an error notice, and returns false.
    bool Save();
    // Asks the question of the key as the table of questions has it;
    // settingOn: for a question about a setting, whether it is on now.
    TButton Ask(TQuestionKey key, bool settingOn = false);
    void MarkModified();
    // The space budget, then a status line with what it changed.
    void BudgetQuotas();
    void CheckRecordingFolder();
    bool HasSettings() const { return Settings != nullptr; }

    TUserInterface &m_ui;
    TLineTable &m_lines;
    bool m_closed = false;
    QString m_closeReason;
    bool m_saving = false;
    bool m_saved = false; // a complete save since Modified was last set
    int m_depth = 0;
};
