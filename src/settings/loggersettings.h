#pragma once

#include "platform/profile.h"
#include "platform/profilewriter.h"
#include "settings/linetable.h"
#include "settings/loadedwrites.h"
#include "settings/loggermodels.h"
#include "settings/retryrule.h"
#include "settings/savesettings.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

// Channel counts above this are clamped, so that a hostile DeviceCount gives
// a bounded table (and line labels stay within their ten characters).
inline constexpr qint32 MaxChannelCount = 99999;

// A total summed in 64 bits, held at the 32-bit limits instead of wrapping.
inline qint32 ClampToInt32(qint64 value)
{
    return static_cast<qint32>(std::clamp<qint64>(value, std::numeric_limits<qint32>::min(),
                                                  std::numeric_limits<qint32>::max()));
}

// The in-memory model of the logger's configuration.
class TLoggerSettings
{
public:
    // Sets IniFileName from GetLoggerIniPath() and loads, into DtmMain's table.
    TLoggerSettings();
    // The same on a given table and file; for tests and tools.
    explicit TLoggerSettings(TLineTable &lines, const QString &iniFileName);
    ~TLoggerSettings();

    void LoadSettings();
    qint32 DecodeDevice(const QString &deviceType);
    static QString ModelNameOf(qint32 model);
    TSaveResult SaveSettings(TSaveMode mode = TSaveMode::Write);
    void BudgetMaxMegabytes();

    TLineTable &Lines() { return *m_lines; }
    const TLineTable &Lines() const { return *m_lines; }

    // The model's fields, read/write, in their declared order.
    QString Device;
    QString ModelName;
    qint32 LoggerModel = NoLoggerModel;
    bool CallAnalysis = false;
    QString LocalPath;
    qint32 MinDiskFreeSpace = 0;
    bool UseRelativeMinFreeSpace = false;
    QString IniFileName;
    qint32 IsdnPri = 0;
    QString AppVersion;
    bool NumberFieldOnInCalled = false;
    qint32 ChannelCount = 0;
    qint32 TotalMaxMegabytes = 0;
    bool PotsLines = false;
    bool SupportsComplexMode = false;
    bool DiskOnlyForRecordings = false;
    qint32 DeviceTypeCount = 0;
    qint32 DeviceCount = 0;
    bool SimplePurgeMode = false;

    // Why the last load could not read logger.ini; empty when it could (or
    // the file is simply missing: LoggerModel 0 says that).
    QString LoadProblem;

    // The INI access object a save uses; tests replace it.
    using TWriterFactory =
        std::function<std::unique_ptr<Platform::TProfileWriter>(const QString &path)>;
    TWriterFactory WriterFactory;

    // Called before every pause of a save's retries, so that a front-end can
    // show what the save waits for; may be empty.
    std::function<void(const TRetryWait &)> RetryObserver;

private:
    using TWrite =
        std::function<void(const QString &section, const QString &key, const QString &value)>;
    // The units and the commit of a save, through its writer; a dry run
    // previews the commit and tries each unit once.
    TSaveResult WriteAndCommit(Platform::TProfileWriter &writer, TSaveMode mode);
    // The settings unit's writes, for the model as it is but with these two
    // choices, which decide which keys it writes.
    void SettingsWrites(bool useRelativeMinFreeSpace, qint32 isdnPri, const TWrite &write) const;
    // The line unit's writes for the table's current row, whose section
    // (LineSectionName of its position) the caller has made. Throws
    // ETextRefused before the first write when a value can never be written.
    void LineWrites(const QString &section, const TWrite &write) const;
    // The file's values of the keys a save writes to the row of that section.
    static TSavedLineValues ReadSavedLineValues(const Platform::TProfileDocument &ini,
                                                const QString &section);
    // Record, during a load, what a save of the loaded model would write and
    // what the file holds for those keys: first the settings unit, then each
    // row as it is loaded (the table's current row, with the file's values
    // the load read for it).
    void RecordLoadedSettings(const Platform::TProfileDocument &ini, TLoadedWrites &loaded) const;
    void RecordLoadedRow(const Platform::TProfileDocument &ini, const QString &section,
                         const TSavedLineValues &file, TLoadedWrites &loaded) const;

    TLineTable *m_lines;
    TLoadedWrites m_loadedWrites;
};
