// Numbered backups of logger.ini beside it: the lowest free name, created
// exclusively, never through a link.

#include "support/testsupport.h"

#include "settings/backup.h"
#include "settings/settingutil.h"

#include <QtTest>

namespace {

// Distinct from the "old" bytes planted in taken slots, so each slot's content shows whether it
// holds the backup or an older file.
const QByteArray IniBytes = "[System]\nDevice=PQ5\n";

// Expands inclusive ranges into slot numbers: {{0, 4}} gives 0 to 4, and {{0, 999}} gives all 1000
// backup names.
QList<int> Slots(std::initializer_list<std::pair<int, int>> ranges)
{
    QList<int> numbers;
    for (const auto &[from, to] : ranges)
        for (int slot = from; slot <= to; ++slot)
            numbers << slot;
    return numbers;
}

} // namespace

class TestBackup : public QObject
{
    Q_OBJECT

private slots:
    void lowestFreeSlot_data();
    void lowestFreeSlot();
    void linksCountAsTaken_data();
    void linksCountAsTaken();
    void missingIniLeavesSlotFree();
    void extensionIsReplaced_data();
    void extensionIsReplaced();
};

void TestBackup::lowestFreeSlot_data()
{
    QTest::addColumn<QList<int>>("taken");
    QTest::addColumn<int>("expected"); // -1: no backup

    QTest::newRow("none yet") << QList<int>{} << 0;
    QTest::newRow("000 to 004 taken") << Slots({{0, 4}}) << 5;
    // Slots 0 to 2 and 4 to 5 are taken, so the lowest free slot, 3, wins over 6.
    QTest::newRow("gap at 003 filled first") << QList<int>{0, 1, 2, 4, 5} << 3;
    QTest::newRow("only 999 free") << Slots({{0, 998}}) << 999;
    // Every name from 000 to 999 exists, so no slot may receive the ini bytes.
    QTest::newRow("all 1000 taken") << Slots({{0, 999}}) << -1;
}

void TestBackup::lowestFreeSlot()
{
    QFETCH(QList<int>, taken);
    QFETCH(int, expected);

    TScratchPrefix machine;
    QVERIFY(machine.PutIni(IniBytes));
    for (const int slot : taken)
        QVERIFY(WriteBytes(machine.BackupPath(slot), "old"));

    BackupIniFile(GetLoggerIniPath());

    // Checks all 1000 names: the expected slot holds the ini, taken slots still hold "old", and
    // every other name must not exist, because ReadBytes would also return empty for an empty
    // file. With expected -1, no slot matches.
    for (int slot = 0; slot < 1000; ++slot) {
        const QByteArray want = slot == expected       ? IniBytes
                                : taken.contains(slot) ? QByteArray("old")
                                                       : QByteArray();
        if (ReadBytes(machine.BackupPath(slot)) != want)
            QFAIL(qPrintable(QStringLiteral("slot %1 holds the wrong content").arg(slot)));
        if (want.isEmpty())
            QVERIFY(!QFileInfo::exists(machine.BackupPath(slot)));
    }
}

void TestBackup::linksCountAsTaken_data()
{
    QTest::addColumn<bool>("dangling");

    QTest::newRow("dangling link") << true;
    QTest::newRow("link to a file") << false;
}

// A link planted at a candidate name is skipped, and nothing is written
// through it.
void TestBackup::linksCountAsTaken()
{
    QFETCH(bool, dangling);

    TScratchPrefix machine;
    QVERIFY(machine.PutIni(IniBytes));
    const QString target = machine.WindowsFolder() + QStringLiteral("/elsewhere");
    if (!dangling)
        QVERIFY(WriteBytes(target, "victim"));
    // A symbolic link at logger.000; in the dangling case, opening it for writing would create the
    // target file.
    QVERIFY(QFile::link(target, machine.BackupPath(0)));

    BackupIniFile(GetLoggerIniPath());

    // Slot 1 gets the backup, and the target's existence and content show that nothing went
    // through the link.
    QCOMPARE(ReadBytes(machine.BackupPath(1)), IniBytes);
    QCOMPARE(QFileInfo::exists(target), !dangling);
    if (!dangling)
        QCOMPARE(ReadBytes(target), QByteArray("victim"));
}

void TestBackup::missingIniLeavesSlotFree()
{
    TScratchPrefix machine;

    BackupIniFile(GetLoggerIniPath());

    // With no logger.ini, nothing is created; the later call still uses slot 0, so the first call
    // reserved no name.
    QCOMPARE(QDir(machine.WindowsFolder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{});
    QVERIFY(machine.PutIni(IniBytes));
    BackupIniFile(GetLoggerIniPath());
    QCOMPARE(ReadBytes(machine.BackupPath(0)), IniBytes);
}

void TestBackup::extensionIsReplaced_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("backup");

    QTest::newRow("extension replaced") << "config.ini"
                                        << "config.000";
    QTest::newRow("no extension: one added") << "config"
                                             << "config.000";
    // The dot belongs to the folder, so the file name itself has no extension.
    QTest::newRow("dot in the folder name only") << "a.d/config"
                                                 << "a.d/config.000";
    // Only the part after the final dot is replaced.
    QTest::newRow("last dot counts") << "config.old.ini"
                                     << "config.old.000";
}

void TestBackup::extensionIsReplaced()
{
    QFETCH(QString, file);
    QFETCH(QString, backup);

    QTemporaryDir dir;
    // The a.d folder exists for the dotted-folder row; the other rows write beside it.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("a.d")));
    const QString path = dir.filePath(file);
    QVERIFY(WriteBytes(path, IniBytes));

    BackupIniFile(path);

    QCOMPARE(ReadBytes(dir.filePath(backup)), IniBytes);
}

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
