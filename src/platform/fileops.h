#pragma once

#include <QByteArray>
#include <QString>

// File operations on Windows or native paths (resolved by winpath).
namespace Platform {

enum class TCopyResult { Copied, TargetTaken, Failed };

// Copies source to a target that must not exist yet: the target is created
// exclusively and never through a link, so an existing file or a planted link
// (even a dangling one) counts as taken.
TCopyResult CopyFileExclusive(const QString &source, const QString &target);

// True when anything, a dangling link included, occupies the path.
bool PathTaken(const QString &path);

// Replaces the file's content atomically: a temporary file in the same
// folder, flushed to disk, renamed over the target; permissions and owner
// kept; a symbolic link is written through to its target. Throws EAppError.
void ReplaceFileAtomically(const QString &path, const QByteArray &content);

} // namespace Platform
