// Saving into real files: each case loads a fixture, applies a few changes
// and compares the saved logger.ini byte for byte with the expected file.

#include "support/testsupport.h"

#include "settings/linetable.h"
#include "settings/loggersettings.h"
#include "settings/settingutil.h"

#include <QtTest>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Applies one change: "Field=value" sets a model field, "N:Field=value" sets
// a field of row N (1-based) as text ("" empties it).
void ApplyChange(TLoggerSettings &settings, const QString &change)
{
    const qsizetype equals = change.indexOf(QLatin1Char('='));
    QVERIFY2(equals > 0, qPrintable(change));
    QString name = change.left(equals);
    const QString value = change.mid(equals + 1);
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        const int row = name.left(colon).toInt();
        name = name.mid(colon + 1);
        for (int f = 0; f < LineFieldCount; ++f) {
            const auto field = static_cast<TLineField>(f);
            if (TLineTable::FieldName(field) != name)
                continue;
            TLineTable &lines = settings.Lines();
            lines.MoveTo(row - 1);
            lines.Edit();
            lines.SetString(field, value);
            lines.Post();
            return;
        }
        QFAIL(qPrintable(QStringLiteral("no field ") + name));
    }
    if (name == u"MinDiskFreeSpace")
        settings.MinDiskFreeSpace = value.toInt();
    else if (name == u"IsdnPri")
        settings.IsdnPri = value.toInt();
    else if (name == u"UseRelativeMinFreeSpace")
        settings.UseRelativeMinFreeSpace = value == u"true";
    else if (name == u"SimplePurgeMode")
        settings.SimplePurgeMode = value == u"true";
    else
        QFAIL(qPrintable(QStringLiteral("no model field ") + name));
}

// Saves the file, with MinDiskFreeSpace set to 1234, as user 65534 in a
// child process (root ignores folder permissions, so only another user
// shows what they deny); the child's exit status: 0 when `accepted` holds
// for the result, 1 when not, 2 when the child could not become that user.
int SaveAsAnotherUser(const QString &ini, bool (*accepted)(const TSaveResult &result))
{
    constexpr uid_t Nobody = 65534;
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
            ::_exit(2);
        TLineTable lines;
        TLoggerSettings settings(lines, ini);
        settings.MinDiskFreeSpace = 1234;
        ::_exit(accepted(settings.SaveSettings()) ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

class TestSaveFile : public QObject
{
    Q_OBJECT

private slots:
    void savedFileMatches_data();
    void savedFileMatches();
    void foreignChangeOnDiskSurvives();
    void readOnlyFileIsReportedWithoutLongWait();
    void linkedFileIsSavedWhereTheKernelFindsIt();
    void commitWaitsForTheRecordersRewrite();
    void unusableFileIsReportedAtOnce_data();
    void unusableFileIsReportedAtOnce();
    void backupDisclosesNothing();
    void hardLinkedFileStaysOneFile();
    void missingBackupIsNamed_data();
    void missingBackupIsNamed();
    void ownerKeptWhoeverSaves_data();
    void ownerKeptWhoeverSaves();
    void readOnlyFolderRefusesTheSave();
};

void TestSaveFile::savedFileMatches_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("changes");

    QTest::newRow("8 lines, not T1: system keys, no SignPattern, negative minimum")
        << "pq5.ini"
        << "pq5-saved.ini"
        << QStringList{"MinDiskFreeSpace=-5", "SimplePurgeMode=false", "2:LineName=Back office",
                       "4:EnableCallAnalysis=True", "6:Mode=Disable"};
    QTest::newRow("integer fields without a value are written empty")
        << "pq5.ini"
        << "pq5-emptyints-saved.ini"
        << QStringList{"2:MaxMegabytes=", "2:Timeout=", "2:TriggerLevel="};
    QTest::newRow("relative minimum leaves MinDiskFreeSpace alone")
        << "relative.ini"
        << "relative-saved.ini" << QStringList{"MinDiskFreeSpace=123"};
    QTest::newRow("no rows: system keys only") << "norows.ini"
                                               << "norows-saved.ini" << QStringList{};
    QTest::newRow("T1 standard (T1Type compared with its case)")
        << "t1standard.ini"
        << "t1standard-saved.ini" << QStringList{"3:Mode=disable"};
    QTest::newRow("T1 ISDN PRI, 48 rows: rows 24 and 48 override the data channel")
        << "t1pri48.ini"
        << "t1pri48-saved.ini" << QStringList{"24:EnableCallAnalysis=True", "48:Timeout=7"};
    QTest::newRow("T1 ISDN PRI, 24 rows: Line48 keeps the data channel values")
        << "t1pri24.ini"
        << "t1pri24-saved.ini" << QStringList{};
    QTest::newRow("48 sections, 24 rows: sections beyond the table untouched")
        << "beyond.ini"
        << "beyond-saved.ini" << QStringList{"24:LineName=Last of 24"};
    QTest::newRow("CRLF file stays CRLF, new lines too")
        << "crlf.ini"
        << "crlf-saved.ini" << QStringList{"1:LineName=Gate"};
    QTest::newRow("UTF-16 file keeps its encoding and byte-order mark")
        << "utf16.ini"
        << "utf16-saved.ini" << QStringList{"2:LineName=Empfang S\u00fcd"};
    QTest::newRow("comments, foreign sections, spacing and quotes kept")
        << "comments.ini"
        << "comments-saved.ini" << QStringList{"2:Mode=Complex"};
}

void TestSaveFile::savedFileMatches()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QFETCH(QStringList, changes);

    TScratchPrefix machine;
    QVERIFY(machine.IsValid());
    QVERIFY(machine.PutIni(Fixture(input)));
    TLineTable lines;
    TLoggerSettings settings(lines, GetLoggerIniPath());
    for (const QString &change : changes) {
        ApplyChange(settings, change);
        if (QTest::currentTestFailed())
            return;
    }

    const TSaveResult result = settings.SaveSettings();
    QVERIFY(result.Complete());

    const QByteArray saved = ReadBytes(machine.IniPath());
    if (saved != Fixture(expected)) {
        const QString actualPath = QStringLiteral(LW_BINARY_DIR "/saved-") + expected;
        WriteBytes(actualPath, saved);
        QFAIL(qPrintable(
            QStringLiteral("saved file differs from %1; it is in %2").arg(expected, actualPath)));
    }
    QCOMPARE(ReadBytes(machine.BackupPath(0)), Fixture(input));
    // The walk ends past the last row.
    QVERIFY(lines.Eof());
    QCOMPARE(lines.RecNo(), lines.RowCount() - 1);
}

// The save applies its keys to the file as it is when the save runs: keys it
// does not own, changed by another program after the load, keep their value.
void TestSaveFile::foreignChangeOnDiskSurvives()
{
    TScratchPrefix machine;
    QVERIFY(machine.PutIni(Fixture("pq5.ini")));
    TLineTable lines;
    TLoggerSettings settings(lines, GetLoggerIniPath());

    QByteArray changed = ReadBytes(machine.IniPath());
    changed.replace("AppVersion=7.2.1", "AppVersion=7.3.0");
    changed.replace("LocalPath=D:\\Rec", "LocalPath=E:\\Audio");
    changed.append("[Mailer]\nServer=mail.example\n");
    QVERIFY(machine.PutIni(changed));

    QVERIFY(settings.SaveSettings().Complete());

    const QByteArray saved = ReadBytes(machine.IniPath());
    QVERIFY(saved.contains("AppVersion=7.3.0\n"));
    QVERIFY(saved.contains("LocalPath=E:\\Audio\n"));
    QVERIFY(saved.contains("[Mailer]\nServer=mail.example\n"));
    QVERIFY(saved.contains("PurgeMode=Simple\n"));
}

// A file nobody may write: the settings unit uses its 150 attempts, every
// row after it gets one, all are reported and the file is as it was.
void TestSaveFile::readOnlyFileIsReportedWithoutLongWait()
{
    TScratchPrefix machine;
    QVERIFY(machine.PutIni(Fixture("pq5.ini")));
    QVERIFY(QFile::setPermissions(machine.IniPath(), QFile::ReadOwner | QFile::ReadGroup));
    TLineTable lines;
    TLoggerSettings settings(lines, GetLoggerIniPath());
    TPauseRecorder pauses;

    const TSaveResult result = settings.SaveSettings();

    QStringList expected{"System"};
    for (int row = 1; row <= 8; ++row)
        expected << QStringLiteral("Line%1").arg(row, 2, 10, QLatin1Char('0'));
    QCOMPARE(result.FailedUnits, expected);
    QCOMPARE(pauses.Pauses(), QList<int>(149, 250));
    QCOMPARE(ReadBytes(machine.IniPath()), Fixture("pq5.ini"));
}

// logger.ini is a link whose ".." follows the linked drive folder: the save,
// its backup and its load all reach the kernel's file, never the decoy that
// editing the path's text would reach.
void TestSaveFile::linkedFileIsSavedWhereTheKernelFindsIt()
{
    TScratchPrefix machine;
    const QString shared = machine.Path() + QStringLiteral("/shared/logger.ini");
    const QString decoy = machine.Path() + QStringLiteral("/dosdevices/shared/logger.ini");
    QVERIFY(QDir().mkpath(QFileInfo(shared).path()) && QDir().mkpath(QFileInfo(decoy).path()));
    QVERIFY(WriteBytes(shared, Fixture("pq5.ini")));
    QVERIFY(WriteBytes(decoy, "decoy"));
    QVERIFY(QFile::link(QStringLiteral("../../shared/logger.ini"), machine.IniPath()));
    TLineTable lines;
    TLoggerSettings settings(lines, GetLoggerIniPath());
    QCOMPARE(settings.LoggerModel, 6);
    settings.SimplePurgeMode = true;

    QVERIFY(settings.SaveSettings().Complete());

    QVERIFY(ReadBytes(shared).contains("PurgeMode=Simple\n"));
    QCOMPARE(ReadBytes(decoy), QByteArray("decoy"));
    QVERIFY(QFileInfo(machine.IniPath()).isSymLink());
    QCOMPARE(ReadBytes(machine.BackupPath(0)), Fixture("pq5.ini"));
}

// The recorder is in the middle of rewriting the file (truncated, half
// written) when the commit comes: the commit waits, and the recorder's whole
// file with the save's keys on it is what stays.
void TestSaveFile::commitWaitsForTheRecordersRewrite()
{
    TScratchPrefix machine;
    QVERIFY(machine.PutIni(Fixture("pq5.ini")));
    TLineTable lines;
    TLoggerSettings settings(lines, GetLoggerIniPath());
    settings.SimplePurgeMode = true;
    QByteArray rewritten = Fixture("pq5.ini");
    rewritten.replace("AppVersion=7.2.1", "AppVersion=7.3.0");
    QFile recorder(machine.IniPath());
    QVERIFY(recorder.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(recorder.write(rewritten.left(rewritten.size() / 2)) > 0 && recorder.flush());
    QList<int> pauses;
    Platform::SetSleepHook([&](int milliseconds) {
        pauses << milliseconds;
        if (recorder.isOpen()) {
            recorder.write(rewritten.mid(rewritten.size() / 2));
            recorder.close();
        }
    });

    const TSaveResult result = settings.SaveSettings();
    Platform::SetSleepHook({});

    QVERIFY(result.Complete());
    QCOMPARE(pauses, QList<int>{250});
    const QByteArray saved = machine.Ini();
    QVERIFY(saved.contains("AppVersion=7.3.0\n"));
    // The same save of the whole rewritten file, undisturbed.
    QVERIFY(machine.PutIni(rewritten));
    QVERIFY(settings.SaveSettings().Complete());
    QCOMPARE(saved, machine.Ini());
}

void TestSaveFile::unusableFileIsReportedAtOnce_data()
{
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("reason");
    QTest::newRow("deleted") << ""
                             << "the file no longer exists";
    QTest::newRow("FIFO") << "fifo"
                          << "not a regular file";
    QTest::newRow("folder") << "folder"
                            << "not a regular file";
    QTest::newRow("dangling link") << "link"
                                   << "the file no longer exists";
    QTest::newRow("read-only file system") << "read-only"
                                           << "the file system is read-only";
}

// After the load the file is deleted, something else takes its place, or
// its file system turns read-only: nothing is written or made, no backup is
// taken, no wait, and the failure names logger.ini and why.
void TestSaveFile::unusableFileIsReportedAtOnce()
{
    QFETCH(QString, replacement);
    QFETCH(QString, reason);
    TScratchPrefix machine;
    QVERIFY(machine.PutIni(Fixture("pq5.ini")));
    TLineTable lines;
    TLoggerSettings settings(lines, GetLoggerIniPath());
    QVERIFY(QFile::remove(machine.IniPath()));
    const QByteArray path = QFile::encodeName(machine.IniPath());
    std::optional<TSmallVolume> volume;
    if (replacement == u"fifo") {
        QVERIFY(::mkfifo(path.constData(), 0644) == 0);
    } else if (replacement == u"folder") {
        QVERIFY(QDir().mkdir(machine.IniPath()));
    } else if (replacement == u"link") {
        QVERIFY(QFile::link(QStringLiteral("gone.ini"), machine.IniPath()));
    } else if (replacement == u"read-only") {
        // The windows folder becomes a volume of its own, then read-only.
        volume.emplace(machine.WindowsFolder(), "size=64k");
        if (!volume->IsMounted())
            QSKIP("needs the superuser to mount a small tmpfs");
        QVERIFY(machine.PutIni(Fixture("pq5.ini")));
        QVERIFY(volume->MakeReadOnly());
    }
    const QStringList before =
        QDir(machine.WindowsFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    TPauseRecorder pauses;

    const TSaveResult result = settings.SaveSettings();

    QCOMPARE(result.FailedUnits, QStringList{QStringLiteral("logger.ini")});
    QVERIFY2(result.Reason.endsWith(QStringLiteral(": ") + reason), qPrintable(result.Reason));
    QVERIFY(pauses.Pauses().isEmpty());
    QCOMPARE(
        QDir(machine.WindowsFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System),
        before);
}

// logger.ini in a folder only its owner may enter, reached through a link:
// the backup beside the link is no more readable than the file behind it.
// A temporary backup of a killed save is removed on the way.
void TestSaveFile::backupDisclosesNothing()
{
    TScratchPrefix machine;
    const QString folder = machine.Root() + QStringLiteral("/private");
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/logger.ini");
    QVERIFY(WriteBytes(file, Fixture("pq5.ini")));
    QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0700) == 0);
    QVERIFY(QFile::link(file, machine.IniPath()));
    const QString stale = machine.WindowsFolder() + QStringLiteral("/.logger.backup.999999999.tmp");
    QVERIFY(WriteBytes(stale, "partial"));
    TLineTable lines;
    TLoggerSettings settings(lines, GetLoggerIniPath());

    QVERIFY(settings.SaveSettings().Complete());

    struct stat backup = {};
    QVERIFY(::stat(QFile::encodeName(machine.BackupPath(0)).constData(), &backup) == 0);
    QCOMPARE(backup.st_mode & 07777, mode_t(0600));
    QCOMPARE(ReadBytes(machine.BackupPath(0)), Fixture("pq5.ini"));
    QVERIFY(!QFileInfo::exists(stale));
    QCOMPARE(HiddenEntries(machine.WindowsFolder()), QStringList());
}

// A logger.ini with a second hard link is written in place, after its
// backup: both names keep showing the one, saved file.
void TestSaveFile::hardLinkedFileStaysOneFile()
{
    TScratchPrefix machine;
    const QString other = machine.Root() + QStringLiteral("/volume.ini");
    QVERIFY(WriteBytes(other, Fixture("pq5.ini")));
    QVERIFY(::link(QFile::encodeName(other).constData(),
                   QFile::encodeName(machine.IniPath()).constData()) == 0);
    TLineTable lines;
    TLoggerSettings settings(lines, GetLoggerIniPath());
    ApplyChange(settings, QStringLiteral("MinDiskFreeSpace=-5"));
    ApplyChange(settings, QStringLiteral("SimplePurgeMode=false"));
    ApplyChange(settings, QStringLiteral("2:LineName=Back office"));
    ApplyChange(settings, QStringLiteral("4:EnableCallAnalysis=True"));
    ApplyChange(settings, QStringLiteral("6:Mode=Disable"));

    QVERIFY(settings.SaveSettings().Complete());

    QCOMPARE(machine.Ini(), Fixture("pq5-saved.ini"));
    QCOMPARE(ReadBytes(other), Fixture("pq5-saved.ini"));
    struct stat first = {};
    struct stat second = {};
    QVERIFY(::stat(QFile::encodeName(other).constData(), &first) == 0);
    QVERIFY(::stat(QFile::encodeName(machine.IniPath()).constData(), &second) == 0);
    QCOMPARE(first.st_ino, second.st_ino);
    QCOMPARE(ReadBytes(machine.BackupPath(0)), Fixture("pq5.ini"));
}

// Every backup name is taken: the save says why it made no backup, replaces
// a file as usual, but writes nothing in place without one.
void TestSaveFile::missingBackupIsNamed_data()
{
    QTest::addColumn<bool>("hardLinked");
    QTest::newRow("replaced: saved") << false;
    QTest::newRow("hard-linked: not written in place") << true;
}

void TestSaveFile::missingBackupIsNamed()
{
    QFETCH(bool, hardLinked);
    TScratchPrefix machine;
    QVERIFY(machine.PutIni(Fixture("pq5.ini")));
    if (hardLinked)
        QVERIFY(::link(QFile::encodeName(machine.IniPath()).constData(),
                       QFile::encodeName(machine.Root() + QStringLiteral("/second")).constData()) ==
                0);
    for (int slot = 0; slot < 1000; ++slot)
        QVERIFY(WriteBytes(machine.BackupPath(slot), ""));
    TLineTable lines;
    TLoggerSettings settings(lines, GetLoggerIniPath());
    ApplyChange(settings, QStringLiteral("MinDiskFreeSpace=-5"));
    TPauseRecorder pauses;

    const TSaveResult result = settings.SaveSettings();

    QCOMPARE(result.BackupFile, QString());
    QCOMPARE(result.BackupError,
             QStringLiteral("every backup name from logger.000 to logger.999 is taken"));
    QVERIFY(pauses.Pauses().isEmpty());
    if (hardLinked) {
        QCOMPARE(result.FailedUnits, QStringList{QStringLiteral("logger.ini")});
        QVERIFY2(
            result.Reason.endsWith(u"no backup could be made: every backup name from logger.000 to "
                                   u"logger.999 is taken"),
            qPrintable(result.Reason));
        QCOMPARE(machine.Ini(), Fixture("pq5.ini"));
    } else {
        QVERIFY(result.Complete());
        QVERIFY(machine.Ini().contains("MinDiskFreeSpace=-5"));
    }
}

// A user other than the owner saves a root-owned file anyone may write, in a
// shared folder and in a sticky one: a new file could not be root's (and a
// sticky folder refuses the rename), so the file is written in place, and
// keeps its owner, group and mode.
void TestSaveFile::ownerKeptWhoeverSaves_data()
{
    QTest::addColumn<int>("folderMode");
    QTest::newRow("shared folder") << 0777;
    QTest::newRow("sticky folder") << 01777;
}

void TestSaveFile::ownerKeptWhoeverSaves()
{
    QFETCH(int, folderMode);
    if (::geteuid() != 0)
        QSKIP("needs the superuser to save as another user");
    QTemporaryDir dir;
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
    const QString folder = dir.filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)) == 0);
    const QString ini = folder + QStringLiteral("/logger.ini");
    QVERIFY(WriteBytes(ini, Fixture("pq5.ini")));
    QVERIFY(::chown(QFile::encodeName(ini).constData(), 0, 0) == 0);
    QVERIFY(::chmod(QFile::encodeName(ini).constData(), 0666) == 0);
    struct stat before = {};
    QVERIFY(::stat(QFile::encodeName(ini).constData(), &before) == 0);

    QCOMPARE(SaveAsAnotherUser(ini, [](const TSaveResult &result) { return result.Complete(); }),
             0);

    struct stat after = {};
    QVERIFY(::stat(QFile::encodeName(ini).constData(), &after) == 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_uid, uid_t(0));
    QCOMPARE(after.st_gid, gid_t(0));
    QCOMPARE(after.st_mode & 07777, mode_t(0666));
    QVERIFY(ReadBytes(ini).contains("MinDiskFreeSpace=1234"));
    struct stat backup = {};
    QVERIFY(::stat(QFile::encodeName(folder + QStringLiteral("/logger.000")).constData(),
                   &backup) == 0);
    QCOMPARE(backup.st_mode & 07777, mode_t(0666));
    QCOMPARE(HiddenEntries(folder), QStringList());
}

// A user other than root saves a file anyone may write in a folder that
// user may not write: no backup can be made there, and the file could only
// be written in place, which is never done without a backup. Nothing is
// written. (Root ignores the folder's permissions, so the test runs the save
// as another user.)
void TestSaveFile::readOnlyFolderRefusesTheSave()
{
    if (::geteuid() != 0)
        QSKIP("needs the superuser to save as another user");
    QTemporaryDir dir;
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
    const QString folder = dir.filePath(QStringLiteral("readonly"));
    QVERIFY(QDir().mkdir(folder));
    const QString ini = folder + QStringLiteral("/logger.ini");
    QVERIFY(WriteBytes(ini, Fixture("pq5.ini")));
    QVERIFY(::chmod(QFile::encodeName(ini).constData(), 0666) == 0);
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);

    const auto refused = [](const TSaveResult &result) {
        return result.FailedUnits == QStringList{QStringLiteral("logger.ini")} &&
               result.BackupFile.isEmpty() && !result.BackupError.isEmpty();
    };
    QCOMPARE(SaveAsAnotherUser(ini, refused), 0);
    QCOMPARE(ReadBytes(ini), Fixture("pq5.ini"));
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("logger.ini")});
}

QTEST_GUILESS_MAIN(TestSaveFile)
#include "tst_savefile.moc"
