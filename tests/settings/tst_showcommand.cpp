/*
 * Tests the built logger-wizard binary by running it as a child process against a fresh Wine-style
 * prefix for each test. They cover --show as JSON and as text, a logger.ini that is not a regular
 * file, control characters in the text output, and the --version and --help switches. Run gathers
 * the exit code and both output streams. The tests then parse the JSON, or search the raw bytes
 * where the order of keys matters, because QJsonObject forgets that order.
 */
#include "support/testsupport.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <algorithm>

#include <sys/stat.h>

namespace {

struct TRun
{
    // Stays -1 when the process times out or does not exit normally, so every comparison against 0
    // or 1 fails.
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Err;
};

// Runs the program in a Wine-style prefix: dosdevices/c: links to drive_c.
TRun Run(const QString &prefix, const QStringList &args)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child finds its prefix only through this variable, so each call can point it at a
    // different folder.
    env.insert(QStringLiteral("WINEPREFIX"), prefix);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(LW_BINARY_DIR "/src/logger-wizard"), args);
    TRun run;
    // Waits at most 60 seconds; on timeout or a crash the outputs stay empty as well.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.ExitCode = process.exitCode();
    run.Out = process.readAllStandardOutput();
    run.Err = process.readAllStandardError();
    return run;
}

// Both the exact set of top-level keys and the order in which the JSON must write them.
const QStringList SettingsKeys = {"Device",
                                  "ModelName",
                                  "LoggerModel",
                                  "CallAnalysis",
                                  "LocalPath",
                                  "MinDiskFreeSpace",
                                  "UseRelativeMinFreeSpace",
                                  "IniFileName",
                                  "IsdnPri",
                                  "AppVersion",
                                  "NumberFieldOnInCalled",
                                  "ChannelCount",
                                  "TotalMaxMegabytes",
                                  "PotsLines",
                                  "SupportsComplexMode",
                                  "DiskOnlyForRecordings",
                                  "DeviceTypeCount",
                                  "DeviceCount",
                                  "SimplePurgeMode",
                                  "IniPath",
                                  "Lines"};

// The keys of each row of "Lines", in their required written order.
const QStringList RowKeys = {"Line",         "Type",           "Mode",
                             "Timeout",      "PotsLine",       "NotUsed",
                             "LineName",     "ComplexCapable", "EnableCallAnalysis",
                             "MaxMegabytes", "TriggerLevel"};

// The keys of a JSON object in the order they are written.
QStringList KeysInOrder(const QByteArray &json, const QStringList &keys, qsizetype from = 0)
{
    // Pairs each key with the offset of its first '"key":' at or after `from`, then sorts by
    // offset. A missing key gets -1 and sorts to the front, so the result no longer equals the
    // expected order. The quote and colon keep "Line" from matching inside "Lines" or "LineName".
    QList<std::pair<qsizetype, QString>> found;
    for (const QString &key : keys)
        found.append({json.indexOf('"' + key.toUtf8() + "\":", from), key});
    std::sort(found.begin(), found.end());
    QStringList ordered;
    for (const auto &[at, key] : found)
        ordered << key;
    return ordered;
}

} // namespace

class TstShowCommand : public QObject
{
    Q_OBJECT

private slots:
    void jsonHoldsTheLoadedSettings()
    {
        const TScratchPrefix prefix;
        QVERIFY(prefix.IsValid());
        QVERIFY(prefix.PutIni(Fixture("show.ini")));
        const TRun run = Run(prefix.Path(), {"--show", "--json"});
        QCOMPARE(run.ExitCode, 0);
        QJsonParseError error;
        const QJsonObject json = QJsonDocument::fromJson(run.Out, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);

        // QJsonObject::keys() comes back sorted, so the set is compared on sorted lists and the
        // order is checked on the raw bytes.
        QStringList keys = json.keys();
        keys.sort();
        QStringList expectedKeys = SettingsKeys;
        expectedKeys.sort();
        QCOMPARE(keys, expectedKeys);
        QCOMPARE(KeysInOrder(run.Out, SettingsKeys), SettingsKeys);

        QCOMPARE(json["Device"], QJsonValue("PQ5"));
        QCOMPARE(json["ModelName"], QJsonValue("PQ5"));
        QCOMPARE(json["LoggerModel"], QJsonValue(6));
        QCOMPARE(json["CallAnalysis"], QJsonValue(true));
        QCOMPARE(json["LocalPath"], QJsonValue("C:\\Logger Audio"));
        QCOMPARE(json["MinDiskFreeSpace"], QJsonValue(5000));
        QCOMPARE(json["UseRelativeMinFreeSpace"], QJsonValue(true));
        QCOMPARE(json["IniFileName"], QJsonValue("C:\\windows\\logger.ini"));
        QCOMPARE(json["IsdnPri"], QJsonValue(0));
        QCOMPARE(json["AppVersion"], QJsonValue("5.4.2"));
        QCOMPARE(json["NumberFieldOnInCalled"], QJsonValue(true));
        QCOMPARE(json["ChannelCount"], QJsonValue(8));
        QCOMPARE(json["TotalMaxMegabytes"], QJsonValue(350));
        QCOMPARE(json["PotsLines"], QJsonValue(false));
        QCOMPARE(json["SupportsComplexMode"], QJsonValue(true));
        QCOMPARE(json["DiskOnlyForRecordings"], QJsonValue(false));
        QCOMPARE(json["DeviceTypeCount"], QJsonValue(1));
        QCOMPARE(json["DeviceCount"], QJsonValue(1));
        QCOMPARE(json["SimplePurgeMode"], QJsonValue(true));
        // The output may name the file through the dosdevices/c: link, so both sides are resolved
        // to canonical paths before comparing.
        QCOMPARE(QFileInfo(json["IniPath"].toString()).canonicalFilePath(),
                 QFileInfo(prefix.IniPath()).canonicalFilePath());

        const QJsonArray lines = json["Lines"].toArray();
        QCOMPARE(lines.size(), 8);
        // Starts the row-key search at the array, so it checks the first row only and skips any
        // earlier text.
        const qsizetype linesAt = run.Out.indexOf("\"Lines\":");
        QCOMPARE(KeysInOrder(run.Out, RowKeys, linesAt), RowKeys);
        for (const QJsonValue &row : lines)
            QCOMPARE(row.toObject().keys().size(), RowKeys.size());

        const QJsonObject first = lines[0].toObject();
        QCOMPARE(first["Line"], QJsonValue("Line01"));
        QCOMPARE(first["Type"], QJsonValue("Phone"));
        QCOMPARE(first["Mode"], QJsonValue("Loopstart"));
        QCOMPARE(first["Timeout"], QJsonValue(4));
        // The literal is split so that the "c" after \xa9 is not read as another hex digit of the
        // escape. The value tests that non-ASCII text, a quote and a backslash survive the JSON
        // output.
        QCOMPARE(first["LineName"], QJsonValue(QString::fromUtf8("R\xc3\xa9"
                                                                 "ception \"desk\" \\ 1")));
        QCOMPARE(first["MaxMegabytes"], QJsonValue(300));
        QCOMPARE(first["TriggerLevel"], QJsonValue(-25));
        // A field the fixture leaves unset comes out as JSON null, not as a missing key.
        for (const char *empty : {"PotsLine", "NotUsed", "ComplexCapable"})
            QVERIFY2(first[QLatin1String(empty)].isNull(), empty);
        // The channel's own CallAnalysis=Yes; the other channels have none.
        QCOMPARE(first["EnableCallAnalysis"], QJsonValue(true));

        const QJsonObject second = lines[1].toObject();
        QCOMPARE(second["Mode"], QJsonValue("Disable"));
        QCOMPARE(second["NotUsed"], QJsonValue(true));
        QVERIFY(second["LineName"].isNull());
        QVERIFY(second["EnableCallAnalysis"].isNull());
        const QJsonObject third = lines[2].toObject();
        QVERIFY(third["Mode"].isNull());
        QCOMPARE(third["MaxMegabytes"], QJsonValue(50));
        QCOMPARE(lines[7].toObject()["Line"], QJsonValue("Line08"));
    }

    void noLoggerInstalled()
    {
        const TScratchPrefix prefix;
        QVERIFY(prefix.IsValid());
        const TRun json = Run(prefix.Path(), {"--show", "--json"});
        QCOMPARE(json.ExitCode, 0);
        // An empty prefix still gives the full key set, with model 0 and an empty "Lines" array.
        const QJsonObject object = QJsonDocument::fromJson(json.Out).object();
        QCOMPARE(object["LoggerModel"], QJsonValue(0));
        QCOMPARE(object["Lines"], QJsonValue(QJsonArray()));
        QCOMPARE(object.keys().size(), SettingsKeys.size());

        const TRun text = Run(prefix.Path(), {"--show"});
        QCOMPARE(text.ExitCode, 0);
        QVERIFY2(text.Out.contains("No logger is installed"), text.Out.constData());
        // The path it names is made visible like every text for a terminal.
        const TRun escaped = Run(prefix.Path() + QStringLiteral("/\x1b[2J"), {"--show"});
        QCOMPARE(escaped.ExitCode, 0);
        QVERIFY2(escaped.Out.contains("/^[[2J/dosdevices/") && !escaped.Out.contains('\x1b'),
                 escaped.Out.constData());
    }

    // Something other than a file at logger.ini is named on standard error,
    // not reported as no logger.
    void specialFileIsNamed()
    {
        const TScratchPrefix prefix;
        QVERIFY(prefix.IsValid());
        // The FIFO makes logger.ini exist but not as a regular file. Both output forms must exit 1
        // with nothing on standard output and the same message on standard error.
        QVERIFY(::mkfifo(QFile::encodeName(prefix.IniPath()).constData(), 0600) == 0);
        for (const QStringList &args : {QStringList{"--show"}, QStringList{"--show", "--json"}}) {
            const TRun run = Run(prefix.Path(), args);
            QCOMPARE(run.ExitCode, 1);
            QCOMPARE(run.Out, QByteArray());
            QCOMPARE(run.Err, QByteArray("logger-wizard: logger.ini is a FIFO, not a file\n"));
        }
    }

    // The file's text reaches the terminal without its control characters.
    void summaryShowsControlCharacters()
    {
        const TScratchPrefix prefix;
        QVERIFY(prefix.IsValid());
        // Puts an ESC ] sequence ended by BEL in the version and an ESC [2J in the path, using
        // CRLF line ends. ESC is expected as ^[ and BEL as ^G.
        QVERIFY(prefix.PutIni("[System]\r\nDevice=PQ5\r\nAppVersion=5\x1b]0;owned\x07\r\n"
                              "[storage paths]\r\nLocalPath=C:\\\x1b[2J\r\n"));
        const TRun summary = Run(prefix.Path(), {"--show"});
        QCOMPARE(summary.ExitCode, 0);
        QVERIFY2(summary.Out.contains("Recorder version:   5^[]0;owned^G\n"), summary.Out);
        QVERIFY2(summary.Out.contains("Recording folder:   C:\\^[[2J\n"), summary.Out);
        QVERIFY(!summary.Out.contains('\x1b') && !summary.Out.contains('\x07'));
    }

    void summaryAndOtherSwitches()
    {
        const TScratchPrefix prefix;
        QVERIFY(prefix.IsValid());
        QVERIFY(prefix.PutIni(Fixture("show.ini")));
        const TRun summary = Run(prefix.Path(), {"--show"});
        QCOMPARE(summary.ExitCode, 0);
        // Checks only substrings, so the summary's layout may change elsewhere without failing the
        // test. The channel line pins the label's padding to column 21.
        for (const char *part :
             {"PQ5 (model 6)", "C:\\Logger Audio", "5.4.2", "Channels:           8", "Disable 1",
              "Loopstart 1", "VOX 5", "350 MB"})
            QVERIFY2(summary.Out.contains(part), part);

        const TRun version = Run(prefix.Path(), {"--version"});
        QCOMPARE(version.ExitCode, 0);
        // The version line is compared byte for byte, newline included.
        QCOMPARE(version.Out, QByteArray("logger-wizard 1.8.0\n"));
        const TRun help = Run(prefix.Path(), {"--help"});
        QCOMPARE(help.ExitCode, 0);
        QVERIFY(help.Out.contains("--show --json"));
    }
};

// Runs the test class under a QCoreApplication, with no GUI needed.
QTEST_GUILESS_MAIN(TstShowCommand)
#include "tst_showcommand.moc"
