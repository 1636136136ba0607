/*
 * Qt Test cases for reading logger.ini into TLoggerSettings and its TLineTable of channel rows.
 * Each case writes bytes into a scratch folder through TScratchLogger, loads them, and checks the
 * settings fields and the table's rows. The data-driven cases pair a *_data method, which adds
 * columns and rows, with a same-named method that fetches them. TPauses and TLoadWaits swap in
 * hooks for the platform's sleep and for the load-wait observer, so retries on a file being
 * rewritten are counted rather than waited out; both clear their hooks when destroyed. The last
 * case sets the global DtmMain only around the default constructor that uses it.
 */
#include "platform/fileops.h"
#include "platform/systemcalls.h"
#include "settings/dmmain.h"
#include "settings/linetable.h"
#include "settings/loggersettings.h"

#include "support/linetablesupport.h"
#include "support/testsupport.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <limits>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

// Needed so that TTextEncoding can be the type of a QTest data column and be fetched with QFETCH
// in tableTakesTheFilesEncoding.
Q_DECLARE_METATYPE(Platform::TTextEncoding)

namespace {

using F = TLineField;

// A logger.ini in a scratch folder, loaded into its own table.
class TScratchLogger
{
public:
    // m_dir is declared before the other members, so the temporary folder already exists when
    // Path() is used here; a failed write ends the whole test run through qFatal rather than
    // letting a case load a missing file.
    explicit TScratchLogger(const QByteArray &content)
    {
        if (!WriteBytes(Path(), content))
            qFatal("cannot write the scratch logger.ini");
    }

    QString Path() const { return m_dir.filePath(QStringLiteral("logger.ini")); }

    // Each call builds a new TLoggerSettings over the same m_lines and destroys the one before, so
    // the table carries over between loads while a reference returned by an earlier call must not
    // be used after a later one.
    TLoggerSettings &Load()
    {
        m_settings = std::make_unique<TLoggerSettings>(m_lines, Path());
        return *m_settings;
    }

    TLineTable &Lines() { return m_lines; }

private:
    QTemporaryDir m_dir;
    TLineTable m_lines;
    std::unique_ptr<TLoggerSettings> m_settings;
};

// Reads the stored QVariant of one cell, so a field the load left unset compares as a null
// QVariant rather than as a default value.
QVariant RowValue(const TLineTable &lines, int row, TLineField field)
{
    return lines.Value(row, field);
}

// Collects the F::Line label of every row in table order, for whole-table comparison with
// ExpectedLabels.
QStringList Labels(const TLineTable &lines)
{
    QStringList labels;
    for (int row = 0; row < lines.RowCount(); ++row)
        labels << lines.Value(row, F::Line).toString();
    return labels;
}

// The width 2 is a minimum with zero fill, so 8 gives "Line01" to "Line08" and 120 ends with
// "Line100" to "Line120" without truncation.
QStringList ExpectedLabels(int count)
{
    QStringList labels;
    for (int n = 1; n <= count; ++n)
        labels << QStringLiteral("Line%1").arg(n, 2, 10, QLatin1Char('0'));
    return labels;
}

// A logger of three named channels, and the same file cut before its third.
const QByteArray WholeFile = "[System]\nDevice=RKU5A\n[Line01]\nChannelName=One\n"
                             "[Line02]\nChannelName=Two\n[Line03]\nChannelName=Three\n";
// CutFile is WholeFile up to the "[Line03]" header, so appending WholeFile.mid(CutFile.size()) to
// it rebuilds WholeFile exactly.
const QByteArray CutFile = WholeFile.left(WholeFile.indexOf("[Line03]"));

// Records the pauses instead of making them, and calls `onPause` with the
// number of each, from 1.
// What a front-end is told of a load's wait: "ATTEMPT/MAX" before each
// pause, "end" once it is over.
struct TLoadWaits
{
    // The observer is installed for the object's whole life; QVERIFY inside the lambda records a
    // failure and leaves only the lambda. Each report is kept as "Attempt/MaxAttempts", and the
    // second callback adds "end".
    TLoadWaits()
    {
        SetLoadWaitObserver(
            {[this](const TRetryWait &wait) {
                 QVERIFY(wait.Reading);
                 QCOMPARE(wait.Unit, QStringLiteral("logger.ini"));
                 Seen << QStringLiteral("%1/%2").arg(wait.Attempt).arg(wait.MaxAttempts);
             },
             [this] { Seen << QStringLiteral("end"); }});
    }
    // Copying is deleted because both lambdas capture this; a copy would leave the observer
    // writing into the original's Seen.
    ~TLoadWaits() { SetLoadWaitObserver({}); }
    TLoadWaits(const TLoadWaits &) = delete;
    TLoadWaits &operator=(const TLoadWaits &) = delete;
    QStringList Seen;
};

class TPauses
{
public:
    // Installs a sleep hook that adds each requested pause to Total and counts it instead of
    // sleeping, then passes the running count, starting at 1, to onPause so a case can act at a
    // chosen pause.
    explicit TPauses(std::function<void(int pause)> onPause = {})
    {
        Platform::SetSleepHook([this, onPause](int milliseconds) {
            Total += milliseconds;
            ++Count;
            if (onPause)
                onPause(Count);
        });
    }
    // Clears the file test hooks as well as the sleep hook, so a case that set file hooks gets
    // them removed when its TPauses goes out of scope, which bounds how long those hooks may refer
    // to the case's locals.
    ~TPauses()
    {
        Platform::SetSleepHook({});
        Platform::SetFileTestHooks({});
    }
    TPauses(const TPauses &) = delete;
    TPauses &operator=(const TPauses &) = delete;
    int Count = 0;
    int Total = 0;
};

} // namespace

class TstLoadSettings : public QObject
{
    Q_OBJECT

private slots:
    // An empty logger.ini must still give a full set of defaults: eight labelled rows, positioned
    // on the first row in Browse state.
    void emptyFileTakesEveryDefault()
    {
        TScratchLogger logger("");
        const TLoggerSettings &s = logger.Load();
        QCOMPARE(s.Device, QStringLiteral("UNKNOWN"));
        QCOMPARE(s.LoggerModel, 1);
        QCOMPARE(s.ModelName, QStringLiteral("Unknown"));
        QCOMPARE(s.ChannelCount, 8);
        QCOMPARE(s.DeviceCount, 1);
        QCOMPARE(s.DeviceTypeCount, 1);
        QCOMPARE(s.CallAnalysis, false);
        QCOMPARE(s.LocalPath, QStringLiteral("C:\\Logger Audio"));
        QCOMPARE(s.MinDiskFreeSpace, 5000);
        QCOMPARE(s.UseRelativeMinFreeSpace, false);
        QCOMPARE(s.IsdnPri, 0);
        QCOMPARE(s.AppVersion, QStringLiteral("Unknown"));
        QCOMPARE(s.NumberFieldOnInCalled, false);
        QCOMPARE(s.TotalMaxMegabytes, 0);
        QCOMPARE(s.SupportsComplexMode, false);
        QCOMPARE(s.SimplePurgeMode, true);
        QCOMPARE(s.PotsLines, false);
        QCOMPARE(s.DiskOnlyForRecordings, false);
        QCOMPARE(s.IniFileName, logger.Path());

        const TLineTable &lines = logger.Lines();
        QCOMPARE(Labels(lines), ExpectedLabels(8));
        QCOMPARE(lines.RecNo(), 0);
        QCOMPARE(lines.State(), TLineTable::TState::Browse);
        for (int row = 0; row < 8; ++row) {
            QCOMPARE(RowValue(lines, row, F::Type), QVariant(QStringLiteral("Phone")));
            QCOMPARE(RowValue(lines, row, F::Mode), QVariant(QStringLiteral("VOX")));
            QCOMPARE(RowValue(lines, row, F::Timeout), QVariant(20));
            QCOMPARE(RowValue(lines, row, F::MaxMegabytes), QVariant(100));
            QCOMPARE(RowValue(lines, row, F::TriggerLevel), QVariant(-30));
            // Nothing in the file sets them.
            for (const F field :
                 {F::LineName, F::PotsLine, F::NotUsed, F::ComplexCapable, F::EnableCallAnalysis})
                QVERIFY(RowValue(lines, row, field).isNull());
        }
    }

    // Channels are the device's own count times DeviceCount, with DeviceCount 1 when absent:
    // "RKU9A" with 2 gives 24 × 2 = 48, "RKU5A" with 3 gives 8 × 3 = 24, "PQ9" alone gives 16.
    void deviceTypes_data()
    {
        QTest::addColumn<QByteArray>("system");
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("modelName");
        QTest::addColumn<int>("channels");
        QTest::addColumn<bool>("complex");

        QTest::newRow("RKU9A") << QByteArray("Device=rku9a\nDeviceCount=2") << "RKU9A" << 11
                               << "RK-9U" << 48 << true;
        QTest::newRow("RKUT1") << QByteArray("Device=RKUT1") << "RKUT1" << 12 << "RK-T1" << 24
                               << false;
        QTest::newRow("RKU5A") << QByteArray("Device=RkU5a\nDeviceCount=3") << "RKU5A" << 3
                               << "RK-5A" << 24 << false;
        QTest::newRow("RKI9A") << QByteArray("Device=RKI9A") << "RKI9A" << 10 << "RK-9 ISA" << 24
                               << false;
        QTest::newRow("PQ9") << QByteArray("Device=pq9") << "PQ9" << 7 << "PQ9" << 16 << true;
        QTest::newRow("PQ5") << QByteArray("Device=PQ5") << "PQ5" << 6 << "PQ5" << 8 << true;
        QTest::newRow("PQ12") << QByteArray("Device=PQ12") << "PQ12" << 9 << "PQ12" << 24 << true;
        QTest::newRow("PQ9W") << QByteArray("Device=Pq9w") << "PQ9W" << 8 << "PQ9W" << 16 << true;
        // An unrecognised device name gives model 1, "Unknown" and 8 channels whatever DeviceCount
        // says: "PQ9X" with 4 still gives 8.
        QTest::newRow("extra character")
            << QByteArray("Device=PQ9X\nDeviceCount=4") << "PQ9X" << 1 << "Unknown" << 8 << false;
        QTest::newRow("blank") << QByteArray("Device=") << "" << 1 << "Unknown" << 8 << false;
        QTest::newRow("non-ASCII letters stay")
            << QByteArray("Device=pq9\xe9") << QString::fromUtf8("PQ9\xc3\xa9") << 1 << "Unknown"
            << 8 << false;
        // A zero count yields zero channels and no rows, yet the device's model and complex flag
        // are still set.
        QTest::newRow("no devices")
            << QByteArray("Device=RKU9A\nDeviceCount=0") << "RKU9A" << 11 << "RK-9U" << 0 << true;
        // Negative counts are multiplied through unchanged: -1 × 16 gives -16. The table then has
        // no rows, because the row count is checked against max(channels, 0).
        QTest::newRow("negative count")
            << QByteArray("Device=PQ9\nDeviceCount=-1") << "PQ9" << 7 << "PQ9" << -16 << true;
        // -2147483648 × 16 does not fit in an int; the case expects the channel count to end at
        // the smallest int.
        QTest::newRow("most negative") << QByteArray("Device=PQ9\nDeviceCount=-2147483648") << "PQ9"
                                       << 7 << "PQ9" << std::numeric_limits<int>::min() << true;
        // 2147483647 × 24 is held at MaxChannelCount rather than wrapped, which also bounds how
        // many rows the table is given.
        QTest::newRow("hostile count held")
            << QByteArray("Device=RKU9A\nDeviceCount=2147483647") << "RKU9A" << 11 << "RK-9U"
            << int(MaxChannelCount) << true;
        // DeviceCount accepts hex, so "0x2" counts as 2 and "RKU5A" gives 8 × 2 = 16.
        QTest::newRow("hex count") << QByteArray("Device=RKU5A\nDeviceCount=0x2") << "RKU5A" << 3
                                   << "RK-5A" << 16 << false;
    }

    // The [System] text uses CRLF line ends, so the reader must take those as well as the bare LF
    // used elsewhere. Device names are expected upper-cased, and for a positive count the last
    // row's label must match the one ExpectedLabels makes.
    void deviceTypes()
    {
        QFETCH(QByteArray, system);
        QFETCH(QString, device);
        QFETCH(int, model);
        QFETCH(QString, modelName);
        QFETCH(int, channels);
        QFETCH(bool, complex);

        TScratchLogger logger("[System]\r\n" + system + "\r\n");
        const TLoggerSettings &s = logger.Load();
        QCOMPARE(s.Device, device);
        QCOMPARE(s.LoggerModel, model);
        QCOMPARE(s.ModelName, modelName);
        QCOMPARE(s.ChannelCount, channels);
        QCOMPARE(s.SupportsComplexMode, complex);
        QCOMPARE(logger.Lines().RowCount(), std::max(channels, 0));
        if (channels > 0) {
            QCOMPARE(logger.Lines().Value(channels - 1, F::Line).toString(),
                     ExpectedLabels(channels).constLast());
            QCOMPARE(logger.Lines().RecNo(), 0);
        } else {
            // With no rows, Eof is the state that shows the table was built empty rather than left
            // unopened.
            QVERIFY(logger.Lines().Eof());
        }
    }

    // DecodeDevice returns the model number and sets ChannelCount from DeviceCount. Once a
    // complex-capable device such as "pq5" has set SupportsComplexMode, decoding "RKUT1" or an
    // unknown name leaves the flag raised.
    void decodingNeverLowersTheComplexFlag()
    {
        TLineTable lines;
        TLoggerSettings s(lines, QStringLiteral("/nonexistent/logger.ini"));
        s.DeviceCount = 1;
        QCOMPARE(s.DecodeDevice(QStringLiteral("pq5")), 6);
        QVERIFY(s.SupportsComplexMode);
        QCOMPARE(s.DecodeDevice(QStringLiteral("RKUT1")), 12);
        QVERIFY(s.SupportsComplexMode);
        QCOMPARE(s.DecodeDevice(QStringLiteral("UNKNOWN")), 1);
        QCOMPARE(s.ChannelCount, 8);
        QVERIFY(s.SupportsComplexMode);
    }

    void modelNames_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("name");
        const char *names[] = {"None",     "Unknown",
                               "???",      "RK-5A",
                               "PX-7",     "???",
                               "PQ5",      "PQ9",
                               "PQ9W",     "PQ12",
                               "RK-9 ISA", "RK-9U",
                               "RK-T1",    "Tamsel's Test Logger",
                               "???",      "Tavrin VOIP Logger"};
        for (int model = 0; model < 16; ++model)
            QTest::addRow("%d", model) << model << QString::fromLatin1(names[model]);
        // Any model outside 0 to 15, large or negative, must map to "Unknown" rather than index
        // past the table.
        QTest::newRow("16") << 16 << "Unknown";
        QTest::newRow("-1") << -1 << "Unknown";
        QTest::newRow("min") << std::numeric_limits<int>::min() << "Unknown";
    }

    void modelNames()
    {
        QFETCH(int, model);
        QFETCH(QString, name);
        QCOMPARE(TLoggerSettings::ModelNameOf(model), name);
    }

    // The [Device01] section's Device is used only when [System] gives none or gives "Unknown";
    // section and key names match in any case ("device01", "DEVICE").
    void deviceFallback_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("rows");

        QTest::newRow("system missing")
            << QByteArray("[Device01]\nDevice=rku9a\n") << "RKU9A" << 24;
        // The fallback device "pq9" with [System]'s DeviceCount=2 gives 16 × 2 = 32 rows.
        QTest::newRow("system unknown")
            << QByteArray("[System]\nDevice=Unknown\nDeviceCount=2\n[device01]\nDEVICE=pq9\n")
            << "PQ9" << 32;
        QTest::newRow("both unknown") << QByteArray("[System]\nDevice=Unknown\n") << "UNKNOWN" << 8;
        QTest::newRow("system wins")
            << QByteArray("[System]\nDevice=PQ5\n[Device01]\nDevice=RKU9A\n") << "PQ5" << 8;
        // A blank Device in [System] counts as given, so [Device01] is not consulted and the
        // unknown-device 8 rows follow.
        QTest::newRow("blank is not unknown")
            << QByteArray("[System]\nDevice=\n[Device01]\nDevice=RKU9A\n") << "" << 8;
    }

    void deviceFallback()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, device);
        QFETCH(int, rows);
        TScratchLogger logger(ini);
        QCOMPARE(logger.Load().Device, device);
        QCOMPARE(logger.Lines().RowCount(), rows);
    }

    // Which comparisons fold the letter case and which do not.
    void caseRules_data()
    {
        // ISDN PRI is set only for an RKUT1 device whose [RKUT1] section has T1Type equal to
        // ISDNPRI, quotes removed; it raises CallAnalysis even when [Line01] says No.
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("isdnPri");
        QTest::addColumn<bool>("callAnalysis");
        QTest::addColumn<bool>("numberCalled");
        QTest::addColumn<bool>("relative");

        const QByteArray t1 = "[System]\nDevice=RKUT1\n";
        QTest::newRow("T1 ISDNPRI") << t1 + "[RKUT1]\nT1Type=ISDNPRI\n[Line01]\nCallAnalysis=No\n"
                                    << 1 << true << false << false;
        // Lower-case "isdnpri" must not match, so neither IsdnPri nor CallAnalysis is raised.
        QTest::newRow("T1 isdnpri is exact") << t1 + "[rkut1]\nt1type=isdnpri\n"
                                             << 0 << false << false << false;
        QTest::newRow("T1 quoted") << t1 + "[RKUT1]\nT1Type=\"ISDNPRI\"\n"
                                   << 1 << true << false << false;
        QTest::newRow("T1 standard")
            << t1 + "[RKUT1]\nT1Type=Standard\n[Line01]\nCallAnalysis=yes\n"
            << 0 << true << false << false;
        QTest::newRow("T1 type elsewhere ignored")
            << QByteArray("[System]\nDevice=RKU9A\n[RKUT1]\nT1Type=ISDNPRI\n") << 0 << false
            << false << false;
        // Section and key names fold case here, and so do the accepted values "yes" and "called".
        QTest::newRow("folded yes and called")
            << QByteArray("[SYSTEM]\nnumberfieldonin=cALLED\nUseRelativeMinFreeSpace=YES\n[line01]"
                          "\ncallanalysis=yEs\n")
            << 0 << true << true << true;
        // Only Yes and Called are accepted, so Calling, True and 1 all leave their flags false.
        // CallAnalysis is taken from [Line01] alone, which is why [Line02]'s Yes has no effect.
        QTest::newRow("other values")
            << QByteArray("[System]\nNumberFieldOnIn=Calling\nUseRelativeMinFreeSpace=True\n["
                          "Line01]\nCallAnalysis=1\n[Line02]\nCallAnalysis=Yes\n")
            << 0 << false << false << false;
    }

    void caseRules()
    {
        QFETCH(QByteArray, ini);
        QFETCH(int, isdnPri);
        QFETCH(bool, callAnalysis);
        QFETCH(bool, numberCalled);
        QFETCH(bool, relative);
        TScratchLogger logger(ini);
        const TLoggerSettings &s = logger.Load();
        QCOMPARE(s.IsdnPri, isdnPri);
        QCOMPARE(s.CallAnalysis, callAnalysis);
        QCOMPARE(s.NumberFieldOnInCalled, numberCalled);
        QCOMPARE(s.UseRelativeMinFreeSpace, relative);
    }

    // Modes are trimmed, given an upper-case first letter and lower-case rest, and cut to ten
    // characters; only a Disable mode sets NotUsed, which otherwise stays null.
    void modeNormalisation_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QVariant>("mode");
        QTest::addColumn<bool>("notUsed");

        const QVariant empty;
        // With no Mode key the row keeps the default "VOX"; an empty value instead leaves the
        // field null.
        QTest::newRow("missing") << QByteArray() << QVariant("VOX") << false;
        QTest::newRow("vOx") << QByteArray("Mode=vOx") << QVariant("VOX") << false;
        QTest::newRow("DISABLE") << QByteArray("Mode=DISABLE") << QVariant("Disable") << true;
        QTest::newRow("disable") << QByteArray("Mode=disable") << QVariant("Disable") << true;
        QTest::newRow("LoopStart")
            << QByteArray("Mode=LoopStart") << QVariant("Loopstart") << false;
        QTest::newRow("complex") << QByteArray("Mode=complex") << QVariant("Complex") << false;
        QTest::newRow("blanks trimmed")
            << QByteArray("Mode=  External ") << QVariant("External") << false;
        QTest::newRow("empty stays empty") << QByteArray("Mode=") << empty << false;
        // Only ASCII letters change case, so a letter outside A–Z keeps its byte as read.
        QTest::newRow("only A-Z fold")
            << QByteArray("Mode=\xc4UX") << QVariant(QString::fromUtf8("\xc3\x84ux")) << false;
        // "DISABLEDNOW!" has twelve characters; the first ten, "DISABLEDNO", become "Disabledno",
        // which is not Disable, so NotUsed stays unset.
        QTest::newRow("cut to ten")
            << QByteArray("Mode=DISABLEDNOW!") << QVariant(QStringLiteral("Disabledno")) << false;
    }

    // Compares both the null state and the string form, since an empty mode and a null mode render
    // alike as strings; CurrentIsNull and AsBoolean read the current row, which the load leaves at
    // row 0.
    void modeNormalisation()
    {
        QFETCH(QByteArray, line);
        QFETCH(QVariant, mode);
        QFETCH(bool, notUsed);
        TScratchLogger logger("[System]\nDevice=PQ5\n[Line01]\n" + line + "\n");
        logger.Load();
        const TLineTable &lines = logger.Lines();
        QCOMPARE(lines.Value(0, F::Mode).isNull(), mode.isNull());
        QCOMPARE(lines.AsString(F::Mode), mode.toString());
        QCOMPARE(CurrentIsNull(lines, F::NotUsed), !notUsed);
        QCOMPARE(lines.AsBoolean(F::NotUsed), notUsed);
    }

    // The integer rule of the reader, seen through the fields it fills.
    void integers_data()
    {
        // Values accept a 0x or $ hex prefix, a leading sign and enclosing double or single
        // quotes. Text, empty values and anything out of 32-bit range leave the defaults 5000, 20
        // and -30 in place.
        QTest::addColumn<QByteArray>("system");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("minFree");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("trigger");

        // 0x1388 is 5000 and 0x1E is 30; the trigger level is not in the file, so it stays -30.
        QTest::newRow("hex") << QByteArray("MinDiskFreeSpace=0x1388")
                             << QByteArray("VoxTimeout=0x1E") << 5000 << 30 << -30;
        QTest::newRow("dollar hex") << QByteArray("MinDiskFreeSpace=$1388")
                                    << QByteArray("VoxTimeout=$1e") << 5000 << 30 << -30;
        QTest::newRow("not numbers")
            << QByteArray("MinDiskFreeSpace=abc")
            << QByteArray("VoxTimeout=abc\nVoxTriggerLevel=twelve") << 5000 << 20 << -30;
        QTest::newRow("empty values")
            << QByteArray("MinDiskFreeSpace=") << QByteArray("VoxTimeout=\nVoxTriggerLevel=")
            << 5000 << 20 << -30;
        QTest::newRow("plain") << QByteArray("MinDiskFreeSpace=-7")
                               << QByteArray("VoxTimeout=+5\nVoxTriggerLevel=-12") << -7 << 5
                               << -12;
        QTest::newRow("quoted") << QByteArray("MinDiskFreeSpace=\"2000\"")
                                << QByteArray("VoxTimeout='8'") << 2000 << 8 << -30;
        // -2147483648 written in decimal, as -0x80000000 or as -$80000000 is still in range and
        // must load exactly, without passing through a positive 2147483648 that would not fit.
        QTest::newRow("smallest 32-bit integer")
            << QByteArray("MinDiskFreeSpace=-2147483648")
            << QByteArray("VoxTimeout=-0x80000000\nVoxTriggerLevel=-$80000000") << -2147483647 - 1
            << -2147483647 - 1 << -2147483647 - 1;
        // Below -2^31 is no number, however it is written: never a value
        // wrapped or held at the bound.
        QTest::newRow("below 32 bits") << QByteArray("MinDiskFreeSpace=-2147483649")
                                       << QByteArray("VoxTimeout=-0x80000001\n"
                                                     "VoxTriggerLevel=-99999999999999999999")
                                       << 5000 << 20 << -30;
    }

    // Each case's file has one [System] key line and one [Line01] block; the Line01 values are
    // read from the table's current row, row 0.
    void integers()
    {
        QFETCH(QByteArray, system);
        QFETCH(QByteArray, line);
        QFETCH(int, minFree);
        QFETCH(int, timeout);
        QFETCH(int, trigger);
        TScratchLogger logger("[System]\n" + system + "\n[Line01]\n" + line + "\n");
        QCOMPARE(logger.Load().MinDiskFreeSpace, minFree);
        QCOMPARE(logger.Lines().AsInteger(F::Timeout), timeout);
        QCOMPARE(logger.Lines().AsInteger(F::TriggerLevel), trigger);
    }

    // TotalMaxMegabytes adds only quotas that parse: 250 + 32 (0x20) + -50 = 232, while "abc" and
    // the absent rows show the default 100 in the table but add nothing.
    void totalCountsOnlyPresentQuotas()
    {
        TScratchLogger logger("[System]\nDevice=PQ5\n"
                              "[Line01]\nMaxMegabytes=250\n"
                              "[Line02]\nMaxMegabytes=abc\n"
                              "[Line03]\nMaxMegabytes=0x20\n"
                              "[Line08]\nMaxMegabytes=-50\n");
        const TLoggerSettings &s = logger.Load();
        QCOMPARE(s.TotalMaxMegabytes, 250 + 32 - 50);
        const QList<int> rows = {250, 100, 32, 100, 100, 100, 100, -50};
        for (int row = 0; row < 8; ++row)
            QCOMPARE(logger.Lines().Value(row, F::MaxMegabytes).toInt(), rows[row]);
    }

    // The fixture's channel count is expected to be 120, so labels run past two digits and
    // sections must be matched by number, not by the text of a two-digit name.
    void channelSectionsByNumber()
    {
        TLineTable lines;
        const TLoggerSettings s(lines, FixturePath("channels.ini"));
        QCOMPARE(s.ChannelCount, 120);
        QCOMPARE(Labels(lines), ExpectedLabels(120));
        const auto name = [&](int channel) {
            return lines.Value(channel - 1, F::LineName).toString();
        };
        QCOMPARE(name(9), QStringLiteral("Channel nine"));
        QCOMPARE(lines.Value(8, F::NotUsed), QVariant(true));
        QCOMPARE(name(10), QStringLiteral("Channel ten"));
        QCOMPARE(lines.Value(9, F::MaxMegabytes), QVariant(16));
        QCOMPARE(name(48), QStringLiteral("Channel 48"));
        QCOMPARE(lines.Value(47, F::TriggerLevel), QVariant(-12));
        QCOMPARE(name(100), QStringLiteral("Channel 100"));
        QCOMPARE(name(120), QStringLiteral("Channel 120"));
        QCOMPARE(name(2), QString());
        // Cut to the field's 35 characters.
        QCOMPARE(name(1), QStringLiteral("A forty character channel name, too"));
        // Row 0's mode is expected in the normalised form, "Loopstart", whatever case the fixture
        // gives it.
        QCOMPARE(lines.Value(0, F::Mode), QVariant(QStringLiteral("Loopstart")));
        QCOMPARE(s.TotalMaxMegabytes, 250 + 16);
    }

    // The file starts with the FF FE byte-order mark followed by the text's UTF-16 code units, so
    // the reader must detect the mark and decode both the device and a non-ASCII channel name.
    void unicodeFile()
    {
        const QString text = QString::fromUtf8("[System]\r\nDevice=PQ5\r\n[Line01]\r\n"
                                               "ChannelName=R\xc3\xa9"
                                               "ception \xe2\x82\xac\r\n");
        QByteArray utf16("\xff\xfe");
        utf16.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        TScratchLogger logger(utf16);
        QCOMPARE(logger.Load().LoggerModel, 6);
        QCOMPARE(logger.Lines().AsString(F::LineName), QString::fromUtf8("R\xc3\xa9"
                                                                         "ception \xe2\x82\xac"));
    }

    // The table's encoding follows the byte-order mark only: without a mark, even valid UTF-8
    // bytes are read as Windows-1252, and a UTF-8 or UTF-16LE mark selects that encoding.
    void tableTakesTheFilesEncoding_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Platform::TTextEncoding>("encoding");
        QTest::newRow("ASCII") << QByteArray("[System]\r\nDevice=PQ5\r\n")
                               << Platform::TTextEncoding::Windows1252;
        QTest::newRow("code page") << QByteArray("[Line01]\nChannelName=Caf\xE9\n")
                                   << Platform::TTextEncoding::Windows1252;
        QTest::newRow("UTF-8 without a mark") << QByteArray("[Line01]\nChannelName=Caf\xC3\xA9\n")
                                              << Platform::TTextEncoding::Windows1252;
        QTest::newRow("UTF-8") << QByteArray("\xEF\xBB\xBF[Line01]\nChannelName=Caf\xC3\xA9\n")
                               << Platform::TTextEncoding::Utf8;
        QTest::newRow("UTF-16") << QByteArray("\xFF\xFE[\0]\0", 6)
                                << Platform::TTextEncoding::Utf16LE;
    }

    // The editors take only what the loaded file can hold.
    void tableTakesTheFilesEncoding()
    {
        // An empty TextRefusal means the table accepts the character U+03A9; only a Unicode
        // encoding can hold it, so a refusal is expected after a code-page load.
        QFETCH(QByteArray, file);
        QFETCH(Platform::TTextEncoding, encoding);
        TScratchLogger logger(file);
        // The other kind first, so that only the load can make the table
        // take a character outside the code page as the file does.
        const bool codePage = encoding == Platform::TTextEncoding::Windows1252;
        // Setting the opposite kind beforehand means the check passes only if Load itself sets the
        // table's encoding.
        logger.Lines().SetTextEncoding(codePage ? Platform::TTextEncoding::Utf16BE
                                                : Platform::TTextEncoding::Windows1252);
        logger.Load();
        QCOMPARE(logger.Lines().TextRefusal(QString(QChar(0x03A9))).isEmpty(), !codePage);
    }

    // Each channel's call analysis comes from its own section; a save of the
    // loaded rows writes back what the file said, quoted names included.
    void unchangedRowsSaveWhatTheFileSays()
    {
        // CRLF throughout, and values whose case, quotes or extra words decide whether they count
        // as Yes.
        const QByteArray file = "[System]\r\nDevice=PQ5\r\n"
                                "[Line01]\r\nCallAnalysis=No\r\n"
                                "[Line02]\r\nCallAnalysis=Yes\r\n"
                                "[Line03]\r\nCallAnalysis=yES\r\n"
                                "[Line04]\r\nCallAnalysis=\"Yes\"\r\n"
                                "[Line05]\r\nCallAnalysis=1\r\n"
                                "[Line06]\r\nCallAnalysis=Yes please\r\n"
                                "[Line07]\r\nChannelName=\"  Front Desk  \"\r\n";
        TScratchLogger logger(file);
        TLoggerSettings &s = logger.Load();
        QCOMPARE(s.CallAnalysis, false); // the model's stays [Line01]'s
        // Only a Yes in any case, quoted or not, gives true; No, "1" and "Yes please" all leave
        // the cell null rather than false.
        const QList<QVariant> expected = {QVariant(), true,       true,       true,
                                          QVariant(), QVariant(), QVariant(), QVariant()};
        for (int row = 0; row < 8; ++row)
            QCOMPARE(RowValue(logger.Lines(), row, F::EnableCallAnalysis), expected[row]);
        QCOMPARE(RowValue(logger.Lines(), 6, F::LineName), QVariant("  Front Desk  "));

        // Saving rewrites each flag as Yes or No, so [Line05]'s "1" goes back as No, while the
        // quoted name with its blanks is written back quoted.
        QVERIFY(s.SaveSettings().Complete());
        const QByteArray saved = ReadBytes(logger.Path());
        for (const char *line :
             {"[Line02]\r\nCallAnalysis=Yes\r\n", "[Line03]\r\nCallAnalysis=Yes\r\n",
              "[Line04]\r\nCallAnalysis=Yes\r\n", "[Line05]\r\nCallAnalysis=No\r\n",
              "ChannelName=\"  Front Desk  \"\r\n"})
            QVERIFY2(saved.contains(line), line);
        // Reloading the saved bytes must give the same names and the same true or false flags;
        // null and false are compared alike through toBool.
        TScratchLogger reloaded(saved);
        reloaded.Load();
        for (int row = 0; row < 8; ++row) {
            QCOMPARE(RowValue(reloaded.Lines(), row, F::EnableCallAnalysis).toBool(),
                     expected[row].toBool());
            QCOMPARE(RowValue(reloaded.Lines(), row, F::LineName),
                     RowValue(logger.Lines(), row, F::LineName));
        }
    }

    // Edits posted to row 1 and changes to the settings fields are made before the reload.
    void reloadDiscardsEditsButKeepsTheOperatorsAnswers()
    {
        TScratchLogger logger("[System]\nDevice=PQ5\nUseRelativeMinFreeSpace=No\n"
                              "[Line02]\nChannelName=Desk\nMode=Disable\n");
        TLoggerSettings &s = logger.Load();
        TLineTable &lines = logger.Lines();
        lines.MoveTo(1);
        lines.Edit();
        lines.SetString(F::LineName, QStringLiteral("Renamed"));
        lines.SetBoolean(F::PotsLine, true);
        lines.Clear(F::NotUsed);
        lines.Post();
        s.UseRelativeMinFreeSpace = true;
        s.PotsLines = true;
        s.DiskOnlyForRecordings = true;
        s.MinDiskFreeSpace = 1;
        s.SimplePurgeMode = false;
        s.TotalMaxMegabytes = 5;

        // LoadSettings rebuilds the rows from the file, so the posted name, PotsLine and NotUsed
        // edits are lost and the position returns to row 0.
        s.LoadSettings();
        QCOMPARE(lines.RowCount(), 8);
        QCOMPARE(lines.RecNo(), 0);
        QCOMPARE(lines.Value(1, F::LineName), QVariant(QStringLiteral("Desk")));
        QVERIFY(lines.Value(1, F::PotsLine).isNull());
        QCOMPARE(lines.Value(1, F::NotUsed), QVariant(true));
        QVERIFY(s.UseRelativeMinFreeSpace); // only ever raised by a load
        // PotsLines and DiskOnlyForRecordings also survive the reload, while MinDiskFreeSpace,
        // SimplePurgeMode and TotalMaxMegabytes return to what the file gives.
        QVERIFY(s.PotsLines);
        QVERIFY(s.DiskOnlyForRecordings);
        QCOMPARE(s.MinDiskFreeSpace, 5000);
        QVERIFY(s.SimplePurgeMode);
        QCOMPARE(s.TotalMaxMegabytes, 0);
    }

    void missingFileChangesNothingButTheModel()
    {
        TScratchLogger logger(
            "[System]\nDevice=RKUT1\n[RKUT1]\nT1Type=ISDNPRI\n[Line03]\nChannelName=Kept\n");
        TLoggerSettings &s = logger.Load();
        s.PotsLines = true;
        QVERIFY(QFile::remove(logger.Path()));

        // Reloading after the file is removed sets LoggerModel to 0 but keeps the device, names,
        // ISDN flags and rows of the previous load.
        s.LoadSettings();
        QCOMPARE(s.LoggerModel, 0);
        QCOMPARE(s.Device, QStringLiteral("RKUT1"));
        QCOMPARE(s.ModelName, QStringLiteral("RK-T1"));
        QCOMPARE(s.ChannelCount, 24);
        QCOMPARE(s.IsdnPri, 1);
        QVERIFY(s.CallAnalysis);
        QVERIFY(s.PotsLines);
        QCOMPARE(logger.Lines().RowCount(), 24);
        QCOMPARE(logger.Lines().Value(2, F::LineName), QVariant(QStringLiteral("Kept")));

        // A new object on a missing file: model 0, everything else as new.
        TLineTable lines;
        // A new object on a missing file gets no defaults: empty device, no channels,
        // SimplePurgeMode false and a table that was never opened, so Append throws.
        const TLoggerSettings fresh(lines, logger.Path());
        QCOMPARE(fresh.LoggerModel, 0);
        QCOMPARE(fresh.Device, QString());
        QCOMPARE(fresh.ChannelCount, 0);
        QVERIFY(!fresh.SimplePurgeMode);
        QCOMPARE(lines.RowCount(), 0);
        QVERIFY_THROWS_EXCEPTION(EAppError, lines.Append()); // never opened
    }

    // Another program is part-way through rewriting logger.ini: the load
    // waits under the save's attempt rule and builds from the whole file.
    // With a lease it sees the writer's open file; without one, the change
    // the writer makes during the read.
    void tornLoadIsReadAgain_data()
    {
        // In the lease row the writer's open handle is what makes the load wait; in the other, the
        // DuringRead hook changes the file while it is being read.
        QTest::addColumn<bool>("leases");
        QTest::newRow("lease shows the writer") << true;
        QTest::newRow("no lease: a change during the read") << false;
    }

    void tornLoadIsReadAgain()
    {
        QFETCH(bool, leases);
        // The writer holds the cut file open for appending throughout, and completes it with the
        // rest of WholeFile at the chosen moment.
        TScratchLogger logger(CutFile);
        QFile writer(logger.Path());
        QVERIFY(writer.open(QIODevice::Append));
        Platform::TFileTestHooks hooks;
        hooks.NoLeases = !leases;
        int reads = 0;
        // Without leases, the first read triggers the append and close, so the read sees a change
        // and one pause follows.
        if (!leases)
            hooks.DuringRead = [&] {
                if (++reads == 1) {
                    writer.write(WholeFile.mid(CutFile.size()));
                    writer.close();
                }
            };
        // With leases, the load keeps waiting while the writer is open; the third pause completes
        // and closes the file, so three pauses are expected.
        const TPauses pauses([&](int pause) {
            if (pause == 3) {
                writer.write(WholeFile.mid(CutFile.size()));
                writer.close();
            }
        });
        // The hooks are set after pauses is constructed, so the TPauses destructor clears them
        // before writer and reads, which the hook captures by reference, are destroyed.
        Platform::SetFileTestHooks(hooks);
        const TLoadWaits waits;
        const TLoggerSettings &s = logger.Load();
        QCOMPARE(s.LoadProblem, QString());
        // Each pause is 250 ms, so the lease row totals 750 ms and the other 250 ms.
        QCOMPARE(pauses.Count, leases ? 3 : 1);
        QCOMPARE(pauses.Total, pauses.Count * 250);
        QCOMPARE(RowValue(logger.Lines(), 2, F::LineName), QVariant(QStringLiteral("Three")));
        // The front-end heard of every pause before it came, and of the end.
        QCOMPARE(waits.Seen, leases ? (QStringList{"1/150", "2/150", "3/150", "end"})
                                    : (QStringList{"1/150", "end"}));
        // A second load of the now-steady file must not report any wait, so Seen keeps its size.
        logger.Load();
        QCOMPARE(waits.Seen.size(), leases ? 4 : 2);
    }

    // A writer that never lets go: after the save's 150 attempts the load
    // says so and changes nothing of what the previous load built.
    void unsteadyFileChangesNothing()
    {
        // The first load succeeds; the writer then truncates the file to CutFile and stays open
        // for the rest of the case, so every later attempt finds it unsteady.
        TScratchLogger logger(WholeFile);
        TLoggerSettings &s = logger.Load();
        QFile writer(logger.Path());
        QVERIFY(writer.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(writer.write(CutFile) == CutFile.size());
        QVERIFY(writer.flush());
        const TPauses pauses;
        const TLoadWaits waits;
        s.LoadSettings();
        // 150 attempts have 149 pauses between them; Seen holds the 149 attempt reports plus
        // "end", 150 entries.
        QCOMPARE(pauses.Count, 149);
        QCOMPARE(waits.Seen.size(), 150);
        QCOMPARE(waits.Seen.first(), QStringLiteral("1/150"));
        QCOMPARE(waits.Seen.last(), QStringLiteral("end"));
        QCOMPARE(s.LoadProblem, QStringLiteral("logger.ini could not be loaded: another program "
                                               "kept writing it for 37 seconds; nothing was "
                                               "loaded."));
        // After the failed attempts, the model and rows from the first load remain: 3 for RKU5A
        // and "Three" on row 2.
        QCOMPARE(s.LoggerModel, 3);
        QCOMPARE(RowValue(logger.Lines(), 2, F::LineName), QVariant(QStringLiteral("Three")));
    }

    // A missing file gives no problem text, while a FIFO, a folder or a dangling link at the path
    // is named in LoadProblem.
    void specialFileIsNamed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("problem");
        QTest::newRow("missing") << QStringLiteral("missing") << QString();
        QTest::newRow("FIFO") << QStringLiteral("fifo")
                              << QStringLiteral("logger.ini is a FIFO, not a file");
        QTest::newRow("folder") << QStringLiteral("folder")
                                << QStringLiteral("logger.ini is a folder, not a file");
        QTest::newRow("dangling link")
            << QStringLiteral("link")
            << QStringLiteral("logger.ini is a dangling link, not a file");
    }

    void specialFileIsNamed()
    {
        QFETCH(QString, kind);
        QFETCH(QString, problem);
        TScratchLogger logger("");
        // The scratch logger.ini is removed so that each kind can be created at that path; the
        // "missing" row leaves nothing there.
        QVERIFY(QFile::remove(logger.Path()));
        const QByteArray path = QFile::encodeName(logger.Path());
        if (kind == u"fifo")
            QVERIFY(::mkfifo(path.constData(), 0600) == 0);
        else if (kind == u"folder")
            QVERIFY(QDir().mkdir(logger.Path()));
        else if (kind == u"link")
            QVERIFY(::symlink("nowhere", path.constData()) == 0);
        // Every kind, including a missing file, gives LoggerModel 0.
        const TLoggerSettings &s = logger.Load();
        QCOMPARE(s.LoggerModel, 0);
        QCOMPARE(s.LoadProblem, problem);
    }

    // The hostile fixture is expected to load within bounds: the first [System] section decides
    // the device, the channel count is held at MaxChannelCount and the last row's label is
    // "Line99999".
    void hostileFileGivesABoundedTable()
    {
        TLineTable lines;
        const TLoggerSettings s(lines, FixturePath("hostile.ini"));
        QCOMPARE(s.Device, QStringLiteral("RKU5A")); // the first [System] section
        QCOMPARE(s.LoggerModel, 3);
        QCOMPARE(s.ChannelCount, MaxChannelCount);
        QCOMPARE(lines.RowCount(), int(MaxChannelCount));
        QCOMPARE(lines.Value(MaxChannelCount - 1, F::Line), QVariant(QStringLiteral("Line99999")));
        // AppVersion is expected as exactly 2047 characters.
        QCOMPARE(s.AppVersion, QString(2047, u'v'));
        QCOMPARE(s.TotalMaxMegabytes, std::numeric_limits<qint32>::max()); // held, not wrapped
        QVERIFY(lines.Value(0, F::LineName).isNull());                     // first [Line01] only
    }

    // The default constructor takes the fixed Windows path and the table owned by DtmMain;
    // TScratchPrefix supplies a place where that path can be written.
    void programStartReadsTheFixedPath()
    {
        const TScratchPrefix prefix;
        QVERIFY(prefix.IsValid());
        QVERIFY(prefix.PutIni("[System]\r\nDevice=PQ12\r\n"));

        TDtmMain dtm;
        // DtmMain is set only for the constructor and reset at once, so no later code can reach
        // the local dtm after this case returns.
        DtmMain = &dtm;
        const TLoggerSettings s;
        DtmMain = nullptr;

        // Device PQ12 gives model 9 and 24 rows in dtm's MTblLines, the table the default
        // constructor uses.
        QCOMPARE(s.IniFileName, QStringLiteral("C:\\windows\\logger.ini"));
        QCOMPARE(s.LoggerModel, 9);
        QCOMPARE(&s.Lines(), &dtm.MTblLines);
        QCOMPARE(dtm.MTblLines.RowCount(), 24);
    }
};

// Runs the cases without a GUI application object; the moc output included below supplies the
// meta-object that the private slots need.
QTEST_GUILESS_MAIN(TstLoadSettings)
#include "tst_loadsettings.moc"
