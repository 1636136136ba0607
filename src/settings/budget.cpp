#include "settings/dmmain.h"
#include "settings/loggersettings.h"
#include "settings/settingutil.h"

#include "platform/systemcalls.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// The budget works in single precision throughout, constants included, so
// that a ratio of exactly 0.9 counts as reached.
constexpr float BudgetShare = 0.7F;
constexpr float TargetRatio = 0.9F;
constexpr float TotalFloor = 0.1F;
constexpr int PassLimit = 10;
constexpr qint32 DisabledLineSize = 200;

// "Disable" in any letter case, folding A-Z only.
bool IsDisabledMode(const QString &mode)
{
    static const QLatin1StringView disable("disable");
    if (mode.size() != disable.size())
        return false;
    for (qsizetype i = 0; i < mode.size(); ++i) {
        char16_t c = mode.at(i).unicode();
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != static_cast<char16_t>(disable.at(i).unicode()))
            return false;
    }
    return true;
}

qint32 ClampToInt32(qint64 value)
{
    return static_cast<qint32>(std::clamp<qint64>(value, std::numeric_limits<qint32>::min(),
                                                  std::numeric_limits<qint32>::max()));
}

// Budget over current total; nullopt when the volume cannot be measured, so
// that no quota is ever scaled by a ratio made from the -1 of a failed
// measurement.
std::optional<float> MeasureRatio(const TLoggerSettings &settings)
{
    float total = static_cast<float>(settings.TotalMaxMegabytes);
    const qint32 space = settings.DiskOnlyForRecordings ? GetDiskSizeMB(settings.LocalPath)
                                                        : GetDiskFreeMB(settings.LocalPath);
    if (space < 0)
        return std::nullopt;
    const float budget = static_cast<float>(space) * BudgetShare;
    if (total < TotalFloor)
        total = TotalFloor;
    return budget / total;
}

} // namespace

void TLoggerSettings::BudgetMaxMegabytes()
{
    std::optional<float> ratio = MeasureRatio(*this);
    TLineTable &lines = Lines();
    for (int passes = 0; ratio && *ratio < TargetRatio && passes < PassLimit; ++passes) {
        TotalMaxMegabytes = 0;
        qint64 sum = 0;
        lines.First();
        while (!lines.Eof()) {
            lines.Edit();
            qint32 quota = DisabledLineSize;
            if (!IsDisabledMode(lines.AsString(TLineField::Mode))) {
                const qint32 old = lines.AsInteger(TLineField::MaxMegabytes);
                Platform::OutputDebugString(QString::number(old));
                // 0 <= ratio < 0.9, so the result stays within the old value's
                // range. The default rounding mode takes halfway cases to even.
                quota = static_cast<qint32>(
                    std::nearbyint(static_cast<double>(old) * static_cast<double>(*ratio)));
                Platform::OutputDebugString(QString::number(quota));
            }
            lines.SetInteger(TLineField::MaxMegabytes, quota);
            sum += quota;
            TotalMaxMegabytes = ClampToInt32(sum);
            lines.Next();
        }
        ratio = MeasureRatio(*this);
    }
}
