#include "platform/apperror.h"
#include "platform/diskspace.h"
#include "platform/fileops.h"
#include "platform/systemcalls.h"
#include "platform/winpath.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTest>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using Platform::TCopyResult;

Q_DECLARE_METATYPE(Platform::TCopyResult)

namespace {

bool MakeLink(const QString &target, const QString &link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) ==
           0;
}

mode_t ModeOf(const QString &path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

class TstPlatformFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void resolveWindowsPath_data();
    void resolveWindowsPath();
    void prefixDefaultsToHome();
    void existenceFollowsLinks();

    void copyFileExclusive_data();
    void copyFileExclusive();
    void pathTaken_data();
    void pathTaken();

    void replaceKeepsModeAndLeavesNoTemporary();
    void replaceWritesThroughLinks();
    void replaceCreatesMissingFile();
    void replaceFailureRaisesAndCleansUp();
    void replaceRemovesStaleTemporaries();

    void measureVolume();
    void volumeMeasurerCanBeReplaced();

    void sleepGoesThroughHook();
    void traceIsSilentUnlessEnabled();

private:
    std::optional<TScratchPrefix> m_prefix;
    QString m_driveC;
};

// A fresh prefix for every test, its windows folder spelt "Windows".
void TstPlatformFiles::init()
{
    m_prefix.emplace(QStringLiteral("Windows"));
    QVERIFY(m_prefix->IsValid());
    m_driveC = m_prefix->DriveC();
    const QDir driveC(m_driveC);
    QVERIFY(driveC.mkpath(QStringLiteral("Logger Audio")));
    QVERIFY(driveC.mkpath(QStringLiteral("Data")));
    QVERIFY(driveC.mkpath(QStringLiteral("data")));
    QVERIFY(driveC.mkpath(QString::fromUtf8("\xC3\x84rger")));
    QVERIFY(WriteBytes(m_driveC + QStringLiteral("/Windows/Logger.INI"), "[System]\r\n"));
}

void TstPlatformFiles::cleanup()
{
    QVERIFY(QDir(m_prefix->Root()).removeRecursively());
    m_prefix.reset();
}

void TstPlatformFiles::resolveWindowsPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected"); // below dosdevices/c:, or a native path

    QTest::newRow("components matched without case") << "C:\\windows\\logger.ini"
                                                     << "/Windows/Logger.INI";
    QTest::newRow("lower-case drive") << "c:\\WINDOWS\\LOGGER.ini"
                                      << "/Windows/Logger.INI";
    QTest::newRow("missing file appended as written") << "C:\\windows\\Logger.000"
                                                      << "/Windows/Logger.000";
    QTest::newRow("missing folders appended as written") << "C:\\No\\Such\\file.ini"
                                                         << "/No/Such/file.ini";
    QTest::newRow("blank in name, trailing separator") << "C:\\logger audio\\"
                                                       << "/Logger Audio";
    QTest::newRow("drive root") << "C:\\"
                                << "";
    QTest::newRow("bare drive is its root") << "c:"
                                            << "";
    QTest::newRow("forward slashes and doubled separators") << "C:/windows//logger.ini"
                                                            << "/Windows/Logger.INI";
    QTest::newRow("dot components") << "C:\\Windows\\.\\..\\windows\\logger.ini"
                                    << "/Windows/Logger.INI";
    QTest::newRow("exact name first") << "C:\\data"
                                      << "/data";
    QTest::newRow("first match in name order") << "C:\\DATA"
                                               << "/Data";
    QTest::newRow("only A-Z fold")
        << QString::fromUtf8("C:\\\xC3\xA4rger") << QString::fromUtf8("/\xC3\xA4rger");
    QTest::newRow("native absolute") << "/var/tmp/x.ini"
                                     << "native";
    QTest::newRow("native relative") << "logger.ini"
                                     << "native";
    QTest::newRow("drive without separator") << "C:logger.ini"
                                             << "native";
    QTest::newRow("no drive letter") << "1:\\logger.ini"
                                     << "native";
}

void TstPlatformFiles::resolveWindowsPath()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    const QString resolved = Platform::ResolveWindowsPath(path);
    QCOMPARE(resolved, expected == QLatin1String("native") ? path : m_driveC + expected);
}

void TstPlatformFiles::prefixDefaultsToHome()
{
    const QString home = QDir::homePath() + QStringLiteral("/.wine");
    qputenv("WINEPREFIX", "/srv/recorder//prefix/");
    QCOMPARE(Platform::ResolveWindowsPath(QStringLiteral("C:\\x")),
             QStringLiteral("/srv/recorder/prefix/dosdevices/c:/x"));
    qputenv("WINEPREFIX", "");
    QCOMPARE(Platform::WinePrefix(), home);
    qunsetenv("WINEPREFIX");
    QCOMPARE(Platform::WinePrefix(), home);
    QCOMPARE(Platform::ResolveWindowsPath(QStringLiteral("D:\\x")),
             home + QStringLiteral("/dosdevices/d:/x"));
}

void TstPlatformFiles::existenceFollowsLinks()
{
    QVERIFY(MakeLink(QStringLiteral("Logger.INI"), m_driveC + QStringLiteral("/Windows/link.ini")));
    QVERIFY(
        MakeLink(QStringLiteral("gone.ini"), m_driveC + QStringLiteral("/Windows/dangling.ini")));
    QVERIFY(MakeLink(QStringLiteral("../Data"), m_driveC + QStringLiteral("/Windows/folderlink")));

    QVERIFY(Platform::FileExists(QStringLiteral("C:\\windows\\logger.ini")));
    QVERIFY(Platform::FileExists(QStringLiteral("C:\\windows\\LINK.ini")));
    QVERIFY(!Platform::FileExists(QStringLiteral("C:\\windows\\dangling.ini")));
    QVERIFY(!Platform::FileExists(QStringLiteral("C:\\windows")));
    QVERIFY(!Platform::FileExists(QStringLiteral("C:\\windows\\none.ini")));
    QVERIFY(Platform::FolderExists(QStringLiteral("C:\\")));
    QVERIFY(Platform::FolderExists(QStringLiteral("C:")));
    QVERIFY(!Platform::FolderExists(QStringLiteral("E:")));
    QVERIFY(Platform::FolderExists(QStringLiteral("C:\\LOGGER AUDIO\\")));
    QVERIFY(Platform::FolderExists(QStringLiteral("C:\\Windows\\FolderLink")));
    QVERIFY(!Platform::FolderExists(QStringLiteral("C:\\windows\\logger.ini")));
    QVERIFY(!Platform::FolderExists(QStringLiteral("C:\\Recordings")));
    QVERIFY(Platform::FolderExists(m_prefix->Root()));
}

void TstPlatformFiles::copyFileExclusive_data()
{
    QTest::addColumn<QString>("occupant"); // what is at the target beforehand
    QTest::addColumn<bool>("sourceExists");
    QTest::addColumn<TCopyResult>("expected");

    QTest::newRow("free") << "" << true << TCopyResult::Copied;
    QTest::newRow("file") << "file" << true << TCopyResult::TargetTaken;
    QTest::newRow("folder") << "folder" << true << TCopyResult::TargetTaken;
    QTest::newRow("link to a file") << "link" << true << TCopyResult::TargetTaken;
    QTest::newRow("dangling link") << "dangling" << true << TCopyResult::TargetTaken;
    QTest::newRow("missing source") << "" << false << TCopyResult::Failed;
}

void TstPlatformFiles::copyFileExclusive()
{
    QFETCH(QString, occupant);
    QFETCH(bool, sourceExists);
    QFETCH(TCopyResult, expected);

    const QString folder = m_driveC + QStringLiteral("/Windows/");
    const QString source = sourceExists ? QStringLiteral("C:\\windows\\logger.ini")
                                        : QStringLiteral("C:\\windows\\missing.ini");
    const QString target = folder + QStringLiteral("logger.000");
    const QString victim = folder + QStringLiteral("victim");
    QVERIFY(WriteBytes(victim, "keep"));
    if (occupant == QLatin1String("file"))
        QVERIFY(WriteBytes(target, "old backup"));
    else if (occupant == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(target));
    else if (occupant == QLatin1String("link"))
        QVERIFY(MakeLink(victim, target));
    else if (occupant == QLatin1String("dangling"))
        QVERIFY(MakeLink(folder + QStringLiteral("planted"), target));
    QVERIFY(::chmod(QFile::encodeName(folder + QStringLiteral("Logger.INI")).constData(), 0640) ==
            0);

    QCOMPARE(Platform::CopyFileExclusive(source, QStringLiteral("C:\\windows\\logger.000")),
             expected);

    QCOMPARE(ReadBytes(victim), QByteArray("keep"));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("planted")));
    if (expected == TCopyResult::Copied) {
        QCOMPARE(ReadBytes(target), QByteArray("[System]\r\n"));
        QCOMPARE(ModeOf(target), mode_t(0640));
    } else if (expected == TCopyResult::Failed) {
        QVERIFY(!QFileInfo(target).exists() && !QFileInfo(target).isSymLink());
    } else if (occupant == QLatin1String("file")) {
        QCOMPARE(ReadBytes(target), QByteArray("old backup"));
    }
}

void TstPlatformFiles::pathTaken_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("taken");

    QTest::newRow("file") << "C:\\windows\\logger.ini" << true;
    QTest::newRow("folder") << "C:\\windows" << true;
    QTest::newRow("dangling link") << "C:\\windows\\dangling" << true;
    QTest::newRow("free") << "C:\\windows\\logger.001" << false;
    QTest::newRow("below a file") << "C:\\windows\\logger.ini\\x" << false;
    QTest::newRow("in a missing folder") << "C:\\nowhere\\x" << false;
}

void TstPlatformFiles::pathTaken()
{
    QFETCH(QString, path);
    QFETCH(bool, taken);
    QVERIFY(MakeLink(QStringLiteral("gone"), m_driveC + QStringLiteral("/Windows/dangling")));
    QCOMPARE(Platform::PathTaken(path), taken);
}

void TstPlatformFiles::replaceKeepsModeAndLeavesNoTemporary()
{
    const QString path = m_driveC + QStringLiteral("/Windows/Logger.INI");
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0604) == 0);
    Platform::ReplaceFileAtomically(QStringLiteral("C:\\windows\\logger.ini"), "new content");
    QCOMPARE(ReadBytes(path), QByteArray("new content"));
    QCOMPARE(ModeOf(path), mode_t(0604));
    QCOMPARE(HiddenEntries(QFileInfo(path).absolutePath()), QStringList());
}

// A chain of a relative and an absolute link: the file at the end of it gets
// the content, and the links stay links.
void TstPlatformFiles::replaceWritesThroughLinks()
{
    const QString real = m_driveC + QStringLiteral("/Data/real.ini");
    const QString middle = m_driveC + QStringLiteral("/data/middle.ini");
    const QString link = m_driveC + QStringLiteral("/Windows/Logger.INI");
    QVERIFY(WriteBytes(real, "old"));
    QVERIFY(::chmod(QFile::encodeName(real).constData(), 0600) == 0);
    QVERIFY(MakeLink(QFileInfo(real).absoluteFilePath(), middle));
    QVERIFY(QFile::remove(link));
    QVERIFY(MakeLink(QStringLiteral("../data/middle.ini"), link));

    Platform::ReplaceFileAtomically(QStringLiteral("C:\\windows\\logger.ini"), "through");
    QCOMPARE(ReadBytes(real), QByteArray("through"));
    QCOMPARE(ModeOf(real), mode_t(0600));
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY(QFileInfo(middle).isSymLink());
    QCOMPARE(HiddenEntries(QFileInfo(real).absolutePath()), QStringList());
    QCOMPARE(HiddenEntries(QFileInfo(link).absolutePath()), QStringList());

    // A dangling link: the file it names is created.
    QVERIFY(QFile::remove(real));
    Platform::ReplaceFileAtomically(QStringLiteral("C:\\windows\\logger.ini"), "again");
    QCOMPARE(ReadBytes(real), QByteArray("again"));
    QVERIFY(QFileInfo(link).isSymLink());
}

void TstPlatformFiles::replaceCreatesMissingFile()
{
    const mode_t mask = ::umask(022);
    Platform::ReplaceFileAtomically(QStringLiteral("C:\\windows\\new.ini"), QByteArray("a\0b", 3));
    ::umask(mask);
    const QString path = m_driveC + QStringLiteral("/Windows/new.ini");
    QCOMPARE(ReadBytes(path), QByteArray("a\0b", 3));
    QCOMPARE(ModeOf(path), mode_t(0644));
}

void TstPlatformFiles::replaceFailureRaisesAndCleansUp()
{
    // No folder to write into.
    QVERIFY_THROWS_EXCEPTION(
        EAppError, Platform::ReplaceFileAtomically(QStringLiteral("C:\\nowhere\\logger.ini"), "x"));
    // A folder where the file should be.
    QVERIFY_THROWS_EXCEPTION(
        EAppError, Platform::ReplaceFileAtomically(QStringLiteral("C:\\windows\\..\\data"), "x"));
    // Links that loop.
    const QString loop = m_driveC + QStringLiteral("/Windows/loop.ini");
    QVERIFY(MakeLink(QStringLiteral("loop.ini"), loop));
    try {
        Platform::ReplaceFileAtomically(QStringLiteral("C:\\windows\\loop.ini"), "x");
        QFAIL("no error");
    } catch (const EAppError &error) {
        QVERIFY(error.Message().contains(QStringLiteral("C:\\windows\\loop.ini")));
    }
    QVERIFY(QFileInfo(loop).isSymLink());
    QCOMPARE(HiddenEntries(m_driveC + QStringLiteral("/Windows")), QStringList());
    QCOMPARE(HiddenEntries(m_driveC + QStringLiteral("/Data")), QStringList());
}

// Temporary files are ".<name>.<process id>.tmp"; one left by a process that
// is gone is removed by the next replacement, one of a live process is not.
void TstPlatformFiles::replaceRemovesStaleTemporaries()
{
    const QString folder = m_driveC + QStringLiteral("/Windows/");
    const QString stale = folder + QStringLiteral(".Logger.INI.999999999.tmp");
    const QString live = folder + QStringLiteral(".Logger.INI.%1.tmp").arg(::getppid());
    const QString other = folder + QStringLiteral(".other.ini.999999999.tmp");
    for (const QString &path : {stale, live, other})
        QVERIFY(WriteBytes(path, "partial"));

    Platform::ReplaceFileAtomically(QStringLiteral("C:\\windows\\logger.ini"), "complete");
    QCOMPARE(ReadBytes(folder + QStringLiteral("Logger.INI")), QByteArray("complete"));
    QVERIFY(!QFileInfo::exists(stale));
    QVERIFY(QFileInfo::exists(live));
    QVERIFY(QFileInfo::exists(other));

    // Wildcard characters in the name are just characters.
    const QString bracketed = folder + QStringLiteral(".log[1].ini.999999999.tmp");
    const QString lookalike = folder + QStringLiteral(".log1.ini.999999999.tmp");
    QVERIFY(WriteBytes(bracketed, "partial"));
    QVERIFY(WriteBytes(lookalike, "partial"));
    Platform::ReplaceFileAtomically(QStringLiteral("C:\\windows\\log[1].ini"), "complete");
    QVERIFY(!QFileInfo::exists(bracketed));
    QVERIFY(QFileInfo::exists(lookalike));
}

void TstPlatformFiles::measureVolume()
{
    const QStorageInfo storage(m_driveC + QStringLiteral("/Logger Audio"));
    const std::optional<Platform::TVolumeFigures> figures =
        Platform::MeasureVolume(QStringLiteral("C:\\logger audio\\"));
    QVERIFY(figures.has_value());
    QCOMPARE(figures->TotalBytes, quint64(storage.bytesTotal()));
    QVERIFY(figures->TotalBytes > 0);
    QVERIFY(figures->AvailableToCaller <= figures->TotalFree);
    QVERIFY(figures->TotalFree <= figures->TotalBytes);
    // Other programs may write meanwhile; the figures must agree roughly.
    const quint64 slack = 256ULL << 20;
    QVERIFY(qAbs(qint64(figures->AvailableToCaller) - storage.bytesAvailable()) < qint64(slack));
    QVERIFY(qAbs(qint64(figures->TotalFree) - storage.bytesFree()) < qint64(slack));

    QCOMPARE(Platform::MeasureVolume(QStringLiteral("C:\\Recordings\\")), std::nullopt);
    QCOMPARE(Platform::MeasureVolume(QStringLiteral("C:\\windows\\logger.ini\\")), std::nullopt);
    QCOMPARE(Platform::MeasureVolume(QString()), std::nullopt);
}

void TstPlatformFiles::volumeMeasurerCanBeReplaced()
{
    const TVolumeScript measurer({Platform::TVolumeFigures{3145727, 10, 20}});
    const auto figures = Platform::MeasureVolume(QStringLiteral("D:\\Rec\\"));
    QVERIFY(figures.has_value());
    QCOMPARE(figures->AvailableToCaller, quint64(3145727));
    QCOMPARE(measurer.Folders(), QStringList{QStringLiteral("D:\\Rec\\")});

    Platform::SetVolumeMeasurer({});
    QCOMPARE(Platform::MeasureVolume(QStringLiteral("D:\\Rec\\")), std::nullopt);
    QVERIFY(Platform::MeasureVolume(QStringLiteral("C:\\")).has_value());
}

void TstPlatformFiles::sleepGoesThroughHook()
{
    const TPauseRecorder pauses;
    Platform::Sleep(250);
    Platform::Sleep(0);
    QCOMPARE(pauses.Pauses(), (QList<int>{250, 0}));

    Platform::SetSleepHook({});
    Platform::Sleep(0); // the real pause, with nothing to wait for
    QCOMPARE(pauses.Pauses().size(), 2);
}

void TstPlatformFiles::traceIsSilentUnlessEnabled()
{
    const TTraceRecorder trace(TTraceRecorder::TTrace::Off);
    Platform::OutputDebugString(QStringLiteral("Retry"));
    QCOMPARE(trace.Messages(), QStringList());

    TTraceRecorder::SwitchOn();
    Platform::OutputDebugString(QStringLiteral("Retry"));
    Platform::OutputDebugString(QStringLiteral("say \"100\""));
    QCOMPARE(trace.Messages(), (QStringList{QStringLiteral("logger.trace|Retry"),
                                            QStringLiteral("logger.trace|say \"100\"")}));
}

QTEST_GUILESS_MAIN(TstPlatformFiles)
#include "tst_platformfiles.moc"
