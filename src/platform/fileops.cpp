#include "fileops.h"

#include "winpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

// Closes the descriptor when the scope ends.
class TDescriptor
{
public:
    explicit TDescriptor(int fd = -1) : m_fd(fd) {}
    ~TDescriptor() { Close(); }
    TDescriptor(TDescriptor &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    TDescriptor &operator=(TDescriptor &&other) noexcept
    {
        if (this != &other) {
            Close();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    TDescriptor(const TDescriptor &) = delete;
    TDescriptor &operator=(const TDescriptor &) = delete;

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    // The result of close(); 0 when nothing was open.
    int Close()
    {
        const int fd = std::exchange(m_fd, -1);
        return fd >= 0 ? ::close(fd) : 0;
    }

private:
    int m_fd;
};

QByteArray Encoded(const QString &path)
{
    return QFile::encodeName(path);
}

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

// Writes the pieces of a content to a descriptor, from its current offset
// on, gathering small pieces into one write. Remembers the first failure
// and writes nothing after it.
class TOutput
{
public:
    explicit TOutput(int fd) : m_fd(fd) { m_buffer.reserve(BufferSize); }

    void Put(QByteArrayView piece)
    {
        if (m_error != 0)
            return;
        m_written += piece.size();
        if (m_buffer.size() + piece.size() <= BufferSize) {
            m_buffer.append(piece);
            return;
        }
        Drain();
        if (piece.size() < BufferSize)
            m_buffer.append(piece);
        else
            Write(piece);
    }

    // Writes what is gathered; the errno value of the first failure, or 0.
    int Finish()
    {
        Drain();
        return m_error;
    }

    qsizetype Written() const { return m_written; }

private:
    static constexpr qsizetype BufferSize = 1 << 18;

    void Drain()
    {
        Write(m_buffer);
        m_buffer.clear();
    }

    void Write(QByteArrayView bytes)
    {
        if (m_error == 0 && !WriteAll(m_fd, bytes.data(), bytes.size()))
            m_error = errno != 0 ? errno : EIO;
    }

    int m_fd;
    int m_error = 0;
    qsizetype m_written = 0;
    QByteArray m_buffer;
};

// Writes the whole content to the descriptor; the errno value of a failure, or 0.
int WriteContent(int fd, const TFileRewriter::TContent &content, qsizetype *written = nullptr)
{
    TOutput output(fd);
    content([&output](QByteArrayView piece) { output.Put(piece); });
    const int error = output.Finish();
    if (written)
        *written = output.Written();
    return error;
}

// Reads from `offset` until `size` bytes are in or the file ends; the
// number read, -1 on an error. The descriptor's own offset is left alone.
qsizetype ReadAt(int fd, char *data, qsizetype size, off_t offset)
{
    qsizetype done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, data + done, size_t(size - done), offset + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

// The whole file from its start, `sizeHint` bytes expected.
bool ReadWhole(int fd, off_t sizeHint, QByteArray &bytes)
{
    bytes.resize(qsizetype(sizeHint));
    const qsizetype got = ReadAt(fd, bytes.data(), bytes.size(), 0);
    if (got < 0)
        return false;
    bytes.truncate(got);
    // A file that grew meanwhile: the rest.
    char buffer[65536];
    for (;;) {
        const qsizetype more = ReadAt(fd, buffer, sizeof buffer, off_t(bytes.size()));
        if (more <= 0)
            return more == 0;
        bytes.append(buffer, more);
    }
}

// True when the file holds exactly `content`.
bool Holds(int fd, const QByteArray &content)
{
    char buffer[65536];
    for (qsizetype offset = 0;; offset += qsizetype(sizeof buffer)) {
        const qsizetype got = ReadAt(fd, buffer, sizeof buffer, off_t(offset));
        if (got < 0 || got > content.size() - offset ||
            std::memcmp(buffer, content.constData() + offset, size_t(got)) != 0)
            return false;
        if (got < qsizetype(sizeof buffer))
            return offset + got == content.size();
    }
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

bool SameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The same file with the same size and modification time.
bool Unchanged(const struct stat &a, const struct stat &b)
{
    return SameFile(a, b) && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// True when some process has the file open for writing. A read lease is only
// granted on a file that nobody has open for writing, and it is given back at
// once. The lease-break signal is one whose default is to be ignored, so that
// a program opening the file in that instant cannot end this one. Where
// leases are not available the answer is no.
bool OpenForWriting(int readOnlyFd)
{
    if (::fcntl(readOnlyFd, F_SETSIG, SIGURG) != 0)
        return false;
    if (::fcntl(readOnlyFd, F_SETLEASE, F_RDLCK) == 0) {
        ::fcntl(readOnlyFd, F_SETLEASE, F_UNLCK);
        return false;
    }
    return errno == EAGAIN;
}

// Temporary files are hidden files beside their target,
// ".<name>.<process id>.tmp". One that a process left behind when it was
// killed is removed by the next operation that uses the same name once no
// process of that id runs any more.
QString TemporaryPrefix(const QString &name)
{
    return QLatin1Char('.') + name + QLatin1Char('.');
}

QString TemporaryPath(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + TemporaryPrefix(name) + QString::number(::getpid()) +
           QStringLiteral(".tmp");
}

void RemoveStaleTemporaries(const QString &folder, const QString &name)
{
    const QString prefix = TemporaryPrefix(name);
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

// Creates this process's temporary for a file of that name in the folder:
// leftovers of dead processes are removed first, and one of this process's
// own from an earlier failure too. The temporary's path goes to `path`.
TDescriptor CreateTemporary(const QString &folder, const QString &name, mode_t mode,
                            QByteArray &path)
{
    RemoveStaleTemporaries(folder, name);
    path = Encoded(TemporaryPath(folder, name));
    ::unlink(path.constData());
    return TDescriptor(
        ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
}

void SyncFolder(const QString &folder)
{
    // Makes a rename or link durable; a file system that cannot sync a
    // folder has nothing to gain from it, so a failure here is no error.
    const TDescriptor fd(::open(Encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Valid())
        ::fsync(fd.Get());
}

// Opens a regular file for reading without ever blocking: anything else at
// the path is refused before it is opened (opening a device may act on it),
// and the open itself does not wait, should a FIFO take the file's place in
// between. Sets errno to EINVAL for what is no regular file.
TDescriptor OpenRegularFile(const QString &path, struct stat &info)
{
    const QByteArray encoded = Encoded(path);
    if (::stat(encoded.constData(), &info) != 0)
        return TDescriptor();
    if (!S_ISREG(info.st_mode)) {
        errno = EINVAL;
        return TDescriptor();
    }
    TDescriptor fd(
        ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.Valid() && (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode))) {
        fd.Close();
        errno = EINVAL;
    }
    return fd;
}

bool IsSameOrAbove(const QString &folder, const QString &path)
{
    return path == folder ||
           path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

// The permission bits of the file's group and of others that the folders
// above the file keep from use: whom a folder does not let pass cannot reach
// the file. Folders that also hold `besides` are left out, since they keep
// the same people from both.
mode_t HiddenBits(const QString &file, const struct stat &info, const QString &besides)
{
    mode_t hidden = 0;
    for (QString folder = QFileInfo(file).path(); !IsSameOrAbove(folder, besides);
         folder = QFileInfo(folder).path()) {
        struct stat above = {};
        if (::stat(Encoded(folder).constData(), &above) != 0)
            return S_IRWXG | S_IRWXO;
        if ((above.st_mode & S_IXOTH) == 0)
            hidden |= S_IRWXO;
        const mode_t groupPass = above.st_gid == info.st_gid ? S_IXGRP : S_IXOTH;
        if ((above.st_mode & groupPass) == 0)
            hidden |= S_IRWXG;
        if (folder == QLatin1String("/"))
            break;
    }
    return hidden;
}

// Gives the copy the owner, group and mode of the file it copies, less what
// the copy must not disclose.
void TakeOwnerAndMode(int fd, const QString &source, const struct stat &info,
                      const QString &copyFolder)
{
    // Only the superuser may give a file away; the group alone may still be
    // one of the runner's own.
    if (::fchown(fd, info.st_uid, info.st_gid) != 0)
        (void)::fchown(fd, uid_t(-1), info.st_gid);
    struct stat made = {};
    mode_t mode = info.st_mode & 0777;
    if (::fstat(fd, &made) != 0 || made.st_gid != info.st_gid)
        mode &= ~mode_t(S_IRWXG);
    char *folder = ::realpath(Encoded(copyFolder).constData(), nullptr);
    const QString realFolder = folder ? QFile::decodeName(folder) : QString();
    std::free(folder);
    mode &= ~HiddenBits(source, info, realFolder);
    (void)::fchmod(fd, mode);
}

// Links the finished temporary file to the target name; fails with EEXIST
// when the name is taken, whatever occupies it.
int LinkExclusive(const QByteArray &temporary, const QByteArray &target)
{
    if (::link(temporary.constData(), target.constData()) == 0)
        return 0;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return errno;
    // A file system without hard links may still rename without replacing.
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(),
                    RENAME_NOREPLACE) == 0)
        return 0;
    return errno;
}

} // namespace

TResolvedFile ResolveFile(const QString &path)
{
    char *real = ::realpath(Encoded(ResolveWindowsPath(path)).constData(), nullptr);
    if (real == nullptr)
        return {QString(), errno};
    TResolvedFile resolved{QFile::decodeName(real), 0};
    std::free(real);
    return resolved;
}

std::optional<QByteArray> ReadRegularFile(const QString &path)
{
    const TResolvedFile file = ResolveFile(path);
    if (file.Path.isEmpty())
        return std::nullopt;
    struct stat info = {};
    const TDescriptor fd = OpenRegularFile(file.Path, info);
    QByteArray bytes;
    if (!fd.Valid() || !ReadWhole(fd.Get(), info.st_size, bytes))
        return std::nullopt;
    return bytes;
}

TCopyResult CopyFileExclusive(const QString &source, const QString &target)
{
    const TResolvedFile file = ResolveFile(source);
    if (file.Path.isEmpty())
        return TCopyResult::Failed;
    struct stat info = {};
    const TDescriptor from = OpenRegularFile(file.Path, info);
    if (!from.Valid())
        return TCopyResult::Failed;

    const QFileInfo targetInfo(ResolveWindowsPath(target));
    const QString folder = targetInfo.absolutePath();
    const QString temporaryName = targetInfo.completeBaseName() + QStringLiteral(".backup");
    QByteArray temporary;
    TDescriptor to = CreateTemporary(folder, temporaryName, S_IRUSR | S_IWUSR, temporary);
    if (!to.Valid())
        return TCopyResult::Failed;
    TakeOwnerAndMode(to.Get(), file.Path, info, folder);
    if (!CopyContent(from.Get(), to.Get()) || ::fsync(to.Get()) != 0 || to.Close() != 0) {
        ::unlink(temporary.constData());
        return TCopyResult::Failed;
    }
    const int error = LinkExclusive(temporary, Encoded(targetInfo.filePath()));
    ::unlink(temporary.constData());
    if (error == EEXIST)
        return TCopyResult::TargetTaken;
    // The folder is not flushed: a link lost in a crash loses the backup, but
    // can never show a part of one, since the content was flushed first.
    return error == 0 ? TCopyResult::Copied : TCopyResult::Failed;
}

bool PathTaken(const QString &path)
{
    struct stat info = {};
    if (::lstat(Encoded(ResolveWindowsPath(path)).constData(), &info) == 0)
        return true;
    // A path that cannot be examined is not offered as free.
    return errno != ENOENT && errno != ENOTDIR;
}

namespace {

// A file whose content a rewrite depends on, as it was read.
struct TWatched
{
    TDescriptor Fd;
    struct stat Info = {};
    QByteArray Content;
};

// Reads the file; false when it changed while being read.
bool ReadSteady(TWatched &file)
{
    struct stat after = {};
    return ::fstat(file.Fd.Get(), &file.Info) == 0 &&
           ReadWhole(file.Fd.Get(), file.Info.st_size, file.Content) &&
           ::fstat(file.Fd.Get(), &after) == 0 && Unchanged(after, file.Info);
}

// Still as it was read, and nobody is writing it.
bool Intact(const TWatched &file)
{
    struct stat now = {};
    return ::fstat(file.Fd.Get(), &now) == 0 && Unchanged(now, file.Info) &&
           !OpenForWriting(file.Fd.Get()) && Holds(file.Fd.Get(), file.Content);
}

} // namespace

struct TFileRewriter::TState
{
    QString Path;       // as given, for messages
    QString Real;       // the file, resolved on first use
    TWatched Overtaken; // the file our last replacement took the place of, written after it
    struct stat Placed
    {
    }; // what that replacement put at the path

    EAppError Failure(const QString &reason) const
    {
        return EAppError(QStringLiteral("Cannot write %1: %2").arg(Path, reason));
    }
    EFileUnusable Unusable(const QString &reason) const
    {
        return EFileUnusable(QStringLiteral("Cannot write %1: %2").arg(Path, reason));
    }
    [[noreturn]] void FailOn(int error) const
    {
        if (error == ENOENT || error == ENOTDIR)
            throw Unusable(QStringLiteral("the file no longer exists"));
        if (error == ELOOP)
            throw Unusable(QStringLiteral("the symbolic links do not end"));
        if (error == EINVAL)
            throw Unusable(QStringLiteral("not a regular file"));
        throw Failure(SystemMessage(error));
    }

    void Resolve()
    {
        const TResolvedFile now = ResolveFile(Path);
        if (now.Path.isEmpty())
            FailOn(now.Error);
        if (Real.isEmpty())
            Real = now.Path;
        else if (now.Path != Real)
            throw Unusable(QStringLiteral("the path now leads to another file"));
    }

    QString Folder() const { return QFileInfo(Real).path(); }

    // Writes the content over the file itself: for a file that a rename
    // would split from its other names or cannot replace.
    void WriteInPlace(const struct stat &info, const TFileRewriter::TContent &content) const
    {
        const TDescriptor out(
            ::open(Encoded(Real).constData(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
        struct stat now = {};
        if (!out.Valid() || ::fstat(out.Get(), &now) != 0)
            FailOn(errno);
        if (!SameFile(now, info))
            throw Failure(QStringLiteral("another program replaced the file during the save"));
        qsizetype size = 0;
        int error = WriteContent(out.Get(), content, &size);
        if (error == 0 && ::ftruncate(out.Get(), off_t(size)) != 0)
            error = errno;
        if (error == 0 && ::fsync(out.Get()) != 0)
            error = errno;
        if (error != 0)
            throw Failure(SystemMessage(error));
    }
};

TFileRewriter::TFileRewriter(const QString &path) : m_state(std::make_unique<TState>())
{
    m_state->Path = path;
}

TFileRewriter::~TFileRewriter() = default;

QString TFileRewriter::WriteRefusal()
{
    TState &state = *m_state;
    state.Resolve();
    const QByteArray encoded = Encoded(state.Real);
    struct stat info = {};
    if (::stat(encoded.constData(), &info) != 0)
        state.FailOn(errno);
    if (!S_ISREG(info.st_mode))
        state.FailOn(EINVAL);
    // A file that nobody may write counts as read-only even for the
    // superuser, as a read-only file does on the recorder's own system.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
        ::access(encoded.constData(), W_OK) != 0)
        return QStringLiteral("the file is read-only");
    // The replacement is a new file renamed into the folder, unless the file
    // has other names and is written in place.
    if (info.st_nlink == 1 && ::access(Encoded(state.Folder()).constData(), W_OK | X_OK) != 0)
        return SystemMessage(errno);
    return {};
}

void TFileRewriter::Rewrite(const TRebuild &rebuild)
{
    TState &state = *m_state;
    state.Resolve();
    std::vector<TWatched *> watched;
    TWatched current;
    current.Fd = OpenRegularFile(state.Real, current.Info);
    if (!current.Fd.Valid())
        state.FailOn(errno);
    if (OpenForWriting(current.Fd.Get()))
        throw state.Failure(QStringLiteral("another program is writing the file"));
    if (!ReadSteady(current))
        throw state.Failure(QStringLiteral("the file changed while it was read"));
    watched.push_back(&current);

    // When the path still holds what our last replacement put there, the
    // new content is built from the file it replaced, which another program
    // wrote after it; otherwise from the path's file, the newer one.
    TWatched *base = &current;
    if (state.Overtaken.Fd.Valid()) {
        if (!Unchanged(current.Info, state.Placed)) {
            state.Overtaken = TWatched();
        } else {
            if (OpenForWriting(state.Overtaken.Fd.Get()))
                throw state.Failure(QStringLiteral("another program is writing the file"));
            if (!ReadSteady(state.Overtaken))
                throw state.Failure(QStringLiteral("the file changed while it was read"));
            base = &state.Overtaken;
            watched.push_back(base);
        }
    }
    const TContent content = rebuild(base->Content);

    const auto allIntact = [&watched] {
        for (const TWatched *file : watched)
            if (!Intact(*file))
                return false;
        return true;
    };
    const auto pathNamesCurrent = [&] {
        struct stat now = {};
        return ::stat(Encoded(state.Real).constData(), &now) == 0 && SameFile(now, current.Info);
    };
    const QString changed = QStringLiteral("another program changed the file during the save");

    const auto writeInPlace = [&] {
        if (!pathNamesCurrent() || !allIntact())
            throw state.Failure(changed);
        state.WriteInPlace(current.Info, content);
        state.Overtaken = TWatched();
    };
    if (current.Info.st_nlink > 1) {
        writeInPlace();
        return;
    }

    const QString folder = state.Folder();
    const QString fileName = QFileInfo(state.Real).fileName();
    const mode_t mode = current.Info.st_mode & 07777;
    QByteArray temporary;
    TDescriptor fd = CreateTemporary(folder, fileName, mode, temporary);
    if (!fd.Valid())
        throw state.Failure(SystemMessage(errno));

    int error = 0;
    // Not being allowed to give the file away is no reason to fail the
    // write; the mode is set after the owner, which may clear set-id bits.
    if (::fchown(fd.Get(), current.Info.st_uid, current.Info.st_gid) != 0 && errno != EPERM)
        error = errno;
    if (error == 0 && ::fchmod(fd.Get(), mode) != 0)
        error = errno;
    if (error == 0)
        error = WriteContent(fd.Get(), content);
    if (error == 0 && ::fsync(fd.Get()) != 0)
        error = errno;
    struct stat placed = {};
    if (error == 0 && ::fstat(fd.Get(), &placed) != 0)
        error = errno;
    if (fd.Close() != 0 && error == 0)
        error = errno;
    if (error == 0 && (!pathNamesCurrent() || !allIntact())) {
        ::unlink(temporary.constData());
        throw state.Failure(changed);
    }
    if (error == 0 && ::rename(temporary.constData(), Encoded(state.Real).constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        if (error != EBUSY)
            throw state.Failure(SystemMessage(error));
        writeInPlace(); // a mount point cannot be renamed over
        return;
    }
    SyncFolder(folder);

    // A program that had the replaced file open may have written it after
    // the check; then the next attempt builds on what it wrote.
    for (TWatched *file : watched) {
        if (!Intact(*file)) {
            if (file != &state.Overtaken)
                state.Overtaken = std::move(*file);
            state.Placed = placed;
            throw state.Failure(changed);
        }
    }
    state.Overtaken = TWatched();
}

} // namespace Platform
