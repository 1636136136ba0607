#include "settings/settingutil.h"

#include "platform/diskspace.h"

#include <limits>

QString GetLoggerIniPath()
{
    return QStringLiteral("C:\\windows\\logger.ini");
}

QString LoggerIniName()
{
    return QStringLiteral("logger.ini");
}

QString LineSectionName(int channel)
{
    return QStringLiteral("Line%1").arg(channel, 2, 10, QLatin1Char('0'));
}

namespace {

constexpr quint64 BytesPerMB = 1024ULL * 1024;

// The measurement wants a folder spelled with its trailing backslash, so
// "D:\Rec" is measured as "D:\Rec\"; an empty name is passed on unchanged.
QString MeasuredFolder(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('\\');
}

qint32 WholeMB(quint64 bytes)
{
    const quint64 mb = bytes / BytesPerMB;
    const auto max = static_cast<quint64>(std::numeric_limits<qint32>::max());
    return static_cast<qint32>(mb > max ? max : mb);
}

} // namespace

qint32 GetDiskSizeMB(const QString &folder)
{
    const auto figures = Platform::MeasureVolume(MeasuredFolder(folder));
    return figures ? WholeMB(figures->TotalBytes) : -1;
}

qint32 GetDiskFreeMB(const QString &folder)
{
    const auto figures = Platform::MeasureVolume(MeasuredFolder(folder));
    return figures ? WholeMB(figures->AvailableToCaller) : -1;
}
