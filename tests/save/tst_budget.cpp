// The recording-space budget and the disk figures it stands on, with the
// volume measurement replaced.

#include "support/testsupport.h"

#include "platform/diskspace.h"
#include "settings/linetable.h"
#include "settings/loggersettings.h"
#include "settings/settingutil.h"

#include <QtTest>

#include <limits>
#include <optional>

namespace {

constexpr quint64 MiB = 1024ULL * 1024;

// Takes available and total bytes; the third member is filled with the available figure as well.
Platform::TVolumeFigures Volume(quint64 availableBytes, quint64 totalBytes)
{
    return {availableBytes, totalBytes, availableBytes};
}

// "VOX:400", "disable:400", "VOX:" (no quota)
void FillRows(TLineTable &lines, const QStringList &rows)
{
    // Each entry splits at the colon into Mode and MaxMegabytes, both set as text, so "VOX:"
    // leaves the quota empty; the cursor ends on the first row.
    lines.Open();
    for (const QString &row : rows) {
        const QStringList parts = row.split(QLatin1Char(':'));
        lines.Append();
        lines.SetString(TLineField::Mode, parts[0]);
        lines.SetString(TLineField::MaxMegabytes, parts[1]);
        lines.Post();
    }
    lines.First();
}

QList<int> Quotas(const TLineTable &lines)
{
    QList<int> quotas;
    // An empty quota text converts to 0 here.
    for (int row = 0; row < lines.RowCount(); ++row)
        quotas << lines.Value(row, TLineField::MaxMegabytes).toInt();
    return quotas;
}

} // namespace

// Lets TVolumeAnswer, and lists of it, serve as test data columns.
Q_DECLARE_METATYPE(TVolumeAnswer)

class TestBudget : public QObject
{
    Q_OBJECT

private slots:
    void budgetScalesQuotas_data();
    void budgetScalesQuotas();
    void untouchedBudgetKeepsCursor();
    void diskFigures_data();
    void diskFigures();
};

void TestBudget::budgetScalesQuotas_data()
{
    QTest::addColumn<QList<TVolumeAnswer>>("measurements");
    QTest::addColumn<bool>("recordingsOnly");
    QTest::addColumn<int>("total");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QList<int>>("quotas");
    QTest::addColumn<int>("newTotal");
    QTest::addColumn<int>("measured"); // measurements taken: passes + 1
    QTest::addColumn<QStringList>("traces");

    const TVolumeAnswer free1000 = Volume(1000 * MiB, 5000 * MiB);
    const QStringList fourOf400 = {"VOX:400", "VOX:400", "VOX:400", "VOX:400"};
    // Traces come in pairs for each scaled row: the old quota, then the new one.
    const QStringList scaled400 = {"400", "175", "400", "175", "400", "175", "400", "175"};

    // The expected figures follow 70% of the free space over the total: 0.7 × 1000 / 1600 =
    // 0.4375, so each 400 becomes 175 and the total 700. The second measurement gives 0.7 × 1000 /
    // 700 = 1, and no further pass runs.
    QTest::newRow("1000 MB free, four lines of 400")
        << QList{free1000} << false << 1600 << fourOf400 << QList<int>{175, 175, 175, 175} << 700
        << 2 << scaled400;
    // The disabled row goes to 200 and leaves no trace, so only the other three are traced: 3 ×
    // 175 + 200 = 725.
    QTest::newRow("one of them \"disable\" in lower case")
        << QList{free1000} << false << 1600
        << QStringList{"VOX:400", "disable:400", "Complex:400", "VOX:400"}
        << QList<int>{175, 200, 175, 175} << 725 << 2 << scaled400.mid(0, 6);
    // Free space is 0 here, yet the volume's 1000 MB gives the same 175 per row.
    QTest::newRow("recordings-only disk budgets the volume size")
        << QList{TVolumeAnswer(Volume(0, 1000 * MiB))} << true << 1600 << fourOf400
        << QList<int>{175, 175, 175, 175} << 700 << 2 << scaled400;
    // The ratio is 0.7 × 10 / 14 = 0.5: 5 gives 2.5, rounded to 2; 7 gives 3.5, rounded to 4; and
    // 2 gives 1, for a total of 7.
    QTest::newRow("halfway products go to the even neighbour")
        << QList{TVolumeAnswer(Volume(10 * MiB, 10 * MiB))} << false << 14
        << QStringList{"VOX:5", "VOX:7", "VOX:2"} << QList<int>{2, 4, 1} << 7 << 2
        << QStringList{"5", "2", "7", "4", "2", "1"};
    // The first pass traces 400 to 0. With free space still 0, each of nine more passes traces 0
    // to 0, and the tenth pass ends the loop.
    QStringList noSpaceTraces = {"400", "0"};
    for (int pass = 2; pass <= 10; ++pass)
        noSpaceTraces << "0"
                      << "0";
    QTest::newRow("no free space: ten passes, disabled lines keep 200")
        << QList{TVolumeAnswer(Volume(0, 1000 * MiB))} << false << 800
        << QStringList{"VOX:400", "Disable:400"} << QList<int>{0, 200} << 200 << 11
        << noSpaceTraces;
    // The ratio 0.7 × 1000 / 2000 = 0.35 turns 2000 into 700, and the empty row stays 0.
    QTest::newRow("a row without a quota counts 0")
        << QList{free1000} << false << 2000 << QStringList{"VOX:", "VOX:2000"} << QList<int>{0, 700}
        << 700 << 2 << QStringList{"0", "0", "2000", "700"};
    // Here 0.7 × 900 / 700 = 0.9; at this ratio no pass runs, and only one measurement is taken.
    QTest::newRow("ratio exactly 0.9: nothing touched")
        << QList{TVolumeAnswer(Volume(900 * MiB, 0))} << false << 700 << fourOf400
        << QList<int>{400, 400, 400, 400} << 700 << 1 << QStringList{};
    // 0.7 × 99 / 77 = 0.9 again, this time with a different space and total.
    QTest::newRow("ratio exactly 0.9 from other figures: nothing touched")
        << QList{TVolumeAnswer(Volume(99 * MiB, 0))} << false << 77
        << QStringList{"VOX:11", "VOX:11", "VOX:11", "VOX:11", "VOX:11", "VOX:11", "VOX:11"}
        << QList<int>{11, 11, 11, 11, 11, 11, 11} << 77 << 1 << QStringList{};
    // Above 2^24 MB the space itself is held in single precision first.
    QTest::newRow("space beyond 2^24 MB rounded first")
        << QList{TVolumeAnswer(Volume(37159453 * MiB, 0))} << false << 31627941
        << QStringList{"VOX:70668", "VOX:14944715", "VOX:8936571", "VOX:7675987"}
        << QList<int>{58119, 12290911, 7349662, 6312925} << 26011617 << 2
        << QStringList{"70668",   "58119",   "14944715", "12290911",
                       "8936571", "7349662", "7675987",  "6312925"};
    // With a total of 0 the ratio would divide by zero; no pass runs.
    QTest::newRow("total 0 is floored: nothing touched")
        << QList{free1000} << false << 0 << fourOf400 << QList<int>{400, 400, 400, 400} << 0 << 1
        << QStringList{};
    // Hostile quotas can sum below zero; the floor keeps the ratio from
    // turning negative and shrinking every quota.
    QTest::newRow("negative total is floored: nothing touched")
        << QList{free1000} << false << -1600
        << QStringList{"VOX:-400", "VOX:-400", "VOX:-400", "VOX:-400"}
        << QList<int>{-400, -400, -400, -400} << -1600 << 1 << QStringList{};
    // A default TVolumeAnswer is a measurement that fails, and this single failure stops the
    // budget before any pass.
    QTest::newRow("volume unmeasurable at the start: nothing touched")
        << QList{TVolumeAnswer{}} << false << 1600 << fourOf400 << QList<int>{400, 400, 400, 400}
        << 1600 << 1 << QStringList{};
    // The first answer, 0 free of 0, drives one pass; the failed second measurement then ends the
    // loop with the quotas that pass left.
    QTest::newRow("volume unmeasurable after a pass: stops there")
        << QList{TVolumeAnswer(Volume(0, 0)), TVolumeAnswer{}} << false << 800
        << QStringList{"VOX:400", "Disable:400"} << QList<int>{0, 200} << 200 << 2
        << QStringList{"400", "0"};
}

void TestBudget::budgetScalesQuotas()
{
    QFETCH(QList<TVolumeAnswer>, measurements);
    QFETCH(bool, recordingsOnly);
    QFETCH(int, total);
    QFETCH(QStringList, rows);
    QFETCH(QList<int>, quotas);
    QFETCH(int, newTotal);
    QFETCH(int, measured);
    QFETCH(QStringList, traces);

    TVolumeScript measurer(measurements);
    TTraceRecorder trace;
    TLineTable lines;
    TLoggerSettings settings(lines, QStringLiteral("/nonexistent/logger.ini"));
    settings.LocalPath = QStringLiteral("D:\\Rec");
    settings.DiskOnlyForRecordings = recordingsOnly;
    settings.TotalMaxMegabytes = total;
    FillRows(lines, rows);

    settings.BudgetMaxMegabytes();

    QCOMPARE(Quotas(lines), quotas);
    QCOMPARE(settings.TotalMaxMegabytes, newTotal);
    // One folder per measurement, each the local path with a trailing backslash added.
    QCOMPARE(measurer.Folders(), QStringList(qsizetype(measured), QStringLiteral("D:\\Rec\\")));
    QCOMPARE(trace.Lines(), traces);
}

// When no pass runs the table is left exactly as it was, cursor included.
void TestBudget::untouchedBudgetKeepsCursor()
{
    // 0.7 × 1000 / 100 = 7 is above 0.9, so no pass should touch the table.
    TVolumeScript measurer({Volume(1000 * MiB, 1000 * MiB)});
    TLineTable lines;
    TLoggerSettings settings(lines, QStringLiteral("/nonexistent/logger.ini"));
    settings.TotalMaxMegabytes = 100;
    FillRows(lines, {"VOX:50", "VOX:50"});
    // The cursor sits on the second row, so any repositioning would show.
    lines.MoveTo(1);

    settings.BudgetMaxMegabytes();

    QCOMPARE(lines.RecNo(), 1);
    QVERIFY(!lines.Eof());
    QCOMPARE(lines.State(), TLineTable::TState::Browse);
}

void TestBudget::diskFigures_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<TVolumeAnswer>("volume");
    QTest::addColumn<QString>("measuredFolder");
    QTest::addColumn<int>("freeMB");
    QTest::addColumn<int>("sizeMB");

    constexpr quint64 huge = std::numeric_limits<quint64>::max();
    constexpr int int32Max = std::numeric_limits<qint32>::max();
    // 3145727 bytes is one byte short of 3 MiB and gives 2; 10 MiB plus one byte gives 10.
    QTest::newRow("partial megabytes dropped")
        << "D:\\Rec" << TVolumeAnswer(Volume(3145727, 10 * MiB + 1)) << "D:\\Rec\\" << 2 << 10;
    // One byte short of a megabyte gives 0.
    QTest::newRow("root keeps its backslash")
        << "D:\\" << TVolumeAnswer(Volume(MiB - 1, MiB)) << "D:\\" << 0 << 1;
    QTest::newRow("no backslash at all gets one")
        << "Rec" << TVolumeAnswer(Volume(5 * MiB, 6 * MiB)) << "Rec\\" << 5 << 6;
    // No backslash is added to an empty folder.
    QTest::newRow("empty folder stays empty")
        << "" << TVolumeAnswer(Volume(MiB, MiB)) << "" << 1 << 1;
    // Both figures are -1 when the volume cannot be measured, though the folder is still asked
    // for.
    QTest::newRow("unmeasurable") << "X:\\gone" << TVolumeAnswer{} << "X:\\gone\\" << -1 << -1;
    // A size of 2^31 MiB exceeds the int range and is clamped to its maximum.
    QTest::newRow("2^31 MiB clamped")
        << "D:\\" << TVolumeAnswer(Volume(quint64(int32Max) * MiB, quint64(int32Max + 1ULL) * MiB))
        << "D:\\" << int32Max << int32Max;
    QTest::newRow("huge volume clamped")
        << "D:\\" << TVolumeAnswer(Volume(huge, huge)) << "D:\\" << int32Max << int32Max;
}

void TestBudget::diskFigures()
{
    QFETCH(QString, folder);
    QFETCH(TVolumeAnswer, volume);
    QFETCH(QString, measuredFolder);
    QFETCH(int, freeMB);
    QFETCH(int, sizeMB);

    TVolumeScript measurer({volume});

    QCOMPARE(GetDiskFreeMB(folder), freeMB);
    QCOMPARE(GetDiskSizeMB(folder), sizeMB);
    // Each of the two calls measures once.
    QCOMPARE(measurer.Folders(), (QStringList{measuredFolder, measuredFolder}));
}

QTEST_GUILESS_MAIN(TestBudget)
#include "tst_budget.moc"
