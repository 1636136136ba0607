#include "winpath.h"

#include "asciicase.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include <sys/stat.h>

namespace Platform {

namespace {

// "X:\..." or "X:/...", and the bare drive "X:", which names the drive's root
// as it does for the disk measurement.
bool IsWindowsDrivePath(const QString &path)
{
    if (path.size() < 2 || path[1] != u':')
        return false;
    if (path.size() > 2 && path[2] != u'\\' && path[2] != u'/')
        return false;
    const char16_t drive = FoldAsciiUpper(path[0].unicode());
    return drive >= u'A' && drive <= u'Z';
}

bool EntryPresent(const QString &path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// The entry of the folder whose name equals the component without regard to
// case; the first in name order when several do, empty when none does.
QString CaseInsensitiveMatch(const QString &folder, const QString &component)
{
    const QStringList entries = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        if (EqualsIgnoringAsciiCase(entry, component))
            return entry;
    }
    return {};
}

} // namespace

QString WinePrefix()
{
    const QString prefix = qEnvironmentVariable("WINEPREFIX");
    return prefix.isEmpty() ? QDir::homePath() + QStringLiteral("/.wine") : QDir::cleanPath(prefix);
}

QString ResolveWindowsPath(const QString &path)
{
    if (!IsWindowsDrivePath(path))
        return path;

    QString resolved = WinePrefix() + QStringLiteral("/dosdevices/") +
                       QChar(LowerAsciiLetter(path[0].unicode())) + QLatin1Char(':');
    const qsizetype driveRootLength = resolved.size();
    // Once a component is missing, everything below it is missing as well.
    bool searching = true;
    // Windows takes either slash as a separator.
    const QStringList components = path.mid(2)
                                       .replace(QLatin1Char('/'), QLatin1Char('\\'))
                                       .split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (const QString &component : components) {
        if (component == QLatin1String("."))
            continue;
        if (component == QLatin1String("..")) {
            if (resolved.size() > driveRootLength)
                resolved.truncate(resolved.lastIndexOf(QLatin1Char('/')));
            continue;
        }
        const QString exact = resolved + QLatin1Char('/') + component;
        if (searching && !EntryPresent(exact)) {
            const QString match = CaseInsensitiveMatch(resolved, component);
            if (!match.isEmpty()) {
                resolved += QLatin1Char('/') + match;
                continue;
            }
            searching = false;
        }
        resolved = exact;
    }
    return resolved;
}

bool FileExists(const QString &path)
{
    return QFileInfo(ResolveWindowsPath(path)).isFile();
}

bool FolderExists(const QString &path)
{
    return QFileInfo(ResolveWindowsPath(path)).isDir();
}

qsizetype FileNameStart(QStringView path)
{
    return std::max({path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'), path.lastIndexOf(u':')}) + 1;
}

} // namespace Platform
