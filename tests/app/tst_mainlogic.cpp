// The main window's logic and the wizard, driven through the scripted operator.

#include "app/mainlogic.h"
#include "app/savereport.h"
#include "platform/apperror.h"
#include "platform/profile.h"
#include "platform/profilewriter.h"
#include "scriptedui.h"
#include "settings/linetable.h"
#include "testmachine.h"

#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <sys/stat.h>

namespace {

// Most questions offer Yes and No; the POTS question adds Cancel to this set.
const TButtons YesNo = TButton::Yes | TButton::No;
using D = TDialogType;
using B = TButton;

// Each helper builds one step the scripted operator expects. A Notice expects a message of that
// exact text and dialog type. A Question also fixes the question's key, the buttons offered, the
// default button and the answer the operator gives.
TScriptStep NotInstalled()
{
    return Notice("The logger does not seem to be installed on this system.", D::Error);
}
TScriptStep UnknownModel()
{
    return Notice("The logger model is unknown to this program.", D::Error);
}
TScriptStep Intro(B answer)
{
    return Question(TQuestionKey::Intro,
                    "This utility will aid in the initial configuration of your Tavrin logger. "
                    "Shall we continue?",
                    D::Information, YesNo, B::Yes, answer);
}
TScriptStep SeveralTypes()
{
    return Notice("Is wizard is not optimized for multiple logger types.", D::Warning);
}
TScriptStep DiskSize()
{
    return Notice("We recommend a disk size of at least 10 Gigabytes per channel.", D::Warning);
}
TScriptStep T1Type(B defaultButton, B answer)
{
    return Question(TQuestionKey::T1Isdn,
                    "Is your T1 a PRI-ISDN T1? This type of T1 uses channel 24 for the data "
                    "channel (d_channel).",
                    D::Confirmation, YesNo, defaultButton, answer);
}
TScriptStep AutoMinFree(B answer)
{
    return Question(TQuestionKey::MinFreeAuto,
                    "Shall I set the minimum disk free to automatic mode?", D::Confirmation, YesNo,
                    B::Yes, answer);
}
TScriptStep MinFreeLow(B answer)
{
    return Question(TQuestionKey::MinFreeLow,
                    "The minimum disk free space is below 10% of the disk size. Shall I set this "
                    "to automatic mode?",
                    D::Confirmation, YesNo, B::Yes, answer);
}
TScriptStep TenPercent(B answer)
{
    return Question(TQuestionKey::MinFreeTenPercent, "Shall I set it to 10% of the disk size?",
                    D::Confirmation, YesNo, B::Yes, answer);
}
TScriptStep Careful()
{
    return Notice("Be careful not to run out of disk space.", D::Warning);
}
// The default button is a parameter because it differs by fixture: No for pq9.ini and Yes for
// rku5a.ini. Answering Cancel ends the program, as the last wizard row shows.
TScriptStep Pots(B defaultButton, B answer)
{
    return Question(TQuestionKey::Pots,
                    "Are these POTS Lines?\n\nPlain Old Telephone Service lines come directly from "
                    "the TELCO and carry 48VDC.\nIn these cases, detection of when a phone is in "
                    "use, can be determined by the voltage on the line.",
                    D::Confirmation, YesNo | B::Cancel, defaultButton, answer);
}
// The default is Yes for pq9.ini and t1.ini but No for rku5a.ini, so callers pass it.
TScriptStep CallAnalysis(B defaultButton, B answer)
{
    return Question(TQuestionKey::CallAnalysis,
                    "Do you want to attempt automatic decoding caller ID and DTMF (touch tones)?",
                    D::Confirmation, YesNo, defaultButton, answer);
}
TScriptStep RecordingsOnly(B answer)
{
    return Question(TQuestionKey::RecordingsOnly, "Is this disk used ONLY for recordings?",
                    D::Information, YesNo, B::Yes, answer);
}
TScriptStep SaveNew(B answer)
{
    return Question(TQuestionKey::SaveNew, "Save new settings?", D::Confirmation, YesNo, B::Yes,
                    answer);
}
TScriptStep SaveChanges(B answer)
{
    return Question(TQuestionKey::SaveChanges, "Save Changes?", D::Confirmation, YesNo, B::Yes,
                    answer);
}
// The path is spliced into the text as given, so an empty path leaves an empty line before "Exit
// the wizard?".
TScriptStep FolderMissing(const QString &path, B answer)
{
    return Question(TQuestionKey::MissingFolder,
                    "The recording path does not exist!\nPlease verify that the logger can record "
                    "to the path:\n" +
                        path + "\nExit the wizard?",
                    D::Error, YesNo, B::Yes, answer);
}
// Only the start is matched because the rest of the notice names the sections that were not
// written and the reason.
TScriptStep IncompleteSave()
{
    return NoticeStartingWith("The settings could not be completely saved to logger.ini.",
                              D::Error);
}

// A writer that the file system refuses every write to, and the commit
// unless told otherwise.
class TRefusingWriter : public Platform::TProfileWriter
{
public:
    // TCommit decides whether Flush throws as well; the default refuses both the writes and the
    // commit.
    enum class TCommit { Refused, Accepted };
    explicit TRefusingWriter(TCommit commit = TCommit::Refused) : m_commit(commit) {}

    // Every write throws, so no section reaches the file, whatever the commit does.
    void WriteString(const QString &, const QString &, const QString &) override
    {
        throw EAppError(QStringLiteral("write refused"));
    }
    void Flush() override
    {
        if (m_commit == TCommit::Refused)
            throw EAppError(QStringLiteral("flush refused"));
    }

private:
    TCommit m_commit;
};

// The real writer, but the file system refuses the first write once, so the
// save waits before its second attempt.
class TOnceRefusingWriter : public Platform::TProfileWriter
{
public:
    // The real writer is opened on the given path at construction; only WriteString is
    // intercepted.
    explicit TOnceRefusingWriter(const QString &path) : m_real(Platform::OpenProfileWriter(path)) {}

    void WriteString(const QString &section, const QString &key, const QString &value) override
    {
        // The flag is set before throwing, so the save's retry of that same write goes through to
        // the real writer.
        if (!m_refused) {
            m_refused = true;
            throw EAppError(QStringLiteral("write refused"));
        }
        m_real->WriteString(section, key, value);
    }
    void Flush() override { m_real->Flush(); }

private:
    std::unique_ptr<Platform::TProfileWriter> m_real;
    bool m_refused = false;
};

// Collects one field of every row as text, in row order, so a whole column can be compared with a
// single QCOMPARE.
QStringList Column(const TLineTable &table, TLineField field)
{
    QStringList values;
    for (int row = 0; row < table.RowCount(); ++row)
        values << table.Value(row, field).toString();
    return values;
}

} // namespace

// One program run: the operator, the line table and the main window's logic
// on a scratch machine.
struct TRun
{
    // Members are built in declaration order, so Machine, Ui and Lines exist before Logic takes
    // references to Ui and Lines.
    TTestMachine Machine;
    TScriptedUi Ui;
    TLineTable Lines;
    TMainLogic Logic{Ui, Lines};

    explicit TRun(const QString &fixture, const QStringList &arguments = {})
    {
        // The arguments must be in place before WMStartup, which reads them to decide on the intro
        // and on "auto".
        Ui.Arguments = arguments;
        // An empty fixture leaves no logger.ini, which start-up reports as a missing logger.
        if (!fixture.isEmpty())
            Machine.PutIni(Fixture(fixture));
        // The recording folder exists unless a test removes it, so the missing-folder question
        // stays out of most scripts.
        Machine.MakeRecordingFolder();
        // The logic reads and writes the scratch machine's logger.ini rather than its default
        // path.
        Logic.IniFileName = Machine.IniPath();
    }
};

// Each test drives TMainLogic directly with a TScriptedUi operator that must meet the expected
// dialogs in order. Finished() shows that every expected step was used, and Report() explains any
// mismatch.
class TestMainLogic : public QObject
{
    Q_OBJECT

private slots:
    // PathWarningShown is static and outlives each test, so it is reset before every test
    // function; otherwise a warning shown in one test would be suppressed in the next.
    void init() { TMainLogic::PathWarningShown = false; }

    void startupFillsTheWindow();
    void startupNamesWhatIsNoFile();
    void wizardSequences_data();
    void wizardSequences();
    void t1Rows_data();
    void t1Rows();
    void potsRows_data();
    void potsRows();
    void recordingsOnly_data();
    void recordingsOnly();
    void autoRunSaves();
    void reloadDiscardsLineEdits();
    void pathWarningOncePerRun();
    void pathWarningAtWizardStart();
    void pathWarningYesEndsTheProgram();
    void bareDriveIsAnExistingFolder();
    void modifiedAndExit_data();
    void modifiedAndExit();
    void sizeLineSettingsWindow_data();
    void sizeLineSettingsWindow();
    void askMinDiskFree_data();
    void askMinDiskFree();
    void incompleteSave();
    void incompleteSaveInAutoRun();
    void incompleteSaveNamesTheFirstUnits();
    void saveNotes_data();
    void saveNotes();
    void saveOverAnotherProgramsChangeWarns();
    void saveRequestedWhileSavingDoesNothing();
    void nothingRunsOnceClosed();
};

// No script is set, so start-up of pq9.ini must ask nothing. It fills the caption, the version,
// model and path fields and sixteen line rows, and leaves nothing modified.
void TestMainLogic::startupFillsTheWindow()
{
    TRun run("pq9.ini");
    run.Logic.WMStartup();
    QVERIFY2(run.Ui.Finished(), qPrintable(run.Ui.Report()));
    QCOMPARE(run.Ui.Caption, QStringLiteral("Tavrin Voxenta   Ver. 1.8.0"));
    QCOMPARE(run.Ui.Fields, (QStringList{"5.2.1", "PQ9", "D:\\Recordings"}));
    QCOMPARE(run.Ui.PendingEventCalls, 1);
    QCOMPARE(run.Lines.RowCount(), 16);
    QVERIFY(!run.Logic.Modified);
    QVERIFY(!run.Logic.Closed());
}

// The whole run: start-up, and Run Wizard unless "auto" started it already.
// No row writes logger.ini, so the file must be unchanged afterwards.
// Something other than a file at logger.ini is named, not called missing.
void TestMainLogic::startupNamesWhatIsNoFile()
{
    // A FIFO is created where logger.ini belongs: something exists at the path, but it is not a
    // regular file. mkfifo returns 0 on success.
    TRun run{QString()};
    QVERIFY(::mkfifo(QFile::encodeName(run.Machine.IniPath()).constData(), 0600) == 0);
    run.Ui.Expect(TScript{Notice("logger.ini is a FIFO, not a file", D::Error), CloseWindow()});
    run.Logic.WMStartup();
    QVERIFY2(run.Ui.Finished(), qPrintable(run.Ui.Report()));
    QVERIFY(run.Logic.Closed());
}

void TestMainLogic::wizardSequences_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<qint64>("sizeMB");
    QTest::addColumn<qint64>("freeMB");
    QTest::addColumn<TScript>("script");
    QTest::addColumn<bool>("closed");

    const QStringList none;
    const QStringList autoRun{"/AUTO"};
    // pq9.ini on a roomy disk always ends with these four steps. 465 is the line window height for
    // sixteen channels (see sizeLineSettingsWindow_data).
    const TScript pq9Rest{AutoMinFree(B::Yes), Pots(B::No, B::Yes), CallAnalysis(B::Yes, B::No),
                          LineWindow(465)};

    // Without logger.ini, start-up shows the error and closes whether or not "auto" is given.
    QTest::newRow("no logger") << QString() << none << 200000LL << 150000LL
                               << TScript{NotInstalled(), CloseWindow()} << true;
    QTest::newRow("no logger, auto") << QString() << autoRun << 200000LL << 150000LL
                                     << TScript{NotInstalled(), CloseWindow()} << true;
    QTest::newRow("unknown model") << "unknown.ini" << none << 200000LL << 150000LL
                                   << TScript{UnknownModel(), CloseWindow()} << true;
    // With "auto", an unknown model closes the window without showing the notice.
    QTest::newRow("unknown model, auto")
        << "unknown.ini" << autoRun << 200000LL << 150000LL << TScript{CloseWindow()} << true;
    QTest::newRow("PQ9, no intro") << "pq9.ini" << none << 200000LL << 150000LL << pq9Rest << false;
    // Arguments without a leading slash or dash are not switches, so this row runs exactly like no
    // arguments. The switch name's case does not matter: "-showintro", "/ShowIntro", "-AUTO" and
    // "-Auto" are all accepted.
    QTest::newRow("switch without slash is no switch")
        << "pq9.ini" << QStringList{"auto", "ShowIntro"} << 200000LL << 150000LL << pq9Rest
        << false;
    QTest::newRow("intro No") << "pq9.ini" << QStringList{"-showintro"} << 200000LL << 150000LL
                              << TScript{Intro(B::No), CloseWindow()} << true;
    QTest::newRow("intro Yes") << "pq9.ini" << QStringList{"/ShowIntro"} << 200000LL << 150000LL
                               << TScript{Intro(B::Yes)} + pq9Rest << false;
    // Closing the intro with its close box (Cancel) continues like Yes, unlike No, which ends the
    // program.
    QTest::newRow("intro closed by its close box")
        << "pq9.ini" << QStringList{"/ShowIntro"} << 200000LL << 150000LL
        << TScript{Intro(B::Cancel)} + pq9Rest << false;
    // rku5a.ini has two device types, so the warning comes first. Its POTS question defaults to
    // Yes, and its line window is 325 high.
    QTest::newRow("two device types, POTS default from NumberFieldOnIn")
        << "rku5a.ini" << none << 200000LL << 150000LL
        << TScript{SeveralTypes(), Pots(B::Yes, B::No), CallAnalysis(B::No, B::No), LineWindow(325)}
        << false;
    // A negative size marks the disk as unreadable; the minimum-free and recordings-only questions
    // then never appear.
    QTest::newRow("disk unreadable skips size, minimum and quota steps")
        << "pq9.ini" << none << -1LL << 5LL
        << TScript{Pots(B::No, B::Yes), CallAnalysis(B::Yes, B::No), LineWindow(465)} << false;
    // pq9.ini has sixteen channels, so the threshold is 16 × 10240 MB = 163840 MB. 163839 is one
    // below it and gets the warning; 163840 in the next row does not.
    QTest::newRow("disk below 10 GiB per channel")
        << "pq9.ini" << none << 163839LL << 150000LL << TScript{DiskSize()} + pq9Rest << false;
    QTest::newRow("disk of exactly 10 GiB per channel")
        << "pq9.ini" << none << 163840LL << 150000LL << pq9Rest << false;
    // Answering PRI ends the wizard right after the T1 question.
    QTest::newRow("T1 answered PRI: no POTS, no call analysis, no window")
        << "t1.ini" << none << 400000LL << 150000LL << TScript{T1Type(B::No, B::Yes)} << false;
    QTest::newRow("T1 answered standard")
        << "t1.ini" << none << 400000LL << 150000LL
        << TScript{T1Type(B::No, B::No), CallAnalysis(B::Yes, B::Yes)} << false;
    // In an auto run the save question follows the wizard at once. Answering No closes the window
    // without writing.
    QTest::newRow("T1, auto: the save question follows directly")
        << "t1.ini" << autoRun << 400000LL << 150000LL
        << TScript{T1Type(B::No, B::Yes), SaveNew(B::No), CloseWindow()} << true;
    // The quotas total 8000 MB (16 lines × 500), which is exactly 80 % of 10000 MB free, so
    // nothing more is asked. With 9999 MB free, 80 % is 7999.2, the quotas exceed it, and the
    // recordings-only question appears.
    QTest::newRow("quotas exactly 80 % of the free space")
        << "pq9.ini" << none << 200000LL << 10000LL << pq9Rest << false;
    QTest::newRow("quotas above 80 % of the free space")
        << "pq9.ini" << none << 200000LL << 9999LL
        << TScript{AutoMinFree(B::Yes), Pots(B::No, B::Yes), CallAnalysis(B::Yes, B::No),
                   RecordingsOnly(B::Yes), LineWindow(465)}
        << false;
    QTest::newRow("auto, save answered No")
        << "pq9.ini" << QStringList{"-Auto"} << 200000LL << 150000LL
        << pq9Rest + TScript{SaveNew(B::No), CloseWindow()} << true;
    // Cancel at the POTS question closes the window straight away, even in an auto run, and no
    // save is offered.
    QTest::newRow("Cancel at the POTS question ends the program")
        << "pq9.ini" << autoRun << 200000LL << 150000LL
        << TScript{AutoMinFree(B::Yes), Pots(B::No, B::Cancel), CloseWindow()} << true;
}

void TestMainLogic::wizardSequences()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, arguments);
    QFETCH(qint64, sizeMB);
    QFETCH(qint64, freeMB);
    QFETCH(TScript, script);
    QFETCH(bool, closed);

    TRun run(fixture, arguments);
    // The disk figures are set before WMStartup because start-up reads them.
    run.Machine.SetDisk(sizeMB, freeMB);
    const QByteArray before = run.Machine.Ini();
    run.Ui.Expect(script);

    run.Logic.WMStartup();
    // With "auto", WMStartup has already run the wizard, so the button is pressed only in the
    // other runs that are still open. HasSwitch applies the same slash-or-dash rule as the
    // program.
    if (!run.Logic.Closed() && !HasSwitch(arguments, "auto"))
        run.Logic.BtnRunWizardClick();

    QVERIFY2(run.Ui.Finished(), qPrintable(run.Ui.Report()));
    QCOMPARE(run.Logic.Closed(), closed);
    // The disk counts as unavailable exactly when a negative size was given.
    QCOMPARE(run.Logic.DiskInfoUnavailable, sizeMB < 0);
    // No row saves, either because it never reaches the save question or because it answers No.
    // The file must therefore be byte-for-byte unchanged, with no backup.
    QCOMPARE(run.Machine.Ini(), before);
    QVERIFY(!QFile::exists(run.Machine.BackupPath()));
    QCOMPARE(run.Logic.ExitCode, 0);
}

void TestMainLogic::t1Rows_data()
{
    QTest::addColumn<bool>("priInFile");
    QTest::addColumn<TScript>("script");
    QTest::addColumn<QString>("row24");
    QTest::addColumn<bool>("rowsAnalyse");

    // Rows 3 and 24 are disabled in the file, row 5 is Loopstart.
    QTest::newRow("PRI") << false << TScript{T1Type(B::No, B::Yes)} << "disable" << false;
    // When the file already says ISDNPRI, the T1 question defaults to Yes.
    QTest::newRow("PRI in the file: Yes is the default")
        << true << TScript{T1Type(B::Yes, B::Yes)} << "disable" << false;
    QTest::newRow("standard, decoding on")
        << false << TScript{T1Type(B::No, B::No), CallAnalysis(B::Yes, B::Yes)} << "vox" << true;
    QTest::newRow("PRI in the file, answered standard, decoding off")
        << true << TScript{T1Type(B::Yes, B::No), CallAnalysis(B::Yes, B::No)} << "vox" << false;
}

void TestMainLogic::t1Rows()
{
    QFETCH(bool, priInFile);
    QFETCH(TScript, script);
    QFETCH(QString, row24);
    QFETCH(bool, rowsAnalyse);

    TRun run{QString()};
    QByteArray ini = Fixture("t1.ini");
    // Only the T1Type entry is rewritten, turning the standard T1 fixture into one that already
    // declares PRI.
    if (priInFile)
        ini.replace("T1Type=Standard", "T1Type=ISDNPRI");
    run.Machine.PutIni(ini);
    run.Machine.SetDisk(400000, 150000);
    run.Ui.Expect(script);
    run.Logic.WMStartup();
    run.Logic.BtnRunWizardClick();
    QVERIFY2(run.Ui.Finished(), qPrintable(run.Ui.Report()));

    // Every row becomes "vox", including the Loopstart row 5. Row 3 keeps the file's "Disable",
    // and row 24 becomes lowercase "disable" only when PRI was chosen, since PRI uses channel 24
    // for data.
    QStringList modes(24, "vox");
    modes[2] = "Disable";
    modes[23] = row24;
    QCOMPARE(Column(run.Lines, TLineField::Mode), modes);
    QCOMPARE(Column(run.Lines, TLineField::Timeout), QStringList(24, "0"));
    QCOMPARE(Column(run.Lines, TLineField::EnableCallAnalysis),
             QStringList(24, rowsAnalyse ? "true" : "false"));
    // IsdnPri is 1 only after a PRI answer. CallAnalysis is then on as a setting even though no
    // row analyses.
    QCOMPARE(run.Logic.Settings->IsdnPri, row24 == "disable" ? 1 : 0);
    QCOMPARE(run.Logic.Settings->CallAnalysis, row24 == "disable" || rowsAnalyse);
    // After rewriting every row, the table cursor is back on the first row.
    QCOMPARE(run.Lines.RecNo(), 0);
}

void TestMainLogic::potsRows_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<B>("defaultButton");
    QTest::addColumn<B>("answer");
    QTest::addColumn<QStringList>("modes");
    QTest::addColumn<QStringList>("timeouts");
    QTest::addColumn<QStringList>("triggers");

    // pq9.ini: 16 rows, rows 3 and 7 disabled, row 5 Loopstart, trigger -30 - row.
    QStringList pq9Triggers;
    // pq9.ini's trigger levels run from -31 on row 1 to -46 on row 16.
    for (int row = 1; row <= 16; ++row)
        pq9Triggers << QString::number(-30 - row);
    // Builds the expected sixteen-row mode and timeout columns. Rows 3 and 7 (indexes 2 and 6)
    // stay "Disable" with timeout 20 whatever the answer.
    auto pq9 = [](const QString &mode, const QString &timeout) {
        QStringList modes(16, mode), timeouts(16, timeout);
        modes[2] = modes[6] = "Disable";
        timeouts[2] = timeouts[6] = "20";
        return std::pair{modes, timeouts};
    };
    // After a Yes on pq9.ini, every enabled row gets trigger -15, while the two disabled rows keep
    // their file values.
    QStringList complexTriggers(16, "-15");
    complexTriggers[2] = pq9Triggers[2];
    complexTriggers[6] = pq9Triggers[6];
    const auto [complexModes, complexTimeouts] = pq9("Complex", "4");
    const auto [voxModes, voxTimeouts] = pq9("VOX", "20");
    // pq9.ini can sense POTS lines. Yes turns enabled rows to Complex with timeout 4, and No turns
    // them to VOX with timeout 20, keeping the file's triggers.
    QTest::newRow("capable, Yes") << "pq9.ini" << B::No << B::Yes << complexModes << complexTimeouts
                                  << complexTriggers;
    QTest::newRow("capable, No") << "pq9.ini" << B::No << B::No << voxModes << voxTimeouts
                                 << pq9Triggers;

    // rku5a.ini: 8 rows, row 2 disabled, row 4 Loopstart, trigger -20 - row.
    QStringList rkuModes(8, "VOX");
    rkuModes[1] = "Disable";
    QStringList rkuTriggers;
    for (int row = 1; row <= 8; ++row)
        rkuTriggers << QString::number(-20 - row);
    // rku5a.ini cannot sense POTS lines, so the modes, timeouts and triggers come out the same for
    // Yes and No. Only the PotsLine column follows the answer.
    QTest::newRow("not capable, Yes")
        << "rku5a.ini" << B::Yes << B::Yes << rkuModes << QStringList(8, "20") << rkuTriggers;
    QTest::newRow("not capable, No")
        << "rku5a.ini" << B::Yes << B::No << rkuModes << QStringList(8, "20") << rkuTriggers;
}

void TestMainLogic::potsRows()
{
    QFETCH(QString, fixture);
    QFETCH(B, defaultButton);
    QFETCH(B, answer);
    QFETCH(QStringList, modes);
    QFETCH(QStringList, timeouts);
    QFETCH(QStringList, triggers);

    // Start-up runs first to load Settings and the rows; AskPotsLines is then called on its own,
    // with only its question expected.
    TRun run(fixture);
    run.Logic.WMStartup();
    run.Ui.Expect({Pots(defaultButton, answer)});
    run.Logic.AskPotsLines();
    QVERIFY2(run.Ui.Finished(), qPrintable(run.Ui.Report()));

    // The PotsLine column follows the answer on every row, disabled rows included.
    const bool pots = answer == B::Yes;
    QCOMPARE(run.Logic.Settings->PotsLines, pots);
    QCOMPARE(Column(run.Lines, TLineField::PotsLine),
             QStringList(modes.size(), pots ? "true" : "false"));
    QCOMPARE(Column(run.Lines, TLineField::Mode), modes);
    QCOMPARE(Column(run.Lines, TLineField::Timeout), timeouts);
    QCOMPARE(Column(run.Lines, TLineField::TriggerLevel), triggers);
    QCOMPARE(run.Lines.RecNo(), 0);
}

void TestMainLogic::recordingsOnly_data()
{
    QTest::addColumn<B>("answer");
    QTest::addColumn<qint64>("sizeMB");
    QTest::addColumn<bool>("budgeted");

    // Quotas of 8000 MB against 9999 MB free.
    QTest::newRow("No: the free space is too small") << B::No << 200000LL << true;
    // The disk is large enough and only recordings use it, so the quotas stay at 500 each.
    QTest::newRow("Yes on a large disk") << B::Yes << 200000LL << false;
    QTest::newRow("Yes on a disk of 9999 MB") << B::Yes << 9999LL << true;
}

void TestMainLogic::recordingsOnly()
{
    QFETCH(B, answer);
    QFETCH(qint64, sizeMB);
    QFETCH(bool, budgeted);

    TRun run("pq9.ini");
    run.Machine.SetDisk(sizeMB, 9999);
    TScript script{AutoMinFree(B::Yes), Pots(B::No, B::No), CallAnalysis(B::Yes, B::Yes),
                   RecordingsOnly(answer), LineWindow(465)};
    // 9999 MB is below 16 × 10240 = 163840 MB, so the disk-size warning comes before the
    // questions.
    if (sizeMB < 163840)
        script.prepend(DiskSize());
    run.Ui.Expect(script);
    run.Logic.WMStartup();
    run.Logic.BtnRunWizardClick();
    QVERIFY2(run.Ui.Finished(), qPrintable(run.Ui.Report()));

    QCOMPARE(run.Logic.Settings->DiskOnlyForRecordings, answer == B::Yes);
    const QStringList quotas = Column(run.Lines, TLineField::MaxMegabytes);
    // The budget outcome is reported in the last status message.
    const QString budgetStatus = run.Ui.Statuses.last();
    if (budgeted) {
        // When the budget applies, the quotas are cut below their 8000 MB total, so no row keeps
        // 500. The status reports the new total in locale format (%L1).
        QVERIFY(run.Logic.Settings->TotalMaxMegabytes < 8000);
        QVERIFY(!quotas.contains("500"));
        QCOMPARE(budgetStatus, QStringLiteral("Space budget: the quota of 16 lines changed; the "
                                              "quotas now total %L1 MB.")
                                   .arg(run.Logic.Settings->TotalMaxMegabytes));
    } else {
        // Without budgeting, no budget status appears and every quota keeps its 500 MB.
        QVERIFY2(!budgetStatus.startsWith("Space budget"), qPrintable(budgetStatus));
        QCOMPARE(run.Logic.Settings->TotalMaxMegabytes, 8000);
        QCOMPARE(quotas, QStringList(16, "500"));
    }
}

void TestMainLogic::autoRunSaves()
{
    // With "/auto", WMStartup runs the whole wizard and the save question itself; answering Yes
    // saves and closes the window with exit code 0.
    TRun run("pq9.ini", {"/auto"});
    const QByteArray before = run.Machine.Ini();
    run.Ui.Expect({AutoMinFree(B::Yes), Pots(B::No, B::Yes), CallAnalysis(B::Yes, B::No),
                   LineWindow(465), SaveNew(B::Yes), CloseWindow()});
    run.Logic.WMStartup();
    QVERIFY2(run.Ui.Finished(), qPrintable(run.Ui.Report()));
    QVERIFY(run.Logic.Closed());
    QCOMPARE(run.Logic.ExitCode, 0);
    QVERIFY(!run.Logic.UnsavedChanges());
    // The disk before its questions, the file and its backup after the save.
    QCOMPARE(run.Ui.Statuses,
             QStringList({"Recording disk D:\\Recordings: 200,000 MB, 150,000 MB free.",
                          "Saved logger.ini (backup logger.000)."}));

    // The backup holds the exact bytes from before the save.
    QCOMPARE(ReadBytes(run.Machine.BackupPath()), before);
    Platform::TProfileDocument saved = Platform::TProfileDocument::FromBytes(run.Machine.Ini());
    // The saved file reflects the answers: automatic minimum free, simple purge mode, POTS Yes
    // turning Line01 to Complex while Line03 stays Disable, and call analysis No.
    QCOMPARE(saved.ReadString(u"System", u"UseRelativeMinFreeSpace", {}), QStringLiteral("Yes"));
    QCOMPARE(saved.ReadString(u"System", u"PurgeMode", {}), QStringLiteral("Simple"));
    QCOMPARE(saved.ReadString(u"Line01", u"Mode", {}), QStringLiteral("Complex"));
    QCOMPARE(saved.ReadString(u"Line03", u"Mode", {}), QStringLiteral("Disable"));
    QCOMPARE(saved.ReadString(u"Line16", u"CallAnalysis", {}), QStringLiteral("No"));
}

void TestMainLogic::reloadDiscardsLineEdits()
{
    TRun run("rku5a.ini");
    run.Logic.WMStartup();
    // The hook runs while the line window is open and stands in for the operator renaming the
    // first line.
    run.Ui.WhileLineWindowOpen = [&run] {
        run.Lines.First();
        run.Lines.Edit();
        run.Lines.SetString(TLineField::LineName, "Edited");
        run.Lines.Post();
    };
    run.Ui.Expect({LineWindow(325)});
    run.Logic.BtnRenameLinesClick();
    QVERIFY2(run.Ui.Finished(), qPrintable(run.Ui.Report()));
    // Rename Lines keeps the edit in the table without saving it.
    QCOMPARE(run.Lines.Value(0, TLineField::LineName).toString(), QStringLiteral("Edited"));

    run.Ui.WhileLineWindowOpen = {};
    run.Ui.Expect(
        {SeveralTypes(), Pots(B::Yes, B::No), CallAnalysis(B::No, B::No), LineWindow(325)});
    // Running the wizard reloads the rows from logger.ini, so the unsaved name returns to the
    // file's "Desk 1".
    run.Logic.BtnRunWizardClick();
    QVERIFY2(run.Ui.Finished(), qPrintable(run.Ui.Report()));
    QCOMPARE(run.Lines.Value(0, TLineField::LineName).toString(), QStringLiteral("Desk 1"));
}

void TestMainLogic::pathWarningOncePerRun()
{
    TRun run("rku5a.ini");
    // With the recording folder removed, start-up asks once; answering No keeps the program
    // running.
    run.Machine.RemoveRecordingFolder();
    run.Ui.Expect({FolderMissing("D:\\Recordings", B::No)});
    run.Logic.WMStartup();
    QVERIFY2(run.Ui.Finished(), qPrintable(run.Ui.Report()));

    const TScript wizard{SeveralTypes(), Pots(B::Yes, B::No), CallAnalysis(B::No, B::No),
                         LineWindow(325)};
    // Two more wizard runs expect no folder question, because the warning is shown at most once
    // per run.
    for (int pass = 0; pass < 2; ++pass) {
        run.Ui.Expect(wizard);
        run.Logic.BtnRunWizardClick();
        QVERIFY2(run.Ui.Finished(), qPrintable(run.Ui.Report()));
    }
}

void TestMainLogic::pathWarningAtWizardStart()
{
    TRun run("rku5a.ini");
    run.Logic.WMStartup();
    QVERIFY2(run.Ui.Finished(), qPrintable(run.Ui.Report()));

    // The file now names a folder that is not there (and has no name at all).
    QByteArray ini = run.Machine.Ini();
    // Emptying LocalPath makes the file name no folder at all; the wizard rereads the file and
    // warns with an empty path.
    ini.replace("LocalPath=D:\\Recordings", "LocalPath=");
    run.Machine.PutIni(ini);
    const TScript wizard{SeveralTypes(), Pots(B::Yes, B::No), CallAnalysis(B::No, B::No),
                         LineWindow(325)};
    run.Ui.Expect(TScript{FolderMissing(QString(), B::No)} + wizard);
    run.Logic.BtnRunWizardClick();
    QVERIFY2(run.Ui.Finished(), qPrintable(run.Ui.Report()));
    // The wizard also refreshes the path field from the reread file.
    QCOMPARE(run.Ui.Fields.value(2), QString());

    // A second wizard run does not warn again.
    run.Ui.Expect(wizard);
    run.Logic.BtnRunWizardClick();
    QVERIFY2(run.Ui.Finished(), qPrintable(run.Ui.Report()));
}

void TestMainLogic::pathWarningYesEndsTheProgram()
{
    TRun run("rku5a.ini", {"/auto"});
    run.Machine.RemoveRecordingFolder();
    const QByteArray before = run.Machine.Ini();
    // Answering Yes ends the program even in an auto run; the wizard never starts, so the file is
    // untouched.
    run.Ui.Expect({FolderMissing("D:\\Recordings", B::Yes), CloseWindow()});
    run.Logic.WMStartup();
    QVERIFY2(run.Ui.Finished(), qPrintable(run.Ui.Report()));
    QVERIFY(run.Logic.Closed());
    QCOMPARE(run.Machine.Ini(), before);
}

// "D:" names the drive's root, for the folder check as for the disk figures.
void TestMainLogic::bareDriveIsAnExistingFolder()
{
    TRun run("rku5a.ini");
    QByteArray ini = run.Machine.Ini();
    // Neither start-up nor the wizard raises a folder question for the bare drive, and the field
    // shows "D:" as written.
    ini.replace("LocalPath=D:\\Recordings", "LocalPath=D:");
    run.Machine.PutIni(ini);
    run.Logic.WMStartup();
    QVERIFY2(run.Ui.Finished(), qPrintable(run.Ui.Report()));
    QCOMPARE(run.Ui.Fields.value(2), QStringLiteral("D:"));

    run.Ui.Expect(
        {SeveralTypes(), Pots(B::Yes, B::No), CallAnalysis(B::No, B::No), LineWindow(325)});
    run.Logic.BtnRunWizardClick();
    QVERIFY2(run.Ui.Finished(), qPrintable(run.Ui.Report()));
}

void TestMainLogic::modifiedAndExit_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<TScript>("script");
    QTest::addColumn<bool>("saved");

    const TScript wizard{SeveralTypes(), Pots(B::Yes, B::No), CallAnalysis(B::No, B::No),
                         LineWindow(325)};
    // Exit with nothing changed closes the window without asking.
    QTest::newRow("Exit at once") << QStringList{"exit"} << TScript{CloseWindow()} << false;
    // Rename Lines marks the settings modified, so Exit asks Save Changes; Yes saves (a backup
    // appears) and No closes without writing.
    QTest::newRow("Rename Lines, Exit, Yes")
        << QStringList{"rename", "exit"}
        << TScript{LineWindow(325), SaveChanges(B::Yes), CloseWindow()} << true;
    QTest::newRow("Rename Lines, Exit, No")
        << QStringList{"rename", "exit"}
        << TScript{LineWindow(325), SaveChanges(B::No), CloseWindow()} << false;
    // Save Changes writes and backs up even with nothing modified.
    QTest::newRow("Save Changes, Exit")
        << QStringList{"save", "exit"} << TScript{CloseWindow()} << true;
    // A save clears the modified flag, so the following Exit does not ask.
    QTest::newRow("Rename Lines, Save Changes, Exit")
        << QStringList{"rename", "save", "exit"} << TScript{LineWindow(325), CloseWindow()} << true;
    QTest::newRow("wizard, Exit, No")
        << QStringList{"wizard", "exit"} << wizard + TScript{SaveChanges(B::No), CloseWindow()}
        << false;
    // A later Rename Lines marks the settings modified again after the save, so Exit asks once
    // more.
    QTest::newRow("wizard, Save Changes, Rename Lines, Exit, Yes")
        << QStringList{"wizard", "save", "rename", "exit"}
        << wizard + TScript{LineWindow(325), SaveChanges(B::Yes), CloseWindow()} << true;
}

void TestMainLogic::modifiedAndExit()
{
    QFETCH(QStringList, actions);
    QFETCH(TScript, script);
    QFETCH(bool, saved);

    TRun run("rku5a.ini");
    const QByteArray before = run.Machine.Ini();
    run.Logic.WMStartup();
    run.Ui.Expect(script);
    // Each action is a button press; anything not named exit, rename or save presses Run Wizard.
    for (const QString &action : actions) {
        if (action == "exit")
            run.Logic.BtnExitClick();
        else if (action == "rename")
            run.Logic.BtnRenameLinesClick();
        else if (action == "save")
            run.Logic.BtnSaveChangesClick();
        else
            run.Logic.BtnRunWizardClick();
        // After every non-exit action, Modified is true, except after a save, which clears it.
        if (action != "exit")
            QCOMPARE(run.Logic.Modified, action != "save");
    }
    QVERIFY2(run.Ui.Finished(), qPrintable(run.Ui.Report()));
    QVERIFY(run.Logic.Closed());
    // The backup exists exactly when some save ran; without one, the file must be unchanged.
    QCOMPARE(QFile::exists(run.Machine.BackupPath()), saved);
    if (!saved)
        QCOMPARE(run.Machine.Ini(), before);
}

void TestMainLogic::sizeLineSettingsWindow_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("screen");
    QTest::addColumn<int>("height");

    // Fewer than 16 channels gives 325 and 16 or more gives 465. 24 or more gives 600 only when
    // the screen is taller than 700: 700 still gives 465, and 701 gives 600.
    QTest::newRow("0") << 0 << 1080 << 325;
    QTest::newRow("15") << 15 << 1080 << 325;
    QTest::newRow("16") << 16 << 1080 << 465;
    QTest::newRow("23 on a tall screen") << 23 << 1080 << 465;
    QTest::newRow("24 on 700") << 24 << 700 << 465;
    QTest::newRow("24 on 701") << 24 << 701 << 600;
    QTest::newRow("48 on 768") << 48 << 768 << 600;
}

void TestMainLogic::sizeLineSettingsWindow()
{
    QFETCH(int, channels);
    QFETCH(int, screen);
    QFETCH(int, height);

    TRun run{QString()};
    // Settings are built directly, without start-up; only the channel count and the screen height
    // feed the height.
    run.Logic.Settings = std::make_unique<TLoggerSettings>(run.Lines, run.Machine.IniPath());
    run.Logic.Settings->ChannelCount = channels;
    run.Ui.Screen = screen;
    QCOMPARE(run.Logic.SizeLineSettingsWindow(), height);
}

void TestMainLogic::askMinDiskFree_data()
{
    QTest::addColumn<bool>("relative");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<qint64>("sizeMB");
    QTest::addColumn<TScript>("script");
    QTest::addColumn<bool>("relativeAfter");
    QTest::addColumn<int>("minimumAfter");

    // Already automatic: nothing is asked and nothing changes.
    QTest::newRow("already automatic") << true << 50 << 900LL << TScript{} << true << 50;
    QTest::newRow("automatic: Yes")
        << false << 50 << 900LL << TScript{AutoMinFree(B::Yes)} << true << 50;
    // A minimum of 50 MB is below a tenth of 900 MB (90), so after No the low-minimum question
    // follows, and Yes there still selects automatic.
    QTest::newRow("below a tenth: automatic after all")
        << false << 50 << 900LL << TScript{AutoMinFree(B::No), MinFreeLow(B::Yes)} << true << 50;
    // Declining both gives the ten-percent question. Yes sets 900 / 10 = 90, and 947 / 10 rounds
    // down to 94.
    QTest::newRow("900 MB disk: a tenth")
        << false << 50 << 900LL
        << TScript{AutoMinFree(B::No), MinFreeLow(B::No), TenPercent(B::Yes)} << false << 90;
    QTest::newRow("947 MB disk: rounded down")
        << false << 50 << 947LL
        << TScript{AutoMinFree(B::No), MinFreeLow(B::No), TenPercent(B::Yes)} << false << 94;
    // Declining all three leaves the settings unchanged and ends with the warning notice.
    QTest::newRow("all No") << false << 50 << 900LL
                            << TScript{AutoMinFree(B::No), MinFreeLow(B::No), TenPercent(B::No),
                                       Careful()}
                            << false << 50;
    // 50 equals 500 / 10, which does not count as low, so only the first question is asked. 49 is
    // low, and the ten-percent answer sets 50.
    QTest::newRow("exactly a tenth")
        << false << 50 << 500LL << TScript{AutoMinFree(B::No)} << false << 50;
    QTest::newRow("just below a tenth")
        << false << 49 << 500LL
        << TScript{AutoMinFree(B::No), MinFreeLow(B::No), TenPercent(B::Yes)} << false << 50;
    // The int maximum as the minimum is far above 2000000 / 10 = 200000, so after No nothing more
    // is asked and the value stays as it is.
    QTest::newRow("large minimum, no overflow")
        << false << 2147483647 << 2000000LL << TScript{AutoMinFree(B::No)} << false << 2147483647;
}

void TestMainLogic::askMinDiskFree()
{
    QFETCH(bool, relative);
    QFETCH(int, minimum);
    QFETCH(qint64, sizeMB);
    QFETCH(TScript, script);
    QFETCH(bool, relativeAfter);
    QFETCH(int, minimumAfter);

    TRun run{QString()};
    // Only the size matters for the tenth; the free space is set to half of it.
    run.Machine.SetDisk(sizeMB, sizeMB / 2);
    run.Logic.Settings = std::make_unique<TLoggerSettings>(run.Lines, run.Machine.IniPath());
    TLoggerSettings &settings = *run.Logic.Settings;
    settings.LocalPath = "D:\\Recordings";
    settings.UseRelativeMinFreeSpace = relative;
    settings.MinDiskFreeSpace = minimum;
    run.Ui.Expect(script);
    run.Logic.AskMinDiskFree();
    QVERIFY2(run.Ui.Finished(), qPrintable(run.Ui.Report()));
    QCOMPARE(settings.UseRelativeMinFreeSpace, relativeAfter);
    QCOMPARE(settings.MinDiskFreeSpace, minimumAfter);
    // Simple purge mode is set in every row, whatever the answers.
    QVERIFY(settings.SimplePurgeMode);
}

void TestMainLogic::incompleteSave()
{
    TRun run("rku5a.ini");
    run.Logic.WMStartup();
    // The writer is replaced after start-up, so loading reads the real file while every save gets
    // a writer that refuses all writes and the commit.
    run.Logic.Settings->WriterFactory = [](const QString &) {
        return std::make_unique<TRefusingWriter>();
    };
    // Rename Lines marks the settings modified; the save that follows fails and reports itself.
    run.Ui.Expect({LineWindow(325), IncompleteSave()});
    run.Logic.BtnRenameLinesClick();
    run.Logic.BtnSaveChangesClick();
    QVERIFY2(run.Ui.Finished(), qPrintable(run.Ui.Report()));
    // After a failed save the settings stay modified, the save has paused between attempts, and it
    // is no longer in progress.
    QVERIFY(run.Logic.Modified);
    QVERIFY(run.Machine.SleptMs() > 0);
    QVERIFY(!run.Logic.Saving());

    // Exit asks again; a second incomplete save keeps the window open.
    run.Ui.Expect({SaveChanges(B::Yes), IncompleteSave()});
    // Exit asks again; after Yes fails too, the window stays open.
    run.Logic.BtnExitClick();
    QVERIFY2(run.Ui.Finished(), qPrintable(run.Ui.Report()));
    QVERIFY(!run.Logic.Closed());

    // Answering No closes with exit code 0 despite the unsaved changes.
    run.Ui.Expect({SaveChanges(B::No), CloseWindow()});
    run.Logic.BtnExitClick();
    QVERIFY2(run.Ui.Finished(), qPrintable(run.Ui.Report()));
    QVERIFY(run.Logic.Closed());
    QCOMPARE(run.Logic.ExitCode, 0);
}

void TestMainLogic::incompleteSaveInAutoRun()
{
    TRun run("rku5a.ini");
    run.Logic.WMStartup();
    // The arguments change only after start-up, so start-up did not run the wizard; RunWizard then
    // reads "auto" itself.
    run.Logic.Settings->WriterFactory = [](const QString &) {
        return std::make_unique<TRefusingWriter>();
    };
    // "auto" is looked at each time it matters.
    run.Ui.Arguments = QStringList{"/auto"};
    run.Ui.Expect({SeveralTypes(), Pots(B::Yes, B::No), CallAnalysis(B::No, B::No), LineWindow(325),
                   SaveNew(B::Yes), IncompleteSave(), CloseWindow()});
    // In an auto run a failed save still closes the window, but sets exit code 1 and leaves the
    // settings modified.
    run.Logic.RunWizard();
    QVERIFY2(run.Ui.Finished(), qPrintable(run.Ui.Report()));
    QVERIFY(run.Logic.Closed());
    QVERIFY(run.Logic.Modified);
    QCOMPARE(run.Logic.ExitCode, 1);
}

// Every line refused: the notice names the first eight units and counts
// the rest.
void TestMainLogic::incompleteSaveNamesTheFirstUnits()
{
    TRun run("rku5a.ini");
    QByteArray ini = run.Machine.Ini();
    // Three devices give 3 × 8 = 24 line rows.
    ini.replace("DeviceCount=1", "DeviceCount=3");
    QVERIFY(run.Machine.PutIni(ini));
    run.Logic.WMStartup();
    QCOMPARE(run.Lines.RowCount(), 24);
    run.Logic.Settings->WriterFactory = [](const QString &) {
        // Accepted commit: only the writes fail, so the notice reports them and no commit error.
        return std::make_unique<TRefusingWriter>(TRefusingWriter::TCommit::Accepted);
    };
    // The save is refused on System plus 24 line sections, 25 in all; eight are named, leaving 25
    // − 8 = 17. The reason is the first error's text.
    run.Ui.Expect({Notice("The settings could not be completely saved to logger.ini.\nNot written: "
                          "System, Line01, Line02, Line03, Line04, Line05, Line06, Line07 and 17 "
                          "more.\nReason: write refused",
                          D::Error)});
    run.Logic.BtnSaveChangesClick();
    QVERIFY2(run.Ui.Finished(), qPrintable(run.Ui.Report()));
}

void TestMainLogic::saveNotes_data()
{
    QTest::addColumn<int>("conflicts"); // [Line0N] ChannelName: "Theirs N" -> "Ours N"
    QTest::addColumn<bool>("removed");  // the first conflict's key was removed instead
    QTest::addColumn<QString>("backupError");
    QTest::addColumn<QString>("expected");

    // No conflict and no backup error produce an empty note.
    QTest::newRow("nothing to tell") << 0 << false << QString() << QString();
    QTest::newRow("one key written over")
        << 1 << false << QString()
        << "Written over another program's change since the load:\n"
           "[Line01] ChannelName: \"Theirs 1\" (now \"Ours 1\")";
    // A removed key reads "removed" instead of a quoted value, and a backup error adds its own
    // last line.
    QTest::newRow("a removed key, and no backup")
        << 2 << true << "No space left on device"
        << "Written over another program's change since the load:\n"
           "[Line01] ChannelName: removed (now \"Ours 1\")\n"
           "[Line02] ChannelName: \"Theirs 2\" (now \"Ours 2\")\n"
           "No backup was made: No space left on device";
    // With ten conflicts, only the first eight are listed and the rest are counted: 10 − 8 = 2.
    QString many = "Written over another program's change since the load:";
    for (int n = 1; n <= 8; ++n)
        many += QStringLiteral("\n[Line0%1] ChannelName: \"Theirs %1\" (now \"Ours %1\")").arg(n);
    QTest::newRow("the first eight named") << 10 << false << QString() << many + "\nand 2 more";
}

// The conflicts and a failed backup, as a save's report names them.
void TestMainLogic::saveNotes()
{
    QFETCH(int, conflicts);
    QFETCH(bool, removed);
    QFETCH(QString, backupError);
    QFETCH(QString, expected);
    TSaveResult result;
    for (int n = 1; n <= conflicts; ++n) {
        // Section names are zero-padded to two digits (Line01). For the first conflict of a
        // removed row, the other program's value is empty, marking the key as removed.
        result.Conflicts.push_back(
            {QStringLiteral("Line%1").arg(n, 2, 10, QLatin1Char('0')), "ChannelName",
             n == 1 && removed ? std::nullopt : std::optional(QStringLiteral("Theirs %1").arg(n)),
             QStringLiteral("Ours %1").arg(n)});
    }
    result.BackupError = backupError;
    // SaveNotes builds the text from the result alone, without a logic or a file.
    QCOMPARE(SaveNotes(result), expected);
}

// The recorder renamed a channel that the operator renamed too: the save
// reports itself and then warns which value it replaced.
void TestMainLogic::saveOverAnotherProgramsChangeWarns()
{
    TRun run("rku5a.ini");
    run.Logic.WMStartup();
    // The first line is renamed in the table only; nothing is saved yet.
    run.Lines.First();
    run.Lines.Edit();
    run.Lines.SetString(TLineField::LineName, QStringLiteral("Reception"));
    run.Lines.Post();
    // The file is then changed behind the logic's back, as if the recorder had renamed the same
    // channel since the load.
    QByteArray ini = run.Machine.Ini();
    ini.replace("ChannelName=Desk 1", "ChannelName=Desk 1 (recorder)");
    QVERIFY(run.Machine.PutIni(ini));
    run.Ui.Expect({Notice("Written over another program's change since the load:\n"
                          "[Line01] ChannelName: \"Desk 1 (recorder)\" (now \"Reception\")",
                          D::Warning)});

    // The save still writes the operator's value, then warns with both the replaced value and the
    // new one.
    run.Logic.BtnSaveChangesClick();

    QVERIFY2(run.Ui.Finished(), qPrintable(run.Ui.Report()));
    // The success status is reported even though the warning followed.
    QCOMPARE(run.Ui.Statuses.last(), QStringLiteral("Saved logger.ini (backup logger.000)."));
}

// While a save waits between attempts the window stays live; a second Save
// Changes (or Exit) pressed then is ignored, so the file is saved and backed
// up once.
void TestMainLogic::saveRequestedWhileSavingDoesNothing()
{
    TRun run("rku5a.ini");
    run.Logic.WMStartup();
    int writersOpened = 0;
    // Counts writers opened. The first write is refused once, so the save pauses before retrying
    // and the hook below gets its chance.
    run.Logic.Settings->WriterFactory = [&writersOpened](const QString &path) {
        ++writersOpened;
        return std::make_unique<TOnceRefusingWriter>(path);
    };
    QList<bool> savingDuringPauses;
    // The scope guard removes the sleep hook on every exit from the test, including a failed check
    // that returns early.
    const auto restorePause = qScopeGuard([] { Platform::SetSleepHook({}); });
    // The hook runs at each pause and records whether a save was in progress at that moment.
    Platform::SetSleepHook([&run, &savingDuringPauses](int) {
        savingDuringPauses << run.Logic.Saving();
        // Only the first pause presses: a save that did start would pause too.
        if (savingDuringPauses.size() == 1) {
            // Save Changes and Exit pressed during the pause must both be ignored while the save
            // is in progress.
            run.Logic.BtnSaveChangesClick();
            run.Logic.BtnExitClick();
        }
    });
    // Rename Lines makes the settings modified, so the save below has something to write.
    run.Ui.Expect({LineWindow(325)});
    run.Logic.BtnRenameLinesClick();
    run.Logic.BtnSaveChangesClick();

    QVERIFY2(run.Ui.Finished(), qPrintable(run.Ui.Report()));
    // Exactly one pause happened, during a save; the nested Save Changes started no second save.
    QCOMPARE(savingDuringPauses, QList<bool>{true});
    // One writer opened and one backup made (logger.000, no second file), so the file was saved
    // and backed up once.
    QCOMPARE(writersOpened, 1);
    QVERIFY(QFile::exists(run.Machine.BackupPath(0)));
    QVERIFY(!QFile::exists(run.Machine.BackupPath(1)));
    // The save finished and cleared the modified flag; the Exit pressed during the pause was
    // dropped, so the window is still open.
    QVERIFY(!run.Logic.Modified);
    QVERIFY(!run.Logic.Closed());
    QVERIFY(!run.Logic.Saving());
}

void TestMainLogic::nothingRunsOnceClosed()
{
    TRun run("rku5a.ini");
    const QByteArray before = run.Machine.Ini();
    run.Logic.WMStartup();
    // Cancel at the POTS question closes the window, and the script holds only these three steps.
    run.Ui.Expect({SeveralTypes(), Pots(B::Yes, B::Cancel), CloseWindow()});
    run.Logic.BtnRunWizardClick();
    // Every later button press or question call must show nothing, because any extra dialog would
    // leave the script unfinished or mismatched.
    run.Logic.BtnRunWizardClick();
    run.Logic.BtnRenameLinesClick();
    run.Logic.BtnSaveChangesClick();
    run.Logic.BtnExitClick();
    run.Logic.AskCallAnalysis();
    QVERIFY2(run.Ui.Finished(), qPrintable(run.Ui.Report()));
    // The closed program never wrote the file.
    QCOMPARE(run.Machine.Ini(), before);
}

QTEST_GUILESS_MAIN(TestMainLogic)
#include "tst_mainlogic.moc"
