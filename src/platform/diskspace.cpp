/*
 * Measures the volume holding a folder, in bytes. A measurer function kept in a function-local
 * static is used when one is set; otherwise statvfs runs on the resolved path. SetVolumeMeasurer
 * replaces that function, and an empty one brings statvfs back.
 */
#include "diskspace.h"

#include "winpath.h"

#include <QFile>

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace Platform {

namespace {

TVolumeMeasurer &Measurer()
{
    static TVolumeMeasurer measurer;
    return measurer;
}

std::optional<TVolumeFigures> MeasureWithStatvfs(const QString &directory)
{
    // Like the platform's call, this measures folders only.
    const QByteArray path = QFile::encodeName(ResolveWindowsPath(directory));
    struct stat folder = {};
    struct statvfs volume = {};
    // An empty path, a failed stat or a path that is no folder gives nullopt before statvfs runs.
    if (directory.isEmpty() || ::stat(path.constData(), &folder) != 0 || !S_ISDIR(folder.st_mode) ||
        ::statvfs(path.constData(), &volume) != 0)
        return std::nullopt;
    // Each count is in fragments: 1000 available blocks at a 4096-byte fragment give 4096000
    // bytes.
    const quint64 fragment = volume.f_frsize;
    TVolumeFigures figures;
    figures.AvailableToCaller = quint64(volume.f_bavail) * fragment;
    figures.TotalBytes = quint64(volume.f_blocks) * fragment;
    figures.TotalFree = quint64(volume.f_bfree) * fragment;
    return figures;
}

} // namespace

std::optional<TVolumeFigures> MeasureVolume(const QString &directory)
{
    const TVolumeMeasurer &measurer = Measurer();
    return measurer ? measurer(directory) : MeasureWithStatvfs(directory);
}

void SetVolumeMeasurer(TVolumeMeasurer measurer)
{
    Measurer() = std::move(measurer);
}

} // namespace Platform
