// Saving into real files: each case loads a fixture, applies a few changes
// and compares the saved logger.ini byte for byte with the expected file.

#include "support/testsupport.h"

#include "settings/dmmain.h"
#include "settings/loggersettings.h"
#include "settings/settingutil.h"

#include <QtTest>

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

} // namespace

class TestSaveFile : public QObject
{
    Q_OBJECT

private slots:
    void savedFileMatches_data();
    void savedFileMatches();
    void foreignChangeOnDiskSurvives();
    void readOnlyFileIsReportedWithoutLongWait();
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

QTEST_GUILESS_MAIN(TestSaveFile)
#include "tst_savefile.moc"
