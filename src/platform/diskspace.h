#pragma once

#include <QString>

#include <functional>
#include <optional>

// Volume measurement: the stand-in for the platform's free-space call.
namespace Platform {

struct TVolumeFigures
{
    quint64 AvailableToCaller = 0; // bytes the calling user may still use
    quint64 TotalBytes = 0;
    quint64 TotalFree = 0;
};

// Measures the volume holding a folder (Windows or native path); nullopt when
// it cannot be measured. statvfs semantics: blocks and available blocks times
// the fragment size.
std::optional<TVolumeFigures> MeasureVolume(const QString &directory);

using TVolumeMeasurer = std::function<std::optional<TVolumeFigures>(const QString &directory)>;
// Tests replace the measurement; an empty function restores the real one.
void SetVolumeMeasurer(TVolumeMeasurer measurer);

} // namespace Platform
