#include "fileops.h"

#include "apperror.h"
#include "linktarget.h"
#include "winpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

constexpr int MaxLinkHops = 40;

// Closes the descriptor when the scope ends.
class TDescriptor
{
public:
    explicit TDescriptor(int fd) : m_fd(fd) {}
    ~TDescriptor() { Close(); }
    TDescriptor(const TDescriptor &) = delete;
    TDescriptor &operator=(const TDescriptor &) = delete;

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    // The result of close(); 0 when nothing was open.
    int Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd >= 0 ? ::close(fd) : 0;
    }

private:
    int m_fd;
};

bool WriteAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool CopyContent(int from, int to)
{
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0;
        if (!WriteAll(to, buffer, got))
            return false;
    }
}

// Temporary files of a replacement are hidden files beside the target,
// ".<name>.<process id>.tmp". One that a process left behind when it was
// killed is removed by the next replacement of the same file once no process
// of that id runs any more.
QString TemporaryPrefix(const QString &fileName)
{
    return QLatin1Char('.') + fileName + QLatin1Char('.');
}

void RemoveStaleTemporaries(const QString &folder, const QString &fileName)
{
    const QString prefix = TemporaryPrefix(fileName);
    const QString suffix = QStringLiteral(".tmp");
    // Names are compared as text: a file name may hold wildcard characters.
    const QStringList entries =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        if (!entry.startsWith(prefix) || !entry.endsWith(suffix) ||
            entry.size() <= prefix.size() + suffix.size())
            continue;
        bool isNumber = false;
        const qint64 pid = QStringView(entry)
                               .mid(prefix.size(), entry.size() - prefix.size() - suffix.size())
                               .toLongLong(&isNumber);
        if (!isNumber || pid <= 0 || pid == ::getpid())
            continue;
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            QFile::remove(folder + QLatin1Char('/') + entry);
    }
}

void SyncFolder(const QString &folder)
{
    // Makes the rename itself durable; a file system that cannot sync a
    // folder has nothing to gain from it, so a failure here is no error.
    const TDescriptor fd(
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Valid())
        ::fsync(fd.Get());
}

} // namespace

QString FinalLinkTarget(const QString &nativePath)
{
    QString path = nativePath;
    for (int hop = 0; hop <= MaxLinkHops; ++hop) {
        const QByteArray encoded = QFile::encodeName(path);
        struct stat info = {};
        if (::lstat(encoded.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        QByteArray target(qsizetype(info.st_size > 0 ? info.st_size : 4096) + 1, Qt::Uninitialized);
        const ssize_t length =
            ::readlink(encoded.constData(), target.data(), size_t(target.size()));
        if (length < 0 || length >= target.size())
            return {};
        const QString next = QFile::decodeName(target.left(length));
        path = QDir::isAbsolutePath(next)
                   ? next
                   : QDir::cleanPath(QFileInfo(path).absolutePath() + QLatin1Char('/') + next);
    }
    return {};
}

TCopyResult CopyFileExclusive(const QString &source, const QString &target)
{
    const TDescriptor from(
        ::open(QFile::encodeName(ResolveWindowsPath(source)).constData(), O_RDONLY | O_CLOEXEC));
    struct stat info = {};
    if (!from.Valid() || ::fstat(from.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return TCopyResult::Failed;

    const QByteArray targetPath = QFile::encodeName(ResolveWindowsPath(target));
    TDescriptor to(::open(targetPath.constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          info.st_mode & 0777));
    if (!to.Valid())
        return errno == EEXIST || errno == ELOOP ? TCopyResult::TargetTaken : TCopyResult::Failed;
    if (!CopyContent(from.Get(), to.Get()) || to.Close() != 0) {
        ::unlink(targetPath.constData());
        return TCopyResult::Failed;
    }
    return TCopyResult::Copied;
}

bool PathTaken(const QString &path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(ResolveWindowsPath(path)).constData(), &info) == 0)
        return true;
    // A path that cannot be examined is not offered as free.
    return errno != ENOENT && errno != ENOTDIR;
}

void ReplaceFileAtomically(const QString &path, const QByteArray &content)
{
    ReplaceFileAtomically(path, [&content](const TContentSink &write) { write(content); });
}

void ReplaceFileAtomically(const QString &path,
                           const std::function<void(const TContentSink &)> &produce)
{
    const QString target = FinalLinkTarget(ResolveWindowsPath(path));
    if (target.isEmpty())
        throw EAppError(QStringLiteral("Cannot write %1: the symbolic links do not end").arg(path));
    const QFileInfo targetInfo(target);
    const QString folder = targetInfo.absolutePath();
    const QString fileName = targetInfo.fileName();
    const auto fail = [&path](const QString &reason) {
        return EAppError(QStringLiteral("Cannot write %1: %2").arg(path, reason));
    };

    struct stat old = {};
    const bool existed = ::stat(QFile::encodeName(target).constData(), &old) == 0;
    if (existed && !S_ISREG(old.st_mode))
        throw fail(QStringLiteral("not a file"));

    RemoveStaleTemporaries(folder, fileName);
    const QByteArray temporary =
        QFile::encodeName(folder + QLatin1Char('/') + TemporaryPrefix(fileName) +
                          QString::number(::getpid()) + QStringLiteral(".tmp"));
    ::unlink(temporary.constData()); // one of this process's own, from an earlier failure
    TDescriptor fd(::open(temporary.constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          existed ? (old.st_mode & 07777) : 0666));
    if (!fd.Valid())
        throw fail(SystemMessage(errno));

    int error = 0;
    if (existed) {
        // Not being allowed to give the file away is no reason to fail the
        // write; the mode is set after the owner, which may clear set-id bits.
        if (::fchown(fd.Get(), old.st_uid, old.st_gid) != 0 && errno != EPERM)
            error = errno;
        if (error == 0 && ::fchmod(fd.Get(), old.st_mode & 07777) != 0)
            error = errno;
    }
    if (error == 0) {
        try {
            produce([&fd, &error](QByteArrayView piece) {
                if (error == 0 && !WriteAll(fd.Get(), piece.data(), piece.size()))
                    error = errno;
            });
        } catch (...) {
            fd.Close();
            ::unlink(temporary.constData());
            throw;
        }
    }
    if (error == 0 && ::fsync(fd.Get()) != 0)
        error = errno;
    if (fd.Close() != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.constData(), QFile::encodeName(target).constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        throw fail(SystemMessage(error));
    }
    SyncFolder(folder);
}

} // namespace Platform
