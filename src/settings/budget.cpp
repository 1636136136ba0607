#include "settings/linetable.h"
#include "settings/loggersettings.h"
#include "settings/settingutil.h"

#include "platform/asciicase.h"
#include "platform/systemcalls.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// The working values are single precision. The space is held in single
// precision first (above 2^24 MB that rounds it), the budget is that space
// times 0.7 formed exactly and then held in single precision, and the ratio
// is held against 0.9 in single precision, so a ratio of exactly 0.9 counts
// as reached whatever figures give it.
constexpr double BudgetShare = 0.7;
constexpr float TargetRatio = 0.9F;
constexpr float TotalFloor = 0.1F;
constexpr int PassLimit = 10;
constexpr qint32 DisabledLineSize = 200;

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
    const auto spaceHeld = static_cast<float>(space);
    const auto budget = static_cast<float>(static_cast<double>(spaceHeld) * BudgetShare);
    if (total < TotalFloor)
        total = TotalFloor;
    return budget / total;
}

} // namespace

void TLoggerSettings::BudgetMaxMegabytes()
{
    std::optional<float> ratio = MeasureRatio(*this);
    TLineTable &lines = Lines();
    const TLineTable::TWalk walk(lines);
    for (int passes = 0; ratio && *ratio < TargetRatio && passes < PassLimit; ++passes) {
        TotalMaxMegabytes = 0;
        qint64 sum = 0;
        lines.First();
        while (!lines.Eof()) {
            lines.Edit();
            qint32 quota = DisabledLineSize;
            if (!Platform::EqualsIgnoringAsciiCase(lines.AsString(TLineField::Mode), u"Disable")) {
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
