// A save merges with the file as it is at its commit: what another program
// changed since the load stays unless this save changed the same key, which
// is then reported; a dry run says the same without writing.

#include "support/documentbytes.h"
#include "support/testsupport.h"

#include "platform/profile.h"
#include "settings/linetable.h"
#include "settings/loggersettings.h"
#include "settings/settingutil.h"

#include <QtTest>

#include <optional>

namespace {

// "Section/Key=Value" applied to the bytes as the recorder would write it;
// "-Key=Value" removes that line.
QByteArray Edited(QByteArray bytes, const QStringList &edits)
{
    for (const QString &edit : edits) {
        if (edit.startsWith(u'-'))
            bytes.replace(edit.mid(1).toUtf8() + '\n', "");
    }
    Platform::TProfileDocument document = Platform::TProfileDocument::FromBytes(bytes);
    for (const QString &edit : edits) {
        if (edit.startsWith(u'-'))
            continue;
        const qsizetype slash = edit.indexOf(u'/');
        const qsizetype equals = edit.indexOf(u'=');
        document.WriteString(edit.left(slash), edit.mid(slash + 1, equals - slash - 1),
                             edit.mid(equals + 1));
    }
    return DocumentBytes(document);
}

// "N:Field=value" sets a field of row N (1-based) as text, "IsdnPri=N" the
// T1's type; "Budget=FREE" runs the space budget on a disk of 100,000 MB
// with FREE MB free.
void Change(TLoggerSettings &settings, const QString &change)
{
    const qsizetype equals = change.indexOf(u'=');
    const QString value = change.mid(equals + 1);
    if (change.startsWith(u"IsdnPri=")) {
        settings.IsdnPri = value.toInt();
        return;
    }
    if (change.startsWith(u"Budget=")) {
        TVolumeScript disk({MegabyteVolume(100000, value.toInt())});
        settings.BudgetMaxMegabytes();
        return;
    }
    const qsizetype colon = change.indexOf(u':');
    const QString name = change.mid(colon + 1, equals - colon - 1);
    for (int f = 0; f < LineFieldCount; ++f) {
        if (TLineTable::FieldName(static_cast<TLineField>(f)) != name)
            continue;
        TLineTable &lines = settings.Lines();
        lines.MoveTo(change.left(colon).toInt() - 1);
        lines.Edit();
        lines.SetString(static_cast<TLineField>(f), value);
        lines.Post();
        return;
    }
    QFAIL(qPrintable(QStringLiteral("no field ") + name));
}

QString Value(const QByteArray &bytes, const QString &sectionKey)
{
    const Platform::TProfileDocument document = Platform::TProfileDocument::FromBytes(bytes);
    return document.Value(sectionKey.section(u'/', 0, 0), sectionKey.section(u'/', 1))
        .value_or(QStringLiteral("(none)"));
}

// "Section/Key:before->after", "(none)" for a key that was absent.
QString KeyLine(const QString &section, const QString &key, const std::optional<QString> &before,
                const QString &after)
{
    return QStringLiteral("%1/%2:%3->%4")
        .arg(section, key, before.value_or(QStringLiteral("(none)")), after);
}

QStringList Conflicts(const TSaveResult &result)
{
    QStringList conflicts;
    for (const TKeyConflict &conflict : result.Conflicts)
        conflicts << KeyLine(conflict.Section, conflict.Key, conflict.Theirs, conflict.Ours);
    return conflicts;
}

QStringList Changes(const TSaveResult &result)
{
    QStringList changes;
    for (const TKeyChange &change : result.Changes)
        changes << KeyLine(change.Section, change.Key, change.Old, change.New);
    return changes;
}

} // namespace

class TestSaveMerge : public QObject
{
    Q_OBJECT

private slots:
    void othersChangesAreMerged_data();
    void othersChangesAreMerged();
    void changesNameEveryAlteredKey();
    void dryRunSaysWhatASaveWouldDo();
    void valueTheFileCannotHoldNowIsRefusedForItsRow();
};

void TestSaveMerge::othersChangesAreMerged_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("torn");            // loaded from the file cut before [Line03]
    QTest::addColumn<QStringList>("ours");     // changes to our model after the load
    QTest::addColumn<QStringList>("recorder"); // the recorder's edits on disk after the load
    QTest::addColumn<QStringList>("other");    // a second model, loaded with ours, saved first
    QTest::addColumn<QStringList>("expected"); // "Section/Key=value" in the saved file
    QTest::addColumn<QStringList>("conflicts");

    QTest::newRow("the recorder changed an untouched row")
        << "pq5.ini" << false << QStringList{"2:LineName=Back office"}
        << QStringList{"Line03/ChannelName=Night line", "Line04/MaxMegabytes=900"} << QStringList{}
        << QStringList{"Line02/ChannelName=Back office", "Line03/ChannelName=Night line",
                       "Line04/MaxMegabytes=900"}
        << QStringList{};
    QTest::newRow("the operator and the recorder changed the same key")
        << "pq5.ini" << false << QStringList{"3:LineName=Ours"}
        << QStringList{"Line03/ChannelName=Theirs"} << QStringList{}
        << QStringList{"Line03/ChannelName=Ours"} << QStringList{"Line03/ChannelName:Theirs->Ours"};
    QTest::newRow("both changed a key to the same value: no conflict")
        << "pq5.ini" << false << QStringList{"3:LineName=Same"}
        << QStringList{"Line03/ChannelName=Same"} << QStringList{}
        << QStringList{"Line03/ChannelName=Same"} << QStringList{};
    QTest::newRow("the recorder removed a key nobody here changed")
        << "pq5.ini" << false << QStringList{} << QStringList{"-ChannelName=Sales"} << QStringList{}
        << QStringList{"Line02/ChannelName=(none)"} << QStringList{};
    QTest::newRow("a torn load, then the whole file: no channel reset")
        << "pq5.ini" << true << QStringList{"1:LineName=Gate"} << QStringList{} << QStringList{}
        << QStringList{"Line01/ChannelName=Gate",    "Line03/ChannelName=Dispatch",
                       "Line04/ChannelName=Support", "Line08/ChannelName=Spare",
                       "Line03/Mode=LoopStart",      "Line07/Mode=DISABLE",
                       "Line03/MaxMegabytes=100"}
        << QStringList{};
    QTest::newRow("two saves from one load, each on its own line: both land")
        << "pq5.ini" << false << QStringList{"2:LineName=Ours"} << QStringList{}
        << QStringList{"5:LineName=Other"}
        << QStringList{"Line02/ChannelName=Ours", "Line05/ChannelName=Other"} << QStringList{};
    QTest::newRow("the budget changed a quota the recorder changed too")
        << "pq5.ini" << false << QStringList{"Budget=1000"}
        << QStringList{"Line02/MaxMegabytes=999"} << QStringList{}
        << QStringList{"Line02/MaxMegabytes=76"} << QStringList{"Line02/MaxMegabytes:999->76"};
    QTest::newRow("a key written by two units: the last write is the one reported")
        << "t1standard.ini" << false << QStringList{"IsdnPri=1", "24:Mode=disable"}
        << QStringList{"Line24/Mode=Complex"} << QStringList{}
        << QStringList{"Line24/Mode=disable", "RKUT1/T1Type=ISDNPRI"}
        << QStringList{"Line24/Mode:Complex->disable"};
    QTest::newRow("nobody else changed anything")
        << "pq5.ini" << false << QStringList{"2:LineName=Back office"} << QStringList{}
        << QStringList{} << QStringList{"Line02/ChannelName=Back office", "Line01/Mode=VOX"}
        << QStringList{};
}

void TestSaveMerge::othersChangesAreMerged()
{
    QFETCH(QString, fixture);
    QFETCH(bool, torn);
    QFETCH(QStringList, ours);
    QFETCH(QStringList, recorder);
    QFETCH(QStringList, other);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, conflicts);

    TScratchPrefix machine;
    const QByteArray whole = Fixture(fixture);
    QVERIFY(machine.PutIni(torn ? whole.left(whole.indexOf("[Line03]")) : whole));
    TLineTable lines;
    TLoggerSettings settings(lines, GetLoggerIniPath());
    TLineTable otherLines;
    TLoggerSettings otherSettings(otherLines, GetLoggerIniPath());
    QVERIFY(machine.PutIni(whole));
    for (const QString &change : ours)
        Change(settings, change);
    for (const QString &change : other)
        Change(otherSettings, change);
    if (!other.isEmpty())
        QVERIFY(otherSettings.SaveSettings().Complete());
    if (QTest::currentTestFailed())
        return;
    QVERIFY(machine.PutIni(Edited(machine.Ini(), recorder)));

    const TSaveResult result = settings.SaveSettings();

    QVERIFY(result.Complete());
    const QByteArray saved = machine.Ini();
    for (const QString &key : expected)
        QCOMPARE(key.section(u'/', 0, 0) + u'/' + key.section(u'/', 1).section(u'=', 0, 0) + u'=' +
                     Value(saved, key.section(u'=', 0, 0)),
                 key);
    QCOMPARE(Conflicts(result), conflicts);
}

// Every key whose line the save alters, once, in the order of the writes,
// with the values a read gives: letter-case normalisations and new keys
// included, rewrites of a value as it stands not.
void TestSaveMerge::changesNameEveryAlteredKey()
{
    TScratchPrefix machine;
    QVERIFY(machine.PutIni(Fixture("pq5.ini")));
    TLineTable lines;
    TLoggerSettings settings(lines, GetLoggerIniPath());
    Change(settings, QStringLiteral("2:LineName=Back office \u20ac"));

    const TSaveResult result = settings.SaveSettings();

    QVERIFY(result.Complete());
    const QStringList expected = {
        "System/SetBlankFieldToNone:(none)->No",
        "System/PurgeMode:Legacy->Simple",
        "Line01/Mode:vox->VOX",
        "Line02/ChannelName:Sales->Back office \u20ac",
        "Line03/Mode:LoopStart->Loopstart",
        "Line03/MaxMegabytes:(none)->100",
        "Line03/VoxTimeout:(none)->20",
        "Line03/VoxTriggerLevel:(none)->-30",
        "Line03/CallAnalysis:(none)->No",
        "Line05/ChannelName:(none)->",
        "Line05/Mode:(none)->VOX",
        "Line05/MaxMegabytes:(none)->100",
        "Line05/VoxTimeout:(none)->20",
        "Line05/VoxTriggerLevel:(none)->-30",
        "Line05/CallAnalysis:(none)->No",
        "Line07/Mode:DISABLE->Disable",
    };
    QCOMPARE(Changes(result), expected);
    QVERIFY(result.Conflicts.empty());

    // Saved again as it is: nothing changes.
    QVERIFY(settings.SaveSettings().Changes.empty());
}

// A dry run reads the file as it is now, says what a save would change and
// replace, and writes nothing, not even a backup.
void TestSaveMerge::dryRunSaysWhatASaveWouldDo()
{
    TScratchPrefix machine;
    QVERIFY(machine.PutIni(Fixture("pq5.ini")));
    TLineTable lines;
    TLoggerSettings settings(lines, GetLoggerIniPath());
    Change(settings, QStringLiteral("3:LineName=Ours"));
    QVERIFY(machine.PutIni(
        Edited(Fixture("pq5.ini"), {"Line03/ChannelName=Theirs", "Line04/ChannelName=Desk"})));
    const QByteArray before = machine.Ini();
    const QStringList folder =
        QDir(machine.WindowsFolder()).entryList(QDir::AllEntries | QDir::Hidden);

    const TSaveResult dry = settings.SaveSettings(TSaveMode::DryRun);

    QCOMPARE(machine.Ini(), before);
    QCOMPARE(QDir(machine.WindowsFolder()).entryList(QDir::AllEntries | QDir::Hidden), folder);
    QVERIFY(dry.Complete());
    QVERIFY(dry.BackupFile.isEmpty());
    const TSaveResult real = settings.SaveSettings();
    QCOMPARE(Changes(dry), Changes(real));
    QCOMPARE(Conflicts(dry), Conflicts(real));
    QCOMPARE(Conflicts(dry), QStringList{"Line03/ChannelName:Theirs->Ours"});
    QVERIFY(Changes(dry).contains("Line03/ChannelName:Theirs->Ours"));

    // A file nobody may write: what a save would change, then the refusal,
    // at once.
    Change(settings, QStringLiteral("3:LineName=Later"));
    QVERIFY(QFile::setPermissions(machine.IniPath(), QFile::ReadOwner));
    TPauseRecorder pauses;
    const TSaveResult refused = settings.SaveSettings(TSaveMode::DryRun);
    QCOMPARE(Changes(refused), QStringList{"Line03/ChannelName:Ours->Later"});
    QCOMPARE(refused.FailedUnits, QStringList{QStringLiteral("logger.ini")});
    QVERIFY2(refused.Reason.endsWith(u"the file is read-only"), qPrintable(refused.Reason));
    QVERIFY(pauses.Pauses().isEmpty());
}

// The file was replaced after the load by one in an encoding that cannot
// hold a name typed for the old one: that row is refused whole and named,
// nothing of it is written as "?", and the other rows are saved.
void TestSaveMerge::valueTheFileCannotHoldNowIsRefusedForItsRow()
{
    TScratchPrefix machine;
    const QByteArray utf16 = Fixture("utf16.ini");
    QVERIFY(machine.PutIni(utf16));
    TLineTable lines;
    TLoggerSettings settings(lines, GetLoggerIniPath());
    Change(settings, QStringLiteral("2:LineName=\u0416anna"));
    Change(settings, QStringLiteral("2:Timeout=7"));
    Change(settings, QStringLiteral("3:LineName=Gate"));
    const QString text = QString::fromUtf16(
        reinterpret_cast<const char16_t *>(utf16.constData() + 2), (utf16.size() - 2) / 2);
    const QByteArray cp1252 = text.toLatin1();
    QVERIFY(machine.PutIni(cp1252));

    const TSaveResult result = settings.SaveSettings();

    QCOMPARE(result.FailedUnits, QStringList{QStringLiteral("Line02")});
    QVERIFY2(result.Reason.contains(u"U+0416") && result.Reason.contains(u"Windows-1252"),
             qPrintable(result.Reason));
    const QByteArray saved = machine.Ini();
    QVERIFY(!saved.contains('?'));
    QCOMPARE(Value(saved, QStringLiteral("Line02/ChannelName")),
             Value(cp1252, QStringLiteral("Line02/ChannelName")));
    QCOMPARE(Value(saved, QStringLiteral("Line02/VoxTimeout")),
             Value(cp1252, QStringLiteral("Line02/VoxTimeout")));
    QCOMPARE(Value(saved, QStringLiteral("Line03/ChannelName")), QStringLiteral("Gate"));
    for (const TKeyChange &change : result.Changes)
        QVERIFY(change.Section != u"Line02");
}

QTEST_GUILESS_MAIN(TestSaveMerge)
#include "tst_savemerge.moc"
