/*
 * Holds what the main window does, apart from any front-end: it reaches the operator only through
 * TUserInterface (questions, notices, status lines, the line settings window) and the logger
 * settings through TLoggerSettings. Every entry point wraps its work in RunStep, which refuses
 * work once the window has closed or while a save runs, and counts nesting so that the
 * TSequenceEnd thrown by CloseAndEnd unwinds to the outermost step. WMStartup creates and loads
 * Settings; the wizard reloads it, puts its questions in a fixed order and applies each answer
 * through the setting helpers. Modified and m_saved track whether changes are still unsaved.
 */
#include "app/mainlogic.h"

#include "app/savereport.h"
#include "app/userinterface.h"
#include "app/wizardanswers.h"
#include "platform/winpath.h"
#include "settings/linetable.h"
#include "settings/settingutil.h"
#include "version.h"

#include <QScopeGuard>
#include <QScopedValueRollback>

// Static, so the missing-folder question is put at most once per process, even across several
// TMainLogic objects; it is set before the question is asked.
bool TMainLogic::PathWarningShown = false;

namespace {

// Raised by CloseAndEnd and absorbed by the outermost step: the sequence that
// closed the main window goes no further.
struct TSequenceEnd
{
};

const QString MainCaption = QStringLiteral("Tavrin Voxenta   Ver. " LOGGER_VERSION);

// The disk-size recommendation: 10 GiB per channel, in MiB.
constexpr qint64 RecommendedMBPerChannel = qint64(10) * 1024;

const QString NotInstalledText =
    QStringLiteral("The logger does not seem to be installed on this system.");
const QString UnknownModelText = QStringLiteral("The logger model is unknown to this program.");
const QString SeveralTypesText =
    QStringLiteral("Is wizard is not optimized for multiple logger types.");
const QString DiskSizeText =
    QStringLiteral("We recommend a disk size of at least 10 Gigabytes per channel.");

const QString CarefulText = QStringLiteral("Be careful not to run out of disk space.");

// Whole megabytes with thousands separators, as the terminal reports sizes.
QString Megabytes(qint64 value)
{
    // The sign is set aside so that only digits are grouped, from the right: 1234567 gives
    // "1,234,567 MB" and -1500 gives "-1,500 MB".
    QString digits = QString::number(value < 0 ? -value : value);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    return (value < 0 ? QStringLiteral("-") : QString()) + digits + QStringLiteral(" MB");
}

// "total > 0.8 x figure", exactly, in whole numbers.
bool AboveEightyPercent(qint64 total, qint64 figure)
{
    // Whole numbers keep the comparison free of rounding: a total of 800 against 1000 gives 4000 >
    // 4000, which is false; a total of 801 gives true.
    return 5 * total > 4 * figure;
}

// "pots was answered Cancel"; a question left by its close box without such
// a button "was closed without an answer".
QString AnswerReason(TQuestionKey key, TButton answer)
{
    const TQuestionInfo &info = QuestionInfo(key);
    // An answer that is not one of the question's own buttons can only have come from closing it.
    if (!info.Buttons.testFlag(answer))
        return info.Name + QStringLiteral(" was closed without an answer");
    return QStringLiteral("%1 was answered %2").arg(info.Name, ButtonName(answer));
}

} // namespace

TMainLogic::TMainLogic(TUserInterface &ui, TLineTable &lines)
    : IniFileName(GetLoggerIniPath()), m_ui(ui), m_lines(lines)
{
}

TMainLogic::~TMainLogic() = default;

void TMainLogic::RunStep(const std::function<void()> &step)
{
    // A step asked for after the window has closed, or from inside a running save, does nothing.
    if (m_closed || m_saving)
        return;
    // m_depth counts nested steps: a TSequenceEnd is thrown on while an outer step remains (for
    // example WMStartup, then RunWizard), so the whole chain stops, and only the outermost step
    // swallows it; any other exception passes through with the depth restored.
    ++m_depth;
    try {
        step();
    } catch (const TSequenceEnd &) {
        --m_depth;
        if (m_depth > 0)
            throw;
        return;
    } catch (...) {
        --m_depth;
        throw;
    }
    --m_depth;
}

void TMainLogic::CloseAndEnd(const QString &reason)
{
    // m_closed is set before the window is asked to close, so any step reached from here on is
    // refused by RunStep.
    m_closed = true;
    m_closeReason = reason;
    m_ui.CloseMainWindow();
    // Only RunStep catches this, so CloseAndEnd must be called from inside a step.
    throw TSequenceEnd();
}

bool TMainLogic::Save()
{
    TSaveResult result;
    {
        // m_saving stays true until the block ends, even on an exception, and the guard calls
        // EndSaveWait on every way out, so each run of ShowSaveWait is followed by it.
        const QScopedValueRollback<bool> saving(m_saving, true);
        Settings->RetryObserver = [this](const TRetryWait &wait) { m_ui.ShowSaveWait(wait); };
        const auto waitOver = qScopeGuard([this] { m_ui.EndSaveWait(); });
        result = Settings->SaveSettings();
    }
    // The notes are shown either way: as a warning after a complete save, or added to the error
    // report after an incomplete one.
    const QString notes = SaveNotes(result);
    if (result.Complete()) {
        // Modified is left to the caller; only m_saved is set here.
        m_saved = true;
        const QString backup = result.BackupFile.isEmpty()
                                   ? QStringLiteral("no backup made")
                                   : QStringLiteral("backup ") + FileNameOf(result.BackupFile);
        m_ui.ShowStatus(QStringLiteral("Saved %1 (%2).").arg(FileNameOf(IniFileName), backup));
        if (!notes.isEmpty())
            m_ui.ShowNotice(notes, TDialogType::Warning);
        return true;
    }
    m_ui.ShowNotice(IncompleteSaveReport(result) + (notes.isEmpty() ? QString() : u'\n' + notes),
                    TDialogType::Error);
    return false;
}

TButton TMainLogic::Ask(TQuestionKey key, bool settingOn)
{
    const TQuestionInfo &question = QuestionInfo(key);
    return m_ui.AskQuestion(key, question.Text, question.Type, question.Buttons,
                            DefaultAnswer(key, settingOn));
}

void TMainLogic::MarkModified()
{
    Modified = true;
    m_saved = false;
}

void TMainLogic::BudgetQuotas()
{
    TLoggerSettings &s = *Settings;
    // The quotas are recorded row by row so that the status line can count the rows whose
    // MaxMegabytes the budget changed, e.g. "the quota of 1 line changed".
    QList<QVariant> before;
    for (int row = 0; row < m_lines.RowCount(); ++row)
        before << m_lines.Value(row, TLineField::MaxMegabytes);
    s.BudgetMaxMegabytes();
    qsizetype changed = 0;
    for (int row = 0; row < m_lines.RowCount(); ++row)
        changed += m_lines.Value(row, TLineField::MaxMegabytes) != before.value(row) ? 1 : 0;
    m_ui.ShowStatus(QStringLiteral("Space budget: the quota of %1 %2 changed; the quotas now total "
                                   "%3.")
                        .arg(changed)
                        .arg(changed == 1 ? QStringLiteral("line") : QStringLiteral("lines"),
                             Megabytes(s.TotalMaxMegabytes)));
}

void TMainLogic::WMStartup()
{
    RunStep([this] {
        m_ui.SetMainCaption(MainCaption);
        // Settings is created here and nowhere else in this class; the wizard reloads the same
        // object.
        Settings = std::make_unique<TLoggerSettings>(m_lines, IniFileName);
        m_ui.ProcessPendingEvents();
        Settings->LoadSettings();
        // No logger model ends the run: the notice and the reason use the load's own problem text
        // when it gave one, else the not-installed text, with a reason that names the resolved
        // path of the ini file.
        if (Settings->LoggerModel == NoLoggerModel) {
            m_ui.ShowNotice(Settings->LoadProblem.isEmpty() ? NotInstalledText
                                                            : Settings->LoadProblem,
                            TDialogType::Error);
            CloseAndEnd(Settings->LoadProblem.isEmpty()
                            ? QStringLiteral("the logger does not seem to be installed (%1)")
                                  .arg(Platform::ResolveWindowsPath(IniFileName))
                            : Settings->LoadProblem);
        }
        ShowSettings();
        // With the auto switch the wizard runs at once, nested inside this step.
        if (m_ui.HasCommandLineSwitch(QStringLiteral("auto")))
            RunWizard();
    });
}

void TMainLogic::ShowSettings()
{
    RunStep([this] {
        if (!HasSettings())
            return;
        m_ui.ShowMainFields(Settings->AppVersion, Settings->ModelName, Settings->LocalPath);
        CheckRecordingFolder();
    });
}

void TMainLogic::CheckRecordingFolder()
{
    // Runs only inside ShowSettings's step, so a Yes here unwinds through that step and any step
    // around it.
    if (Platform::FolderExists(Settings->LocalPath) || PathWarningShown)
        return;
    PathWarningShown = true;
    const TQuestionKey key = TQuestionKey::MissingFolder;
    const TQuestionInfo &question = QuestionInfo(key);
    const TButton answer =
        m_ui.AskAboutFolder(key, question.Text.arg(Settings->LocalPath), question.Type,
                            question.Buttons, DefaultAnswer(key), Settings->LocalPath);
    if (answer == TButton::Yes)
        CloseAndEnd(AnswerReason(key, answer) + QStringLiteral(": the recording folder %1 does not "
                                                               "exist")
                                                    .arg(Settings->LocalPath));
}

int TMainLogic::SizeLineSettingsWindow() const
{
    // Heights by channel count: under 16 gives 325, 16 to 23 gives 465, and 24 or more gives 600
    // on a screen taller than 700, else 465; without settings the count is 0, which gives 325.
    const qint32 channels = HasSettings() ? Settings->ChannelCount : 0;
    int height = 0;
    if (channels < 16)
        height = 325;
    if (channels > 15)
        height = 465;
    if (channels > 23 && m_ui.ScreenHeight() > 700)
        height = 600;
    return height;
}

void TMainLogic::BtnRunWizardClick()
{
    RunWizard();
}

void TMainLogic::BtnRenameLinesClick()
{
    RunStep([this] {
        // Modified is set before the window opens, whether or not a line is changed in it, so Exit
        // will then ask about saving.
        MarkModified();
        m_ui.ShowLineSettingsModal(SizeLineSettingsWindow());
    });
}

void TMainLogic::BtnSaveChangesClick()
{
    RunStep([this] {
        // Only a complete save clears Modified; after an incomplete one, Exit still asks.
        if (HasSettings() && Save())
            Modified = false;
    });
}

void TMainLogic::BtnExitClick()
{
    RunStep([this] {
        // No or Cancel closes without saving; Yes closes only after a complete save.
        if (Modified && HasSettings()) {
            const TButton answer = Ask(TQuestionKey::SaveChanges);
            // An incomplete save keeps the window open, so the changes can
            // be saved again or given up by a second Exit.
            if (answer == TButton::Yes && !Save())
                return;
        }
        CloseAndEnd();
    });
}

void TMainLogic::RunWizard()
{
    RunStep([this] {
        if (!HasSettings())
            return;
        TLoggerSettings &s = *Settings;
        // Marked at once, so even a wizard that stops later at a load problem leaves Exit asking
        // about saving.
        MarkModified();

        if (s.LoggerModel == UnknownLoggerModel) {
            if (!m_ui.HasCommandLineSwitch(QStringLiteral("auto")))
                m_ui.ShowNotice(UnknownModelText, TDialogType::Error);
            CloseAndEnd(QStringLiteral("the logger model is unknown to this program (device type "
                                       "%1)")
                            .arg(s.Device));
        }

        // The file is read again before any question; a load problem stops the wizard here and
        // leaves the window open.
        s.LoadSettings();
        if (!s.LoadProblem.isEmpty()) {
            m_ui.ShowNotice(s.LoadProblem, TDialogType::Error);
            return;
        }
        ShowSettings();

        if (m_ui.HasCommandLineSwitch(QStringLiteral("ShowIntro")) &&
            Ask(TQuestionKey::Intro) == TButton::No)
            CloseAndEnd(AnswerReason(TQuestionKey::Intro, TButton::No));

        m_ui.ProcessPendingEvents();

        if (s.DeviceTypeCount > 1)
            m_ui.ShowNotice(SeveralTypesText, TDialogType::Warning);

        // A negative free-space reading skips the size reading; DiskInfoUnavailable is never
        // cleared in this class, so once set, this and every later run skip all disk figures and
        // questions.
        const qint32 freeMB = GetDiskFreeMB(s.LocalPath);
        const qint32 sizeMB = freeMB < 0 ? -1 : GetDiskSizeMB(s.LocalPath);
        if (sizeMB < 0)
            DiskInfoUnavailable = true;

        // 10240 MB per channel: 8 channels call for a disk of at least 81920 MB.
        if (!DiskInfoUnavailable &&
            GetDiskSizeMB(s.LocalPath) < RecommendedMBPerChannel * s.ChannelCount)
            m_ui.ShowNotice(DiskSizeText, TDialogType::Warning);

        AskT1Type();
        if (!DiskInfoUnavailable) {
            // The figures this run measured, so the answers can be weighed
            // against them.
            m_ui.ShowStatus(QStringLiteral("Recording disk %1: %2, %3 free.")
                                .arg(s.LocalPath, Megabytes(sizeMB), Megabytes(freeMB)));
            AskMinDiskFree();
        }
        AskPotsLines();
        AskCallAnalysis();

        if (!DiskInfoUnavailable) {
            const qint64 total = s.TotalMaxMegabytes;
            // Quotas above 80% of the free space: a disk kept only for recordings is then weighed
            // against its whole size instead, and the quotas are budgeted only if they are still
            // over.
            if (AboveEightyPercent(total, GetDiskFreeMB(s.LocalPath))) {
                bool over = false;
                if (Ask(TQuestionKey::RecordingsOnly) == TButton::Yes) {
                    s.DiskOnlyForRecordings = true;
                    over = AboveEightyPercent(total, GetDiskSizeMB(s.LocalPath));
                } else {
                    s.DiskOnlyForRecordings = false;
                    over = AboveEightyPercent(total, GetDiskFreeMB(s.LocalPath));
                }
                if (over)
                    BudgetQuotas();
            }
        }

        const int height = SizeLineSettingsWindow();
        // A T1 logger skips the line settings window.
        if (s.LoggerModel != T1LoggerModel)
            m_ui.ShowLineSettingsModal(height);

        // An auto run always ends here: any answer but Yes ends it unsaved, with the answer as the
        // reason; a save that does not complete sets ExitCode to IncompleteExitStatus; the window
        // closes either way.
        if (m_ui.HasCommandLineSwitch(QStringLiteral("auto"))) {
            const TButton answer = Ask(TQuestionKey::SaveNew);
            if (answer != TButton::Yes)
                CloseAndEnd(AnswerReason(TQuestionKey::SaveNew, answer));
            if (!Save())
                ExitCode = IncompleteExitStatus;
            CloseAndEnd();
        }
    });
}

void TMainLogic::AskMinDiskFree()
{
    RunStep([this] {
        if (!HasSettings())
            return;
        TLoggerSettings &s = *Settings;
        // The default minimum is applied first; a relative minimum needs no question.
        SetMinDiskFree(s);
        if (s.UseRelativeMinFreeSpace)
            return;
        if (Ask(TQuestionKey::MinFreeAuto) == TButton::Yes) {
            SetMinDiskFree(s, {.Relative = true});
            return;
        }
        // Below a tenth of the disk, exactly: 10 x m < size.
        if (10 * qint64(s.MinDiskFreeSpace) >= GetDiskSizeMB(s.LocalPath))
            return;
        // Reached only when the minimum is below a tenth of the disk: on a 40000 MB disk, 3000 MB
        // gets here (30000 < 40000) and 5000 MB does not.
        if (Ask(TQuestionKey::MinFreeLow) == TButton::Yes) {
            SetMinDiskFree(s, {.Relative = true});
        } else if (Ask(TQuestionKey::MinFreeTenPercent) == TButton::Yes) {
            // An integer tenth: a disk of 40005 MB gives 4000 MB.
            SetMinDiskFree(s, {.MinimumMB = GetDiskSizeMB(s.LocalPath) / 10});
        } else {
            m_ui.ShowNotice(CarefulText, TDialogType::Warning);
        }
    });
}

void TMainLogic::AskT1Type()
{
    RunStep([this] {
        if (!HasSettings() || Settings->LoggerModel != T1LoggerModel)
            return;
        TLoggerSettings &s = *Settings;
        // The current IsdnPri setting chooses the default answer.
        SetT1Type(s, Ask(TQuestionKey::T1Isdn, s.IsdnPri == 1) == TButton::Yes);
    });
}

void TMainLogic::AskPotsLines()
{
    RunStep([this] {
        if (!HasSettings() || Settings->LoggerModel == T1LoggerModel)
            return;
        TLoggerSettings &s = *Settings;
        const TButton answer = Ask(TQuestionKey::Pots, s.NumberFieldOnInCalled);
        // Cancel ends the run, giving "was answered Cancel" as the reason; Yes or No goes on to
        // set the lines.
        if (answer == TButton::Cancel)
            CloseAndEnd(AnswerReason(TQuestionKey::Pots, answer));
        SetPotsLines(s, answer == TButton::Yes);
    });
}

void TMainLogic::AskCallAnalysis()
{
    RunStep([this] {
        if (!HasSettings())
            return;
        TLoggerSettings &s = *Settings;
        // When the T1 settings fix call analysis, no question is put.
        if (CallAnalysisFixedByT1(s))
            return;
        SetCallAnalysis(s, Ask(TQuestionKey::CallAnalysis, s.CallAnalysis) == TButton::Yes);
    });
}
