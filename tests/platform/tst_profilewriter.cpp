#include "platform/apperror.h"
#include "platform/profile.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <optional>

#include <sys/stat.h>

using Platform::TProfileDocument;

namespace {

constexpr int ChildKeyCount = 200;

bool SetMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// What the helper's save of one round makes of the starting content.
QByteArray AfterRound(const QByteArray &start, int round)
{
    TProfileDocument document = TProfileDocument::FromBytes(start);
    const QString value = QString::number(round);
    document.WriteString(QStringLiteral("System"), QStringLiteral("Device"), value);
    for (int key = 0; key < ChildKeyCount; ++key)
        document.WriteString(QStringLiteral("Round"), QStringLiteral("K%1").arg(key), value);
    return document.ToBytes();
}

} // namespace

class TstProfileWriter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loadReadsWindowsPath();
    void writesLandAtFlush();
    void missingFileIsCreatedAtFlush();
    void writesApplyToFileAsItIsAtTheCommit();
    void readOnlyFileRefusesEveryWrite();
    void missingFolderRefusesWrites();
    void unreadableFileRefusesWrites();
    void unflushedWritesLandWhenReleased();
    void killedSaveLeavesOldOrNewFile();

private:
    std::optional<TScratchPrefix> m_prefix;
    QString m_windows; // the native C:\windows
    QString m_ini;     // the native C:\windows\logger.ini
};

void TstProfileWriter::init()
{
    m_prefix.emplace();
    QVERIFY(m_prefix->IsValid());
    m_windows = m_prefix->Path() + QStringLiteral("/drive_c/windows");
    m_ini = m_windows + QStringLiteral("/logger.ini");
}

void TstProfileWriter::cleanup()
{
    QVERIFY(QDir(m_prefix->Root()).removeRecursively());
    m_prefix.reset();
}

void TstProfileWriter::loadReadsWindowsPath()
{
    QVERIFY(WriteBytes(m_ini, "[System]\r\nDevice=LD8\r\n"));
    const std::optional<TProfileDocument> document =
        TProfileDocument::Load(QStringLiteral("C:\\WINDOWS\\Logger.INI"));
    QVERIFY(document.has_value());
    QCOMPARE(document->ReadString(u"system", u"device", QString()), QStringLiteral("LD8"));
    QVERIFY(!TProfileDocument::Load(QStringLiteral("C:\\windows\\missing.ini")).has_value());
    QVERIFY(!TProfileDocument::Load(QStringLiteral("C:\\windows")).has_value());
}

void TstProfileWriter::writesLandAtFlush()
{
    const QByteArray old = "; settings\r\n[System]\r\nPurgeMode=Legacy\r\n\r\n[Other]\r\nx=1\r\n";
    QVERIFY(WriteBytes(m_ini, old));
    QVERIFY(SetMode(m_ini, 0640));

    const auto writer = Platform::OpenProfileWriter(QStringLiteral("C:\\WINDOWS\\Logger.ini"));
    writer->WriteString(QStringLiteral("System"), QStringLiteral("PurgeMode"),
                        QStringLiteral("Simple"));
    writer->WriteString(QStringLiteral("System"), QStringLiteral("SetBlankFieldToNone"),
                        QStringLiteral("No"));
    writer->WriteString(QStringLiteral("Line01"), QStringLiteral("Mode"), QStringLiteral("VOX"));
    QCOMPARE(ReadBytes(m_ini), old);

    writer->Flush();
    QCOMPARE(ReadBytes(m_ini), QByteArray("; settings\r\n[System]\r\nPurgeMode=Simple\r\n"
                                          "SetBlankFieldToNone=No\r\n\r\n[Other]\r\nx=1\r\n"
                                          "[Line01]\r\nMode=VOX\r\n"));
    struct stat info = {};
    QVERIFY(::stat(QFile::encodeName(m_ini).constData(), &info) == 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0640));
    QCOMPARE(HiddenEntries(m_windows), QStringList());
}

void TstProfileWriter::missingFileIsCreatedAtFlush()
{
    {
        const auto idle = Platform::OpenProfileWriter(QStringLiteral("C:\\windows\\logger.ini"));
        idle->Flush();
    }
    QVERIFY(!QFileInfo::exists(m_ini));

    const auto writer = Platform::OpenProfileWriter(QStringLiteral("C:\\windows\\logger.ini"));
    writer->WriteString(QStringLiteral("System"), QStringLiteral("PurgeMode"),
                        QStringLiteral("Simple"));
    QVERIFY(!QFileInfo::exists(m_ini));
    writer->Flush();
    QCOMPARE(ReadBytes(m_ini), QByteArray("[System]\r\nPurgeMode=Simple\r\n"));
}

// The writer works on the file as it was when it was opened: a change made
// on disk afterwards is replaced by the writer's whole file at Flush.
void TstProfileWriter::writesApplyToFileAsItIsAtTheCommit()
{
    // Another program changes the file after the save's first write.
    QVERIFY(WriteBytes(m_ini, "[A]\nk=1\n"));
    const auto writer = Platform::OpenProfileWriter(m_ini);
    writer->WriteString(QStringLiteral("A"), QStringLiteral("j"), QStringLiteral("2"));
    QVERIFY(WriteBytes(m_ini, "[A]\nk=changed meanwhile\n"));
    writer->WriteString(QStringLiteral("A"), QStringLiteral("i"), QStringLiteral("3"));
    writer->Flush();
    QCOMPARE(ReadBytes(m_ini), QByteArray("[A]\nk=changed meanwhile\nj=2\ni=3\n"));
}

// A file that nobody may write, as a read-only file of the recorder's system:
// refused also when the tests run as the superuser. Each write asks again,
// so the save goes on once the file may be written.
void TstProfileWriter::readOnlyFileRefusesEveryWrite()
{
    QVERIFY(WriteBytes(m_ini, "[System]\r\nPurgeMode=Legacy\r\n"));
    QVERIFY(SetMode(m_ini, 0444));
    const auto writer = Platform::OpenProfileWriter(QStringLiteral("C:\\windows\\logger.ini"));
    for (int attempt = 0; attempt < 3; ++attempt) {
        QVERIFY_THROWS_EXCEPTION(EAppError, writer->WriteString(QStringLiteral("System"),
                                                                QStringLiteral("PurgeMode"),
                                                                QStringLiteral("Simple")));
    }
    writer->Flush();
    QCOMPARE(ReadBytes(m_ini), QByteArray("[System]\r\nPurgeMode=Legacy\r\n"));

    QVERIFY(SetMode(m_ini, 0644));
    writer->WriteString(QStringLiteral("System"), QStringLiteral("PurgeMode"),
                        QStringLiteral("Simple"));
    writer->Flush();
    QCOMPARE(ReadBytes(m_ini), QByteArray("[System]\r\nPurgeMode=Simple\r\n"));
}

void TstProfileWriter::missingFolderRefusesWrites()
{
    const auto writer = Platform::OpenProfileWriter(QStringLiteral("C:\\nowhere\\logger.ini"));
    try {
        writer->WriteString(QStringLiteral("System"), QStringLiteral("PurgeMode"),
                            QStringLiteral("Simple"));
        QFAIL("no error");
    } catch (const EAppError &error) {
        QVERIFY(error.Message().startsWith(QStringLiteral("Cannot write C:\\nowhere\\logger.ini")));
    }
    writer->Flush();
    QVERIFY(!QFileInfo::exists(m_prefix->Path() + QStringLiteral("/drive_c/nowhere")));
}

// Something that cannot be read stands at the path (here a folder, which
// even the superuser cannot read as a file): writing a file from nothing
// would lose its lines, so writes are refused until it can be read.
void TstProfileWriter::unreadableFileRefusesWrites()
{
    QVERIFY(QDir().mkdir(m_ini));
    const auto writer = Platform::OpenProfileWriter(QStringLiteral("C:\\windows\\logger.ini"));
    QVERIFY_THROWS_EXCEPTION(
        EAppError,
        writer->WriteString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("1")));
    QVERIFY(QDir().rmdir(m_ini));
    QVERIFY(WriteBytes(m_ini, "[A]\nj=2\n"));
    writer->WriteString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("1"));
    writer->Flush();
    QCOMPARE(ReadBytes(m_ini), QByteArray("[A]\nj=2\nk=1\n"));
}

void TstProfileWriter::unflushedWritesLandWhenReleased()
{
    {
        const auto writer = Platform::OpenProfileWriter(QStringLiteral("C:\\windows\\logger.ini"));
        writer->WriteString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("1"));
    }
    QCOMPARE(ReadBytes(m_ini), QByteArray("[A]\r\nk=1\r\n"));
}

// A helper process saves the file over and over and is killed at moments
// that fall wherever its work happens to be. Each time the file must hold
// either what it held before or the complete result of one save, and at most
// one temporary file of a killed process may lie beside it; the next save
// removes that one.
void TstProfileWriter::killedSaveLeavesOldOrNewFile()
{
    QByteArray initial = "; recorder settings\r\n[System]\r\nDevice=LD8\r\n\r\n[Foreign]\r\n";
    for (int i = 0; i < 4000; ++i)
        initial += "Entry" + QByteArray::number(i) + "=" + QByteArray(40, 'x') + "\r\n";
    QVERIFY(WriteBytes(m_ini, initial));

    QRandomGenerator random(20240611);
    int nextRound = 1;
    int roundsSeen = 0;
    QStringList killedTemporaries;
    for (int kill = 0; kill < 30; ++kill) {
        QProcess child;
        child.start(QStringLiteral(LW_WRITER_CHILD),
                    {m_ini, QString::number(nextRound), QString::number(ChildKeyCount)});
        QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
        const qint64 pid = child.processId();
        const int reportsBeforeKill = int(random.bounded(4));
        for (int reports = 0; reports < reportsBeforeKill;) {
            if (child.canReadLine()) {
                child.readLine();
                ++reports;
            } else {
                QVERIFY2(child.waitForReadyRead(60000), child.readAllStandardError().constData());
            }
        }
        child.kill();
        QVERIFY(child.waitForFinished(60000));
        roundsSeen += reportsBeforeKill;
        nextRound += 1000;

        const QByteArray now = ReadBytes(m_ini);
        if (now != initial) {
            const TProfileDocument document = TProfileDocument::FromBytes(now);
            const int round = document.ReadInteger(u"System", u"Device", -1);
            QVERIFY2(round > 0, "torn file");
            QVERIFY2(now == AfterRound(initial, round), "torn file");
        }
        // A child killed before its first save leaves the temporary file of
        // the one before it, which only a save removes.
        killedTemporaries << QStringLiteral(".logger.ini.%1.tmp").arg(pid);
        const QStringList temporaries = HiddenEntries(m_windows);
        QVERIFY2(temporaries.isEmpty() ||
                     (temporaries.size() == 1 && killedTemporaries.contains(temporaries.front())),
                 qPrintable(temporaries.join(u' ')));
    }
    QVERIFY(roundsSeen > 0);

    const auto writer = Platform::OpenProfileWriter(m_ini);
    writer->WriteString(QStringLiteral("System"), QStringLiteral("Device"), QStringLiteral("LD8"));
    writer->Flush();
    QCOMPARE(HiddenEntries(m_windows), QStringList());
}

QTEST_GUILESS_MAIN(TstProfileWriter)
#include "tst_profilewriter.moc"
