/*
 * Turns the wizard's answers into settings. Each setter writes the settings fields, then walks the
 * line table with ForEveryRow, editing and posting every row so that the rows agree with the new
 * value. Each walk leaves the table on its first row.
 */
#include "app/wizardanswers.h"

#include "platform/asciicase.h"
#include "settings/linetable.h"

#include <functional>

namespace {

// Rows are counted from 1, so this is the table's 24th row, which SetT1Type disables on an ISDN
// PRI T1.
constexpr int T1DataChannelRow = 24;

// Walks every row in table order, each in edit state, changed and posted,
// and returns to the first row. The callback gets the row's number from 1.
void ForEveryRow(TLineTable &lines, const std::function<void(int row)> &change)
{
    const TLineTable::TWalk walk(lines);
    int row = 0;
    lines.First();
    while (!lines.Eof()) {
        ++row;
        lines.Edit();
        change(row);
        lines.Post();
        lines.Next();
    }
    lines.First();
}

bool ModeDiffersFrom(const TLineTable &lines, const QString &mode)
{
    // Mode is compared ignoring ASCII case, so "Disable", "disable" and "DISABLE" all count as
    // disabled.
    return !Platform::EqualsIgnoringAsciiCase(lines.AsString(TLineField::Mode), mode);
}

} // namespace

void SetT1Type(TLoggerSettings &settings, bool isdnPri)
{
    TLineTable &lines = settings.Lines();
    settings.CallAnalysis = !isdnPri;
    settings.IsdnPri = isdnPri ? 1 : 0;
    const QString disable = QStringLiteral("disable");
    const QString vox = QStringLiteral("vox");
    ForEveryRow(lines, [&](int row) {
        // Every row that is not disabled is set to VOX first. Row 24 is set afterwards, so its
        // mode depends only on the T1 type, even if it was disabled before.
        if (ModeDiffersFrom(lines, disable))
            lines.SetString(TLineField::Mode, vox);
        lines.SetInteger(TLineField::Timeout, 0);
        lines.SetBoolean(TLineField::EnableCallAnalysis, settings.CallAnalysis);
        if (row == T1DataChannelRow)
            lines.SetString(TLineField::Mode, isdnPri ? disable : vox);
    });
}

bool CallAnalysisFixedByT1(TLoggerSettings &settings)
{
    // Only a T1 logger whose IsdnPri is 1 qualifies; SetT1Type stores 1 or 0 there.
    if (settings.LoggerModel != T1LoggerModel || settings.IsdnPri != 1)
        return false;
    settings.CallAnalysis = true;
    return true;
}

void SetMinDiskFree(TLoggerSettings &settings, const TMinDiskFree &answer)
{
    settings.SimplePurgeMode = true;
    // Each part is set only when answered: an empty optional leaves the stored value as it was.
    if (answer.Relative)
        settings.UseRelativeMinFreeSpace = *answer.Relative;
    if (answer.MinimumMB)
        settings.MinDiskFreeSpace = *answer.MinimumMB;
}

void SetPotsLines(TLoggerSettings &settings, bool pots)
{
    TLineTable &lines = settings.Lines();
    settings.PotsLines = pots;
    const bool complex = settings.SupportsComplexMode && settings.PotsLines;
    const QString disable = QStringLiteral("Disable");
    ForEveryRow(lines, [&](int) {
        lines.SetBoolean(TLineField::PotsLine, settings.PotsLines);
        // Disabled rows keep their mode, time-out and trigger level; only their POTS flag changes.
        if (!ModeDiffersFrom(lines, disable))
            return;
        if (complex) {
            lines.SetString(TLineField::Mode, QStringLiteral("Complex"));
            lines.SetInteger(TLineField::Timeout, ComplexTimeout);
            lines.SetInteger(TLineField::TriggerLevel, ComplexTriggerLevel);
        } else {
            lines.SetString(TLineField::Mode, QStringLiteral("VOX"));
            lines.SetInteger(TLineField::Timeout, PhoneTimeout);
        }
    });
}

void SetCallAnalysis(TLoggerSettings &settings, bool decode)
{
    TLineTable &lines = settings.Lines();
    settings.CallAnalysis = decode;
    ForEveryRow(lines, [&](int) {
        lines.SetBoolean(TLineField::EnableCallAnalysis, settings.CallAnalysis);
    });
}
