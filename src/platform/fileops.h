#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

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
// The same with the content made piece by piece: produce hands each piece,
// in order, to the function it is given. A large file is never held whole.
using TContentSink = std::function<void(QByteArrayView piece)>;
void ReplaceFileAtomically(const QString &path,
                           const std::function<void(const TContentSink &)> &produce);

} // namespace Platform
