#pragma once

#include <QString>
#include <QStringView>

// Windows paths of the recorder resolved on this machine. On Linux a path
// "X:\rest" lives in a Wine-style prefix: $WINEPREFIX/dosdevices/x:/rest
// (prefix ~/.wine by default), each component matched without regard to case
// when the exact name is missing. A bare drive "X:" names the drive's root. A
// path that is not of the form "X:\..." (or "X:/...", both slashes separate)
// or "X:" is taken as a native path unchanged. This is the only place that
// knows.
namespace Platform {

// $WINEPREFIX (without a trailing slash), or ~/.wine when unset or empty.
QString WinePrefix();

// The native path for a Windows path (or the native path itself). Components
// that do not exist yet are appended as written, so the result may name a
// file that is still to be created.
QString ResolveWindowsPath(const QString &path);

// Where the last component of a Windows or native path begins: after its
// last "\", "/" or drive colon (0 when it has none).
qsizetype FileNameStart(QStringView path);

// True when a regular file (or a link to one) exists at the path.
bool FileExists(const QString &path);

// True when a folder (or a link to one) exists at the path.
bool FolderExists(const QString &path);

} // namespace Platform
