#include "platform/apperror.h"
#include "platform/fileops.h"
#include "platform/profile.h"
#include "platform/profilewriter.h"
#include "support/documentbytes.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <atomic>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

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
    return DocumentBytes(document);
}

// The recorder's own rewrite of its file in round `round`: its sections and
// a counter, none of the wizard's keys.
QByteArray RecorderFile(int round)
{
    QByteArray bytes = "[System]\r\nDevice=LD8\r\nRound=" + QByteArray::number(round) + "\r\n";
    for (int key = 0; key < 400; ++key)
        bytes += "[Mailbox" + QByteArray::number(key) + "]\r\nOwner=recorder\r\n";
    return bytes;
}

QByteArray AfterSave(const QByteArray &start, int save)
{
    TProfileDocument document = TProfileDocument::FromBytes(start);
    document.WriteString(QStringLiteral("Wizard"), QStringLiteral("Save"), QString::number(save));
    return DocumentBytes(document);
}

void YieldTimes(quint32 times)
{
    for (quint32 i = 0; i < times; ++i)
        ::sched_yield();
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
    void heldWritesKeepEveryText();
    void missingFileIsNeverMade();
    void writesApplyToFileAsItIsAtTheCommit();
    void readOnlyFileRefusesEveryWrite();
    void missingFolderRefusesWrites();
    void otherThanAFileIsRefusedForGood();
    void releasingTheWriterWritesNothing();
    void racingRewritesKeepEveryKey_data();
    void racingRewritesKeepEveryKey();
    void killedSaveLeavesOldOrNewFile();
    void killedBackupLeavesNoPartialCopy();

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
        LoadDocument(QStringLiteral("C:\\WINDOWS\\Logger.INI"));
    QVERIFY(document.has_value());
    QCOMPARE(document->ReadString(u"system", u"device", QString()), QStringLiteral("LD8"));
    QVERIFY(!LoadDocument(QStringLiteral("C:\\windows\\missing.ini")).has_value());
    QVERIFY(!LoadDocument(QStringLiteral("C:\\windows")).has_value());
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

// The writes held until the commit, and the commit's list of changes, give
// back every text exactly: names and values within Latin-1 and beyond it (a
// pair of surrogates among them), empty ones, long ones, and more key names
// than are kept by number; the list reads the same item by item and by
// index, old values where the file had the key.
void TstProfileWriter::heldWritesKeepEveryText()
{
    QString start = QStringLiteral("\uFEFF[System]\r\nDevice=LD8\r\n");
    // Runs of ten keys a section, so that a run goes on across the list's
    // spans of 64 items.
    const auto sectionOf = [](int n) {
        return n / 10 % 2 == 0 ? QStringLiteral("System") : QStringLiteral("\u00C4rea");
    };
    const auto keyName = [](int n) {
        return (n % 7 == 0 ? QStringLiteral("Cl\u00E9%1") : QStringLiteral("\u041A%1")).arg(n);
    };
    for (int n = 0; n < 300; n += 6)
        if (sectionOf(n) == u"System")
            start += keyName(n) + QStringLiteral("=old %1\r\n").arg(n);
    QVERIFY(WriteBytes(m_ini, start.toUtf8()));
    const QStringList values = {QStringLiteral("Zo\u00EB \u00FF"),
                                QStringLiteral("\u0416\u0430\u043D"),
                                QString(),
                                QStringLiteral("\U0001D11E clef"),
                                QStringLiteral("plain"),
                                QString(300, u'x'),
                                QString(200, QChar(0x0416))};
    const auto writer = Platform::OpenProfileWriter(QStringLiteral("C:\\WINDOWS\\Logger.ini"));
    QStringList keys;
    for (int n = 0; n < 300; ++n) {
        keys << keyName(n);
        writer->WriteString(sectionOf(n), keys.last(), values[n % values.size()]);
    }
    writer->Flush();

    const std::optional<TProfileDocument> document =
        LoadDocument(QStringLiteral("C:\\windows\\logger.ini"));
    QVERIFY(document.has_value());
    QCOMPARE(document->ReadString(u"System", u"Device", QString()), QStringLiteral("LD8"));
    for (int n = 0; n < 300; ++n)
        QCOMPARE(document->Value(sectionOf(n), keys[n]), std::optional(values[n % values.size()]));

    const Platform::TKeyList<Platform::TKeyChange> changes = writer->TakeReport().Changes;
    QCOMPARE(changes.size(), 300);
    int n = 0;
    for (const Platform::TKeyChange &change : changes) {
        QCOMPARE(change.Section, sectionOf(n));
        QCOMPARE(change.Key, keys[n]);
        QCOMPARE(change.Old, n % 6 == 0 && sectionOf(n) == u"System"
                                 ? std::optional(QStringLiteral("old %1").arg(n))
                                 : std::nullopt);
        QCOMPARE(change.New, values[n % values.size()]);
        const Platform::TKeyChange byIndex = changes[n];
        QCOMPARE(byIndex.Section, change.Section);
        QCOMPARE(byIndex.Key, change.Key);
        QCOMPARE(byIndex.Old, change.Old);
        QCOMPARE(byIndex.New, change.New);
        ++n;
    }
}

// A file that is missing, or goes away before the commit, is refused for
// good, and no file is made from the writes alone.
void TstProfileWriter::missingFileIsNeverMade()
{
    const QString path = QStringLiteral("C:\\windows\\logger.ini");
    {
        const auto idle = Platform::OpenProfileWriter(path);
        idle->Flush();
    }
    const auto writer = Platform::OpenProfileWriter(path);
    QVERIFY_THROWS_EXCEPTION(Platform::EFileUnusable,
                             writer->WriteString(QStringLiteral("System"),
                                                 QStringLiteral("PurgeMode"),
                                                 QStringLiteral("Simple")));
    QVERIFY(!QFileInfo::exists(m_ini));

    QVERIFY(WriteBytes(m_ini, "[A]\nk=1\n"));
    const auto late = Platform::OpenProfileWriter(path);
    late->WriteString(QStringLiteral("A"), QStringLiteral("j"), QStringLiteral("2"));
    QVERIFY(QFile::remove(m_ini));
    QVERIFY_THROWS_EXCEPTION(Platform::EFileUnusable, late->Flush());
    QVERIFY(!QFileInfo::exists(m_ini));
    QCOMPARE(HiddenEntries(m_windows), QStringList());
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

// Something other than a regular file stands at the path (here a folder):
// the first write refuses it for good, and it stays as it was.
void TstProfileWriter::otherThanAFileIsRefusedForGood()
{
    QVERIFY(QDir().mkdir(m_ini));
    const auto writer = Platform::OpenProfileWriter(QStringLiteral("C:\\windows\\logger.ini"));
    QVERIFY_THROWS_EXCEPTION(
        Platform::EFileUnusable,
        writer->WriteString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("1")));
    QVERIFY(QFileInfo(m_ini).isDir());
    QCOMPARE(HiddenEntries(m_windows), QStringList());
}

// Only Flush writes: a writer whose commit was refused writes nothing when
// it is released, even once the file could be written again.
void TstProfileWriter::releasingTheWriterWritesNothing()
{
    QVERIFY(WriteBytes(m_ini, "[A]\nk=1\n"));
    {
        const auto writer = Platform::OpenProfileWriter(QStringLiteral("C:\\windows\\logger.ini"));
        writer->WriteString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"));
        QFile other(m_ini); // another program has the file open for writing
        QVERIFY(other.open(QIODevice::ReadWrite));
        QVERIFY_THROWS_EXCEPTION(EAppError, writer->Flush());
        other.close();
    }
    QCOMPARE(ReadBytes(m_ini), QByteArray("[A]\nk=1\n"));
}

// The recorder rewrites its file in place (truncate, write part, pause,
// write the rest), or writes a new one and renames it over, while a save
// runs, fifty times, the two meeting at varying moments. A refused commit is
// tried again once the rewrite is over, as the save's retry does. Afterwards
// the file must be the recorder's whole round, with the save's key on top
// unless the recorder wrote last: never a part of a round, an earlier round
// or a lost key.
void TstProfileWriter::racingRewritesKeepEveryKey_data()
{
    QTest::addColumn<bool>("byRename");
    QTest::newRow("in place") << false;
    QTest::newRow("by rename") << true;
}

void TstProfileWriter::racingRewritesKeepEveryKey()
{
    QFETCH(bool, byRename);
    QVERIFY(WriteBytes(m_ini, RecorderFile(0)));
    constexpr int Saves = 50;
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    std::jthread recorder([&] {
        QRandomGenerator random(7);
        for (int round = 1; round <= Saves; ++round) {
            while (started.load() < round)
                ::sched_yield();
            const QByteArray bytes = RecorderFile(round);
            const qsizetype split = qsizetype(random.bounded(quint32(bytes.size())));
            const QString target = byRename ? m_ini + QStringLiteral(".recorder") : m_ini;
            const int fd = ::open(QFile::encodeName(target).constData(),
                                  O_WRONLY | O_TRUNC | (byRename ? O_CREAT : 0), 0644);
            if (fd >= 0) {
                YieldTimes(random.bounded(200U));
                (void)!::write(fd, bytes.constData(), size_t(split));
                YieldTimes(random.bounded(2000U));
                (void)!::write(fd, bytes.constData() + split, size_t(bytes.size() - split));
                ::close(fd);
                if (byRename)
                    ::rename(QFile::encodeName(target).constData(),
                             QFile::encodeName(m_ini).constData());
            }
            finished.store(round);
        }
    });

    // A failed check ends the test early: let the recorder run out first.
    const auto release = qScopeGuard([&] { started.store(Saves); });
    QRandomGenerator random(11);
    int refusals = 0;
    int savedLast = 0;
    for (int round = 1; round <= Saves; ++round) {
        started.store(round);
        YieldTimes(random.bounded(3000U));
        const auto writer = Platform::OpenProfileWriter(m_ini);
        bool committed = false;
        for (int attempt = 0; attempt < 150 && !committed; ++attempt) {
            try {
                writer->WriteString(QStringLiteral("Wizard"), QStringLiteral("Save"),
                                    QString::number(round));
                writer->Flush();
                committed = true;
            } catch (const Platform::EFileUnusable &error) {
                QFAIL(error.what());
            } catch (const EAppError &) {
                ++refusals;
                while (finished.load() < round)
                    ::sched_yield();
            }
        }
        while (finished.load() < round)
            ::sched_yield();
        QVERIFY(committed);
        const QByteArray now = ReadBytes(m_ini);
        if (now == AfterSave(RecorderFile(round), round))
            ++savedLast;
        else
            QVERIFY2(now == RecorderFile(round), qPrintable(QStringLiteral("round %1").arg(round)));
    }
    qInfo("%d saves, %d refused attempts, %d ended with the save's key", Saves, refusals,
          savedLast);
    QVERIFY(savedLast > 0);
    QCOMPARE(HiddenEntries(m_windows), QStringList());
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

// A helper process makes backups of a large file and is killed while
// copying, at points spread over the whole copy (judged by how far its
// temporary file has grown) and after it. Every numbered backup that exists
// must be a whole copy; a killed copy leaves at most its temporary file,
// which the next backup removes.
void TstProfileWriter::killedBackupLeavesNoPartialCopy()
{
    QByteArray large;
    large.reserve(40 << 20);
    for (int line = 0; large.size() < (40 << 20); ++line)
        large += "Entry" + QByteArray::number(line) + "=" + QByteArray(120, char('a' + line % 26)) +
                 "\r\n";
    QVERIFY(WriteBytes(m_ini, large));

    QRandomGenerator random(20240612);
    constexpr int Kills = 60;
    int wholeBackups = 0;
    int leftTemporaries = 0;
    QStringList killedTemporaries;
    for (int kill = 0; kill < Kills; ++kill) {
        QProcess child;
        child.start(QStringLiteral(LW_WRITER_CHILD), {m_ini, QStringLiteral("backup")});
        QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
        const QString temporary =
            m_windows + QStringLiteral("/.logger.backup.%1.tmp").arg(child.processId());
        // A threshold past the size: killed once a whole backup is made.
        const qint64 threshold = qint64(random.bounded(quint32(large.size() + large.size() / 4)));
        if (threshold >= large.size()) {
            QVERIFY(child.waitForReadyRead(60000));
        } else {
            for (;;) {
                const QFileInfo copy(temporary);
                if ((copy.exists() && copy.size() >= threshold) ||
                    child.state() != QProcess::Running || child.waitForReadyRead(0))
                    break; // far enough, or a whole backup finished first
            }
        }
        child.kill();
        QVERIFY(child.waitForFinished(60000));

        for (const QString &name : QDir(m_windows).entryList({QStringLiteral("logger.0*")})) {
            QVERIFY2(ReadBytes(m_windows + u'/' + name) == large, qPrintable(name));
            QVERIFY(QFile::remove(m_windows + u'/' + name));
            ++wholeBackups;
        }
        killedTemporaries << QFileInfo(temporary).fileName();
        const QStringList hidden = HiddenEntries(m_windows);
        QVERIFY2(hidden.size() <= 1 && (hidden.isEmpty() || killedTemporaries.contains(hidden[0])),
                 qPrintable(hidden.join(u' ')));
        leftTemporaries += int(hidden.size());
    }
    qInfo("%d kills: %d whole backups, %d temporary files left, no partial backup", Kills,
          wholeBackups, leftTemporaries);

    QCOMPARE(Platform::CopyFileExclusive(m_ini, m_windows + QStringLiteral("/logger.000")),
             Platform::TCopyResult::Copied);
    QCOMPARE(HiddenEntries(m_windows), QStringList());
}

QTEST_GUILESS_MAIN(TstProfileWriter)
#include "tst_profilewriter.moc"
