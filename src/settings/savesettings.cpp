#include "settings/dmmain.h"
#include "settings/hourglass.h"
#include "settings/loggersettings.h"
#include "settings/retryrule.h"
#include "settings/settingutil.h"

#include "platform/apperror.h"
#include "platform/fileops.h"
#include "platform/profile.h"
#include "platform/systemcalls.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr int BackupSlots = 1000;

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
const QString IniUnitName = QStringLiteral("logger.ini");

// The retry state of one save. A unit is attempted until its writes all land,
// with a pause before every attempt but the first. Once any unit has used all
// its attempts the file is taken to be unwritable for this save: every later
// unit gets a single attempt, so a refusing file costs one unit's wait, not
// one per row. A file that cannot be used at all is not retried: its error
// ends the save (see SaveSettings). A unit holding text that can never be
// written is given up at once.
class TRetryRun
{
public:
    // reason receives the message of every refusal, so the last one stays.
    TRetryRun(QString &reason, const std::function<void(const TRetryWait &)> &observer)
        : m_reason(reason), m_observer(observer)
    {
    }

    // Runs the unit's writes (from its first write on every attempt); false
    // when the unit was given up. Only the application's error is retried.
    template <typename Writes> bool Run(const QString &unit, Writes &&writes, bool traceRetry)
    {
        const int attempts = m_exhausted ? 1 : MaxAttempts;
        for (int attempt = 1; attempt <= attempts; ++attempt) {
            if (attempt > 1) {
                if (m_observer)
                    m_observer(TRetryWait{unit, attempt - 1, MaxAttempts, m_reason, RetryPauseMs});
                Platform::Sleep(RetryPauseMs);
            }
            try {
                writes();
                return true;
            } catch (const Platform::EFileUnusable &) {
                throw;
            } catch (const Platform::ETextRefused &error) {
                m_reason = error.Message();
                return false; // no attempt can write it; the file is not to blame
            } catch (const EAppError &error) {
                m_reason = error.Message();
                if (traceRetry)
                    Platform::OutputDebugString(QStringLiteral("Retry"));
            }
        }
        m_exhausted = true;
        return false;
    }

private:
    QString &m_reason;
    const std::function<void(const TRetryWait &)> &m_observer;
    bool m_exhausted = false;
};

QString YesNo(bool value)
{
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

// The backup name for a slot: the path with its extension replaced.
QString BackupName(const QString &iniFileName, int slot)
{
    const qsizetype folderEnd = std::max({iniFileName.lastIndexOf(QLatin1Char('\\')),
                                          iniFileName.lastIndexOf(QLatin1Char('/')),
                                          iniFileName.lastIndexOf(QLatin1Char(':'))});
    const qsizetype dot = iniFileName.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > folderEnd ? iniFileName.left(dot) : iniFileName;
    return stem + QStringLiteral(".%1").arg(slot, 3, 10, QLatin1Char('0'));
}

} // namespace

TSaveResult TLoggerSettings::SaveSettings(TSaveMode mode)
{
    if (mode == TSaveMode::DryRun)
        throw std::logic_error("a dry run of the save is not built yet (issue 20)");
    const std::unique_ptr<Platform::TProfileWriter> writer =
        WriterFactory ? WriterFactory(IniFileName) : Platform::OpenProfileWriter(IniFileName);
    const THourglass hourglass;
    QString backupError;
    const QString backup = BackupIniFile(IniFileName, &backupError);
    if (backup.isEmpty())
        writer->SetNoBackup(backupError);
    // The writer holds the writes until its commit, so a file that turns out
    // to be gone or no regular file has received none of them.
    TSaveResult result;
    try {
        result = WriteAndCommit(*writer);
    } catch (const Platform::EFileUnusable &error) {
        result.FailedUnits = QStringList{IniUnitName};
        result.Reason = error.Message();
    }
    result.BackupFile = backup;
    result.BackupError = backupError;
    return result;
}

TSaveResult TLoggerSettings::WriteAndCommit(Platform::TProfileWriter &writer)
{
    TSaveResult result;
    TRetryRun retry(result.Reason, RetryObserver);
    const auto write = [&writer](const QString &section, const QString &key, const QString &value) {
        writer.WriteString(section, key, value);
    };

    const auto settingsUnit = [&] {
        write(SystemSection, QStringLiteral("SetBlankFieldToNone"), QStringLiteral("No"));
        write(SystemSection, QStringLiteral("UseRelativeMinFreeSpace"),
              YesNo(UseRelativeMinFreeSpace));
        if (!UseRelativeMinFreeSpace)
            write(SystemSection, QStringLiteral("MinDiskFreeSpace"),
                  QString::number(MinDiskFreeSpace));
        write(SystemSection, QStringLiteral("PurgeMode"),
              SimplePurgeMode ? QStringLiteral("Simple") : QStringLiteral("Legacy"));
        if (LoggerModel != T1LoggerModel)
            return;
        if (IsdnPri == 1) {
            write(T1Section, QStringLiteral("T1Type"), QStringLiteral("ISDNPRI"));
            write(T1Section, QStringLiteral("PRI_VOXMode"), QStringLiteral("D_Channel"));
            // Channels 24 and 48 carry the data channel; rows that exist
            // overwrite these values below.
            for (const int channel : {24, 48}) {
                write(LineSectionName(channel), QStringLiteral("CallAnalysis"),
                      QStringLiteral("No"));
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
    };
    if (!retry.Run(SystemSection, settingsUnit, false))
        result.FailedUnits << SystemSection;

    TLineTable &lines = Lines();
    const TLineTable::TWalk walk(lines);
    lines.First();
    for (int position = 1; !lines.Eof(); ++position) {
        const QString section = LineSectionName(position);
        const auto lineUnit = [&] {
            std::array<QString, SavedLineKeys.size()> values;
            // Every value is checked before the first write, so that a row
            // the file cannot take is refused whole, never written half.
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
        };
        if (!retry.Run(section, lineUnit, true))
            result.FailedUnits << section;
        lines.Next();
    }

    // The commit is the one write that reaches the disk: it is retried like
    // a unit, and once per save after a unit was given up.
    if (!retry.Run(IniUnitName, [&writer] { writer.Flush(); }, false))
        result.FailedUnits << IniUnitName;
    return result;
}

QString TLoggerSettings::BackupIniFile(const QString &iniFileName, QString *error)
{
    QString ignored;
    QString &reason = error ? *error : ignored;
    reason.clear();
    for (int slot = 0; slot < BackupSlots; ++slot) {
        const QString candidate = BackupName(iniFileName, slot);
        if (Platform::PathTaken(candidate))
            continue;
        int failure = 0;
        switch (Platform::CopyFileExclusive(iniFileName, candidate, &failure)) {
        case Platform::TCopyResult::TargetTaken:
            continue; // taken since we looked: the next slot
        case Platform::TCopyResult::Copied:
            return candidate;
        case Platform::TCopyResult::Failed: // e.g. no logger.ini: the slot stays free
            reason = QStringLiteral("Cannot copy %1 to %2: %3")
                         .arg(IniUnitName, BackupName(IniUnitName, slot),
                              Platform::FileErrorText(failure));
            return {};
        }
    }
    reason = QStringLiteral("every backup name from %1 to %2 is taken")
                 .arg(BackupName(IniUnitName, 0), BackupName(IniUnitName, BackupSlots - 1));
    return {};
}
