#include "settings/loggersettings.h"

#include "platform/apperror.h"
#include "platform/asciicase.h"
#include "platform/fileops.h"
#include "platform/systemcalls.h"
#include "platform/winpath.h"
#include "settings/dmmain.h"
#include "settings/linetable.h"
#include "settings/retryrule.h"
#include "settings/settingutil.h"

#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

namespace {

using Platform::EqualsIgnoringAsciiCase;
using Platform::FoldAsciiUpper;
using Platform::LowerAscii;
using Platform::UpperAscii;

// "VOX" in any letter case is "VOX"; anything else is held with its first
// letter raised and the rest lowered, so "LoopStart" becomes "Loopstart". An
// empty mode stays empty.
QString NormalisedMode(const QString &mode)
{
    if (EqualsIgnoringAsciiCase(mode, VoxMode))
        return QString::fromUtf16(VoxMode);
    QString result = LowerAscii(mode);
    if (!result.isEmpty())
        result[0] = QChar(FoldAsciiUpper(result[0].unicode()));
    return result;
}

// The file's content once nobody is writing it, read again under the save's
// attempt rule while somebody is; nullopt with the problem set when no
// steady read came, and with no problem when the file cannot be read at all.
std::optional<QByteArray> ReadSteadyContent(const QString &path, QString &problem)
{
    // The front-end is told at once that the load waits, and when it is over.
    const TLoadWaitObserver &observer = LoadWaitObserver();
    bool waited = false;
    const auto waitOver = qScopeGuard([&] {
        if (waited && observer.End)
            observer.End();
    });
    for (int attempt = 1; attempt <= MaxAttempts; ++attempt) {
        if (attempt > 1)
            Platform::Sleep(RetryPauseMs);
        Platform::TSteadyRead read = Platform::ReadFileSteadily(path);
        if (!read.Unsteady)
            return std::move(read.Content);
        if (attempt < MaxAttempts && observer.Wait) {
            waited = true;
            observer.Wait(TRetryWait{LoggerIniName(), attempt, MaxAttempts,
                                     QStringLiteral("another program is writing it"), RetryPauseMs,
                                     true});
        }
    }
    problem = QStringLiteral("%1 could not be loaded: another program kept writing it for %2 "
                             "seconds; nothing was loaded.")
                  .arg(LoggerIniName())
                  .arg(MaxAttempts * RetryPauseMs / 1000);
    return std::nullopt;
}

} // namespace

TLoggerSettings::TLoggerSettings()
    : IniFileName(GetLoggerIniPath()), WriterFactory(&Platform::OpenProfileWriter),
      m_lines(DtmMain ? &DtmMain->MTblLines : nullptr)
{
    if (!m_lines)
        throw EAppError(QStringLiteral("The data module does not exist yet"));
    LoadSettings();
}

TLoggerSettings::TLoggerSettings(TLineTable &lines, const QString &iniFileName)
    : IniFileName(iniFileName), WriterFactory(&Platform::OpenProfileWriter), m_lines(&lines)
{
    LoadSettings();
}

TLoggerSettings::~TLoggerSettings() = default;

void TLoggerSettings::LoadSettings()
{
    LoadProblem.clear();
    if (!Platform::FileExists(IniFileName)) {
        LoggerModel = NoLoggerModel;
        if (const QString kind = Platform::SpecialFileKind(IniFileName); !kind.isEmpty())
            LoadProblem = QStringLiteral("%1 is %2, not a file").arg(LoggerIniName(), kind);
        return;
    }
    // Never built from a file another program is part-way through writing:
    // then nothing changes but the problem.
    const std::optional<QByteArray> content = ReadSteadyContent(IniFileName, LoadProblem);
    if (!LoadProblem.isEmpty())
        return;
    // A file that exists but cannot be read reads like an empty one: every
    // key takes its default, as the profile calls do.
    const Platform::TProfileDocument ini =
        content ? Platform::TProfileDocument::FromBytes(*content) : Platform::TProfileDocument();

    Device = UpperAscii(ini.ReadString(u"System", u"Device", QStringLiteral("unknown")));
    if (Device == u"UNKNOWN")
        Device = UpperAscii(ini.ReadString(u"Device01", u"Device", QStringLiteral("unknown")));
    DeviceCount = ini.ReadInteger(u"System", u"DeviceCount", 1);
    DeviceTypeCount = ini.ReadInteger(u"System", u"DeviceTypeCount", 1);
    LoggerModel = DecodeDevice(Device);
    ModelName = ModelNameOf(LoggerModel);
    // The first channel's setting stands for the whole logger.
    CallAnalysis = EqualsIgnoringAsciiCase(
        ini.ReadString(u"Line01", u"CallAnalysis", QStringLiteral("No")), u"Yes");
    LocalPath = ini.ReadString(u"storage paths", u"LocalPath", QStringLiteral("C:\\Logger Audio"));
    MinDiskFreeSpace = ini.ReadInteger(u"System", u"MinDiskFreeSpace", 5000);
    SimplePurgeMode = true;
    // Only ever raised by a load: the operator's choice survives a reload.
    if (EqualsIgnoringAsciiCase(
            ini.ReadString(u"System", u"UseRelativeMinFreeSpace", QStringLiteral("No")), u"Yes"))
        UseRelativeMinFreeSpace = true;
    // The T1 device keeps its settings in the section named after its type;
    // the signalling type is compared with its exact letter case.
    if (LoggerModel == T1LoggerModel)
        IsdnPri =
            ini.ReadString(T1DeviceSection, u"T1Type", QStringLiteral("Standard")) == u"ISDNPRI"
                ? 1
                : 0;
    AppVersion = ini.ReadString(u"System", u"AppVersion", QStringLiteral("Unknown"));
    NumberFieldOnInCalled = EqualsIgnoringAsciiCase(
        ini.ReadString(u"System", u"NumberFieldOnIn", QStringLiteral("Default")), u"Called");
    // An ISDN-PRI T1 always decodes its calls.
    if (LoggerModel == T1LoggerModel && IsdnPri == 1)
        CallAnalysis = true;

    // Summed wide and clamped to the 32-bit range, so that hostile quotas
    // cannot overflow the total.
    qint64 total = 0;
    TLineTable &lines = *m_lines;
    const TLineTable::TWalk walk(lines);
    lines.Open();
    lines.Empty();
    // Names are typed in what the file can hold, so that a save writes them as typed.
    lines.SetTextEncoding(ini.Encoding());
    // Kept aside until the load is through, so that a load that fails
    // leaves the record of the last one.
    TLoadedWrites loaded;
    RecordLoadedSettings(ini, loaded);
    for (int n = 1; n <= ChannelCount; ++n) {
        const QString key = LineSectionName(n);
        // Read once: they fill the row, and they are what its save merges from.
        const TSavedLineValues file = ReadSavedLineValues(ini, key);
        const auto text = [&file](TLineField field, const QString &defaultValue) {
            return file[SavedKeyAt(field)].value_or(defaultValue);
        };
        const auto integer = [&file](TLineField field, qint32 defaultValue) {
            const std::optional<QString> &value = file[SavedKeyAt(field)];
            return value ? Platform::ParseProfileInteger(*value).value_or(defaultValue)
                         : defaultValue;
        };
        lines.Append();
        lines.SetString(TLineField::Line, key);
        lines.SetString(TLineField::LineName, text(TLineField::LineName, QString()));
        lines.SetString(TLineField::Type, QString::fromUtf16(PhoneLineType));
        lines.SetInteger(TLineField::Timeout, integer(TLineField::Timeout, 20));
        // One read serves both uses of the quota: the row shows 100 for a
        // channel without one, the total counts it as 0.
        const std::optional<QString> &quotaText = file[SavedKeyAt(TLineField::MaxMegabytes)];
        const std::optional<qint32> quota =
            quotaText ? Platform::ParseProfileInteger(*quotaText) : std::nullopt;
        lines.SetInteger(TLineField::MaxMegabytes, quota.value_or(100));
        total += quota.value_or(0);
        try {
            lines.SetInteger(TLineField::TriggerLevel, integer(TLineField::TriggerLevel, -30));
        } catch (const EAppError &) {
            lines.SetInteger(TLineField::TriggerLevel,
                             LoggerModelOf(LoggerModel).WideTrigger ? -18 : -30);
        }
        const QString mode = NormalisedMode(text(TLineField::Mode, QString::fromUtf16(VoxMode)));
        lines.SetString(TLineField::Mode, mode);
        if (mode == DisableMode)
            lines.SetBoolean(TLineField::NotUsed, true);
        // Each channel's own setting, so that a save writes back what the file says.
        if (EqualsIgnoringAsciiCase(text(TLineField::EnableCallAnalysis, QString()), u"Yes"))
            lines.SetBoolean(TLineField::EnableCallAnalysis, true);
        lines.Post();
        RecordLoadedRow(ini, key, file, loaded);
    }
    TotalMaxMegabytes = ClampToInt32(total);
    m_loadedWrites = std::move(loaded);
    lines.First();
}

qint32 TLoggerSettings::DecodeDevice(const QString &deviceType)
{
    const std::optional<qint32> code = ModelOfDeviceType(deviceType);
    if (!code) {
        ChannelCount = UnknownModelChannels;
        return UnknownLoggerModel;
    }
    const TLoggerModel &model = LoggerModelOf(*code);
    // Computed wide; a negative count stays negative (no rows), and a
    // hostile count is held to MaxChannelCount.
    const qint64 channels = qint64(DeviceCount) * model.ChannelsPerDevice;
    ChannelCount = static_cast<qint32>(
        std::clamp<qint64>(channels, std::numeric_limits<qint32>::min(), MaxChannelCount));
    if (model.RecordsComplex)
        SupportsComplexMode = true;
    return *code;
}

QString TLoggerSettings::ModelNameOf(qint32 model)
{
    return QString::fromUtf16(LoggerModelOf(model).Name);
}
