/*
 * Looks up a model's row in LoggerModels by code, finds the code for a device type ignoring ASCII
 * case, and builds the grid's mode list. ModesOffered goes through LoggerModelOf, so an
 * out-of-range code gets the Unknown row's modes.
 */
#include "settings/loggermodels.h"

#include "platform/asciicase.h"

const TLoggerModel &LoggerModelOf(qint32 code)
{
    // A code of -1 or 16 reads as row 1.
    if (code < 0 || code >= qint32(LoggerModels.size()))
        code = UnknownLoggerModel;
    return LoggerModels[static_cast<std::size_t>(code)];
}

std::optional<qint32> ModelOfDeviceType(QStringView deviceType)
{
    // The first matching row wins; rows with a null DeviceType never match.
    for (std::size_t code = 0; code < LoggerModels.size(); ++code) {
        const char16_t *type = LoggerModels[code].DeviceType;
        if (type && Platform::EqualsIgnoringAsciiCase(deviceType, QStringView(type)))
            return static_cast<qint32>(code);
    }
    return std::nullopt;
}

QStringList ModesOffered(qint32 code)
{
    const TLoggerModel &model = LoggerModelOf(code);
    QStringList modes = {QString::fromUtf16(VoxMode), QString::fromUtf16(DisableMode)};
    if (model.RecordsComplex)
        modes << QString::fromUtf16(LoopStartMode) << QString::fromUtf16(ComplexMode);
    if (model.OffersExternal)
        modes << QString::fromUtf16(ExternalMode);
    return modes;
}
