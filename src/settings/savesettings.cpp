#include "settings/savesettings.h"
#include "settings/backup.h"
#include "settings/hourglass.h"
#include "settings/linetable.h"
#include "settings/loggersettings.h"
#include "settings/retryrule.h"
#include "settings/settingutil.h"

#include "platform/fileops.h"
#include "platform/profile.h"
#include "platform/profilewriter.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

const QString SystemSection = QStringLiteral("System");
const QString T1Section = QString::fromUtf16(T1DeviceSection);
// The key names of SavedLineKeys, made once for every row to use.
const std::array<QString, SavedLineKeys.size()> LineKeyNames = [] {
    std::array<QString, SavedLineKeys.size()> names;
    for (size_t i = 0; i < SavedLineKeys.size(); ++i)
        names[i] = QString::fromUtf16(SavedLineKeys[i].Key);
    return names;
}();
// How a save reports the file itself: a failed commit, or a file it could not use.
const QString IniUnitName = LoggerIniName();

QString YesNo(bool value)
{
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

} // namespace

TSaveResult TLoggerSettings::SaveSettings(TSaveMode mode)
{
    const std::unique_ptr<Platform::TProfileWriter> writer =
        WriterFactory ? WriterFactory(IniFileName) : Platform::OpenProfileWriter(IniFileName);
    const THourglass hourglass;
    QString backupError;
    const QString backup =
        mode == TSaveMode::Write ? BackupIniFile(IniFileName, &backupError) : QString();
    if (mode == TSaveMode::Write && backup.isEmpty())
        writer->SetNoBackup(backupError);
    if (mode == TSaveMode::DryRun)
        writer->SetDryRun();
    // The writer holds the writes until its commit, so a file that turns out
    // to be gone or no regular file has received none of them.
    TSaveResult result;
    try {
        result = WriteAndCommit(*writer, mode);
    } catch (const Platform::EFileUnusable &error) {
        result.FailedUnits = QStringList{IniUnitName};
        result.Reason = error.Message();
    }
    result.BackupFile = backup;
    result.BackupError = backupError;
    return result;
}

void TLoggerSettings::SettingsWrites(bool useRelativeMinFreeSpace, qint32 isdnPri,
                                     const TWrite &write) const
{
    write(SystemSection, QStringLiteral("SetBlankFieldToNone"), QStringLiteral("No"));
    write(SystemSection, QStringLiteral("UseRelativeMinFreeSpace"), YesNo(useRelativeMinFreeSpace));
    if (!useRelativeMinFreeSpace)
        write(SystemSection, QStringLiteral("MinDiskFreeSpace"), QString::number(MinDiskFreeSpace));
    write(SystemSection, QStringLiteral("PurgeMode"),
          SimplePurgeMode ? QStringLiteral("Simple") : QStringLiteral("Legacy"));
    if (LoggerModel != T1LoggerModel)
        return;
    if (isdnPri == 1) {
        write(T1Section, QStringLiteral("T1Type"), QStringLiteral("ISDNPRI"));
        write(T1Section, QStringLiteral("PRI_VOXMode"), QStringLiteral("D_Channel"));
        // Channels 24 and 48 carry the data channel; rows that exist
        // overwrite these values below.
        for (const int channel : {24, 48}) {
            write(LineSectionName(channel), QStringLiteral("CallAnalysis"), QStringLiteral("No"));
            write(LineSectionName(channel), QStringLiteral("Mode"), QStringLiteral("Disable"));
            write(LineSectionName(channel), QStringLiteral("VoxTimeout"), QStringLiteral("0"));
        }
        write(SystemSection, QStringLiteral("NumberFieldOnIn"), QStringLiteral("Called"));
        write(SystemSection, QStringLiteral("NumberFieldOnOut"), QStringLiteral("Calling"));
    } else {
        write(T1Section, QStringLiteral("T1_VOXMode"), QStringLiteral("Signaling"));
        write(T1Section, QStringLiteral("T1Type"), QStringLiteral("Standard"));
        write(SystemSection, QStringLiteral("NumberFieldOnIn"), QStringLiteral("Disable"));
        write(SystemSection, QStringLiteral("NumberFieldOnOut"), QStringLiteral("Disable"));
    }
}

void TLoggerSettings::LineWrites(const QString &section, const TWrite &write) const
{
    const TLineTable &lines = Lines();
    std::array<QString, SavedLineKeys.size()> values;
    // Every value is checked before the first write, so that a row the file
    // cannot take is refused whole, never written half.
    for (size_t i = 0; i < SavedLineKeys.size(); ++i) {
        const TLineField field = SavedLineKeys[i].Field;
        values[i] = field == TLineField::EnableCallAnalysis ? YesNo(lines.AsBoolean(field))
                                                            : lines.AsString(field);
        Platform::CheckProfileText(section, LineKeyNames[i], values[i]);
    }
    for (size_t i = 0; i < SavedLineKeys.size(); ++i)
        write(section, LineKeyNames[i], values[i]);
    if (LoggerModel == T1LoggerModel)
        write(section, QStringLiteral("SignPattern"), QStringLiteral("11xx"));
}

TSavedLineValues TLoggerSettings::ReadSavedLineValues(const Platform::TProfileDocument &ini,
                                                      const QString &section)
{
    TSavedLineValues values;
    for (size_t i = 0; i < SavedLineKeys.size(); ++i)
        values[i] = ini.Value(section, LineKeyNames[i]);
    return values;
}

void TLoggerSettings::RecordLoadedSettings(const Platform::TProfileDocument &ini,
                                           TLoadedWrites &loaded) const
{
    const auto record = [&](const QString &section, const QString &key, const QString &value) {
        loaded.Add(section, key, value, ini.Value(section, key));
    };
    loaded.BeginUnit();
    SettingsWrites(UseRelativeMinFreeSpace, IsdnPri, record);
    // The keys that the other choices write, with no loaded value: a save
    // that makes another choice writes them, and its merge needs their base.
    SettingsWrites(!UseRelativeMinFreeSpace, IsdnPri == 1 ? 0 : 1,
                   [&](const QString &section, const QString &key, const QString &) {
                       if (!loaded.Contains(0, section, key))
                           loaded.Add(section, key, std::nullopt, ini.Value(section, key));
                   });
}

void TLoggerSettings::RecordLoadedRow(const Platform::TProfileDocument &ini, const QString &section,
                                      const TSavedLineValues &file, TLoadedWrites &loaded) const
{
    // The row's keys are not looked up again: the load has just read them.
    // LineWrites writes them first, in their order, so each is matched with
    // the one due next.
    size_t next = 0;
    const auto record = [&](const QString &rowSection, const QString &key, const QString &value) {
        const bool saved = next < LineKeyNames.size() && key == LineKeyNames[next];
        loaded.Add(rowSection, key, value, saved ? file[next++] : ini.Value(rowSection, key));
    };
    loaded.BeginUnit();
    try {
        LineWrites(section, record);
    } catch (const Platform::ETextRefused &) {
        // A row no save can write: nothing to merge.
    }
}

TSaveResult TLoggerSettings::WriteAndCommit(Platform::TProfileWriter &writer, TSaveMode mode)
{
    TSaveResult result;
    TRetryRun retry(result.Reason, RetryObserver, mode == TSaveMode::DryRun ? 1 : MaxAttempts);
    qsizetype unit = 0; // as the load recorded them: 0 the settings unit, then the rows
    const auto write = [&](const QString &section, const QString &key, const QString &value) {
        const std::optional<Platform::TKeyHistory> history =
            m_loadedWrites.Find(unit, section, key, &value);
        if (history)
            writer.WriteMerged(section, key, value, *history);
        else
            writer.WriteString(section, key, value);
    };

    const auto settingsUnit = [&] {
        writer.BeginUnit(SystemSection);
        SettingsWrites(UseRelativeMinFreeSpace, IsdnPri, write);
    };
    if (!retry.Run(SystemSection, settingsUnit, false))
        result.FailedUnits << SystemSection;

    TLineTable &lines = Lines();
    const TLineTable::TWalk walk(lines);
    lines.First();
    for (int position = 1; !lines.Eof(); ++position) {
        unit = position;
        const QString section = LineSectionName(position);
        const auto lineUnit = [&] {
            writer.BeginUnit(section);
            LineWrites(section, write);
        };
        if (!retry.Run(section, lineUnit, true))
            result.FailedUnits << section;
        lines.Next();
    }

    // The commit is the one write that reaches the disk: it is retried like
    // a unit, and once per save after a unit was given up. A dry run applies
    // the writes to the file as it is now and keeps the result.
    const auto commit = [&writer, mode] {
        if (mode == TSaveMode::DryRun)
            writer.Preview();
        else
            writer.Flush();
    };
    if (!retry.Run(IniUnitName, commit, false))
        result.FailedUnits << IniUnitName;
    Platform::TCommitReport report = writer.TakeReport();
    result.Changes = std::move(report.Changes);
    result.Conflicts = std::move(report.Conflicts);
    // Rows the file as it is at the commit cannot hold were left out whole.
    for (const QString &refused : std::as_const(report.RefusedUnits)) {
        if (!result.FailedUnits.contains(refused))
            result.FailedUnits << refused;
    }
    if (!report.Refusal.isEmpty())
        result.Reason = report.Refusal;
    return result;
}
