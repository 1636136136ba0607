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

TFileTestHooks &Hooks()
{
    static TFileTestHooks hooks;
    return hooks;
}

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

bool WriteAllAt(int fd, const char *data, qsizetype size, off_t offset)
{
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size_t(size), offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
        offset += written;
    }
    return true;
}

// Writes the pieces of a content to a descriptor, from its current offset
// on, gathering small pieces into one write. Remembers the first failure
// and writes nothing after it. `fault`, when set, is asked before each write
// for an errno value to fail it with.
class TOutput
{
public:
    explicit TOutput(int fd, std::function<int()> fault = {}) : m_fd(fd), m_fault(std::move(fault))
    {
        m_buffer.reserve(BufferSize);
    }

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
        if (m_error == 0 && m_fault)
            m_error = m_fault();
        if (m_error == 0 && !WriteAll(m_fd, bytes.data(), bytes.size()))
            m_error = errno != 0 ? errno : EIO;
    }

    int m_fd;
    std::function<int()> m_fault;
    int m_error = 0;
    qsizetype m_written = 0;
    QByteArray m_buffer;
};

// Writes the whole content to the descriptor; the errno value of a failure, or 0.
int WriteContent(int fd, const TFileRewriter::TContent &content, qsizetype *written = nullptr,
                 std::function<int()> fault = {})
{
    TOutput output(fd, std::move(fault));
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
    // Exactly the size: a resize would round the room up, to as much as
    // twice a large file.
    bytes = QByteArray(qsizetype(sizeHint), Qt::Uninitialized);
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

// A read lease is only granted on a file that nobody has open for writing,
// and while it is held a program opening the file for writing waits until it
// is given back. It can be had only by the file's owner (or the superuser)
// and only where the file system offers leases. The lease-break signal is
// one whose default is to be ignored, so that a program opening the file
// while the lease is held cannot end this one.
enum class TLease { Held, OpenForWriting, Unavailable };

TLease TakeReadLease(int readOnlyFd)
{
    if (Hooks().NoLeases || ::fcntl(readOnlyFd, F_SETSIG, SIGURG) != 0)
        return TLease::Unavailable;
    if (::fcntl(readOnlyFd, F_SETLEASE, F_RDLCK) == 0)
        return TLease::Held;
    return errno == EAGAIN ? TLease::OpenForWriting : TLease::Unavailable;
}

// Gives the lease back; false when a writer broke it meanwhile.
bool ReleaseReadLease(int readOnlyFd)
{
    const int held = ::fcntl(readOnlyFd, F_GETLEASE);
    ::fcntl(readOnlyFd, F_SETLEASE, F_UNLCK);
    return held == F_RDLCK;
}

// True when some process has the file open for writing, as far as a lease
// can tell; where none can be had the answer is no.
bool OpenForWriting(int readOnlyFd)
{
    switch (TakeReadLease(readOnlyFd)) {
    case TLease::Held:
        ReleaseReadLease(readOnlyFd);
        return false;
    case TLease::OpenForWriting:
        return true;
    case TLease::Unavailable:
        break;
    }
    return false;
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
// the copy must not disclose: it never grants anyone more than the source.
void TakeOwnerAndMode(int fd, const QString &source, const struct stat &info,
                      const QString &copyFolder)
{
    // Only the superuser may give a file away; the group alone may still be
    // one of the runner's own.
    if (::fchown(fd, info.st_uid, info.st_gid) != 0)
        (void)::fchown(fd, uid_t(-1), info.st_gid);
    struct stat made = {};
    mode_t mode = info.st_mode & 0777;
    char *folder = ::realpath(Encoded(copyFolder).constData(), nullptr);
    const QString realFolder = folder ? QFile::decodeName(folder) : QString();
    std::free(folder);
    const mode_t hidden = HiddenBits(source, info, realFolder);
    if (::fstat(fd, &made) == 0 && made.st_gid == info.st_gid) {
        mode &= ~hidden;
    } else {
        // A copy in another group gives that group what the source gives
        // everyone and no more: its members are strangers to the source's
        // group. What the folders keep from either class, they lose alike.
        mode = (mode & ~mode_t(S_IRWXG)) | (mode & (mode & S_IRWXO) << 3);
        if (hidden != 0)
            mode &= ~mode_t(S_IRWXG | S_IRWXO);
    }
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

TCopyResult CopyFileExclusive(const QString &source, const QString &target, int *error)
{
    int ignored = 0;
    int &failure = error ? *error : ignored;
    const TResolvedFile file = ResolveFile(source);
    if (file.Path.isEmpty()) {
        failure = file.Error;
        return TCopyResult::Failed;
    }
    struct stat info = {};
    const TDescriptor from = OpenRegularFile(file.Path, info);
    if (!from.Valid()) {
        failure = errno;
        return TCopyResult::Failed;
    }

    const QFileInfo targetInfo(ResolveWindowsPath(target));
    const QString folder = targetInfo.absolutePath();
    const QString temporaryName = targetInfo.completeBaseName() + QStringLiteral(".backup");
    QByteArray temporary;
    TDescriptor to = CreateTemporary(folder, temporaryName, S_IRUSR | S_IWUSR, temporary);
    if (!to.Valid()) {
        failure = errno;
        return TCopyResult::Failed;
    }
    TakeOwnerAndMode(to.Get(), file.Path, info, folder);
    if (!CopyContent(from.Get(), to.Get()) || ::fsync(to.Get()) != 0 || to.Close() != 0) {
        failure = errno;
        ::unlink(temporary.constData());
        return TCopyResult::Failed;
    }
    failure = LinkExclusive(temporary, Encoded(targetInfo.filePath()));
    ::unlink(temporary.constData());
    if (failure == EEXIST)
        return TCopyResult::TargetTaken;
    // The folder is not flushed: a link lost in a crash loses the backup, but
    // can never show a part of one, since the content was flushed first.
    return failure == 0 ? TCopyResult::Copied : TCopyResult::Failed;
}

bool PathTaken(const QString &path)
{
    struct stat info = {};
    if (::lstat(Encoded(ResolveWindowsPath(path)).constData(), &info) == 0)
        return true;
    // A path that cannot be examined is not offered as free.
    return errno != ENOENT && errno != ENOTDIR;
}

void SetFileTestHooks(TFileTestHooks hooks)
{
    Hooks() = std::move(hooks);
}

QString CannotWriteMessage(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot write %1: %2").arg(path, reason);
}

QString FileErrorText(int error)
{
    if (error == EROFS)
        return QStringLiteral("the file system is read-only");
    return SystemMessage(error);
}

QString SpecialFileKind(const QString &path)
{
    const QByteArray native = Encoded(ResolveWindowsPath(path));
    struct stat info = {};
    if (::stat(native.constData(), &info) != 0) {
        if (errno == ELOOP)
            return QStringLiteral("a loop of links");
        struct stat link = {};
        if (errno == ENOENT && ::lstat(native.constData(), &link) == 0 && S_ISLNK(link.st_mode))
            return QStringLiteral("a dangling link");
        return {};
    }
    if (S_ISREG(info.st_mode))
        return {};
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("a FIFO");
    if (S_ISSOCK(info.st_mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return QStringLiteral("a device");
    return QStringLiteral("no regular file");
}

namespace {

// A file whose content a rewrite depends on, as it was read.
struct TWatched
{
    TDescriptor Fd;
    struct stat Info = {};
    QByteArray Content;
};

enum class TReadOutcome { Read, BeingWritten, Changed, Failed };

// Reads the file under a read lease where one can be had. Without one, only
// a change between the looks before and after the read shows a writer.
// Failed leaves errno set.
TReadOutcome ReadSteady(TWatched &file)
{
    const int fd = file.Fd.Get();
    const TLease lease = TakeReadLease(fd);
    if (lease == TLease::OpenForWriting)
        return TReadOutcome::BeingWritten;
    bool read = ::fstat(fd, &file.Info) == 0;
    if (read && Hooks().DuringRead)
        Hooks().DuringRead();
    read = read && ReadWhole(fd, file.Info.st_size, file.Content);
    const int error = errno;
    const bool undisturbed = lease != TLease::Held || ReleaseReadLease(fd);
    struct stat after = {};
    if (!read || ::fstat(fd, &after) != 0) {
        errno = read ? errno : error;
        return TReadOutcome::Failed;
    }
    return undisturbed && Unchanged(after, file.Info) ? TReadOutcome::Read : TReadOutcome::Changed;
}

// Still as it was read, and nobody is writing it.
bool Intact(const TWatched &file)
{
    struct stat now = {};
    return ::fstat(file.Fd.Get(), &now) == 0 && Unchanged(now, file.Info) &&
           !OpenForWriting(file.Fd.Get()) && Holds(file.Fd.Get(), file.Content);
}

// Reserves the blocks of a file of `length` bytes, so that a write up to
// there cannot run out of space; the errno value of a failure, or 0. Where
// the file system cannot reserve without growing the file, the file grows
// (with zeros) and is cut back when that fails.
int Reserve(int fd, qsizetype length, off_t size)
{
    if (length == 0 || ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(length)) == 0)
        return 0;
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        return errno;
    const int error = ::posix_fallocate(fd, 0, off_t(length));
    if (error != 0)
        (void)::ftruncate(fd, size);
    return error;
}

// Puts the bytes back over the file; false when that failed too.
bool Restore(int fd, const QByteArray &bytes)
{
    if (Hooks().InPlaceWriteFault && Hooks().InPlaceWriteFault() != 0)
        return false;
    return WriteAllAt(fd, bytes.constData(), bytes.size(), 0) &&
           ::ftruncate(fd, off_t(bytes.size())) == 0 && ::fsync(fd) == 0;
}

// A new file beside the one it is to replace; removed with the object
// unless renamed away.
struct TTemporary
{
    QByteArray Path;
    struct stat Info = {}; // as written, before it was put in place
    bool Present = false;

    TTemporary() = default;
    ~TTemporary()
    {
        if (Present)
            ::unlink(Path.constData());
    }
    TTemporary(const TTemporary &) = delete;
    TTemporary &operator=(const TTemporary &) = delete;
};

enum class TCommitted { Exchanged, Renamed, NotAllowed };

} // namespace

struct TFileRewriter::TState
{
    QString Path;     // as given, for messages
    QString Real;     // the file, resolved on first use
    QString NoBackup; // why no backup of the file exists; empty when one does
    // A file that our last replacement displaced and that was not as read:
    // the next attempt builds on it, while the path holds what we placed.
    TWatched Displaced;
    struct stat Placed = {};
    // After a write in place that failed: the bytes the file held before it
    // and the file as the failure left it. Until another program writes the
    // file, the next attempt builds on those bytes, never on what this save
    // may have left.
    std::optional<QByteArray> InPlaceOriginal;
    struct stat InPlaceLeft = {};

    EAppError Failure(const QString &reason) const
    {
        return EAppError(CannotWriteMessage(Path, reason));
    }
    EFileUnusable Unusable(const QString &reason) const
    {
        return EFileUnusable(CannotWriteMessage(Path, reason));
    }
    [[noreturn]] void FailOn(int error) const
    {
        if (error == ENOENT || error == ENOTDIR)
            throw Unusable(QStringLiteral("the file no longer exists"));
        if (error == ELOOP)
            throw Unusable(QStringLiteral("the symbolic links do not end"));
        if (error == EINVAL)
            throw Unusable(QStringLiteral("not a regular file"));
        // A read-only file system does not become writable by waiting.
        if (error == EROFS)
            throw Unusable(FileErrorText(error));
        throw Failure(FileErrorText(error));
    }
    [[noreturn]] void Changed() const
    {
        throw Failure(QStringLiteral("another program changed the file during the save"));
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

    // Step 1: the file as it is now, read while nobody writes it.
    void ReadCurrent(TWatched &current) const
    {
        current.Fd = OpenRegularFile(Real, current.Info);
        if (!current.Fd.Valid())
            FailOn(errno);
        ReadOrRefuse(current);
    }

    void ReadOrRefuse(TWatched &file) const
    {
        switch (ReadSteady(file)) {
        case TReadOutcome::Read:
            return;
        case TReadOutcome::BeingWritten:
            throw Failure(QStringLiteral("another program is writing the file"));
        case TReadOutcome::Changed:
            throw Failure(QStringLiteral("the file changed while it was read"));
        case TReadOutcome::Failed:
            throw Failure(FileErrorText(errno));
        }
    }

    // Step 2: the content the new one is built from. Normally the file as
    // read; the bytes a failed write in place found; or, while the path
    // still holds what our last replacement put there, the file that
    // replacement displaced, which another program wrote after it.
    const QByteArray &ChooseBase(TWatched &current, std::vector<TWatched *> &watched)
    {
        if (InPlaceOriginal && Unchanged(current.Info, InPlaceLeft))
            return *InPlaceOriginal;
        InPlaceOriginal.reset();
        if (!Displaced.Fd.Valid())
            return current.Content;
        if (!Unchanged(current.Info, Placed)) {
            Displaced = TWatched();
            return current.Content;
        }
        ReadOrRefuse(Displaced);
        watched.push_back(&Displaced);
        return Displaced.Content;
    }

    // Step 3: the new file beside the old one, with its owner, group and
    // mode. False, and nothing left behind, when the folder takes no new
    // file or the new file cannot get the old one's owner and group: then
    // the file is written in place.
    bool WriteTemporary(const TWatched &current, const TContent &content,
                        TTemporary &temporary) const
    {
        const mode_t mode = current.Info.st_mode & 07777;
        TDescriptor fd =
            CreateTemporary(Folder(), QFileInfo(Real).fileName(), mode, temporary.Path);
        if (!fd.Valid()) {
            // A file bound from elsewhere may be writable where its folder,
            // read-only, takes no new file.
            if (errno == EACCES || errno == EPERM || errno == EROFS)
                return false;
            throw Failure(FileErrorText(errno));
        }
        temporary.Present = true;
        if (::fchown(fd.Get(), current.Info.st_uid, current.Info.st_gid) != 0) {
            if (errno == EPERM)
                return false;
            throw Failure(FileErrorText(errno));
        }
        // The mode is set after the owner, which may clear set-id bits.
        int error = ::fchmod(fd.Get(), mode) == 0 ? 0 : errno;
        if (error == 0)
            error = WriteContent(fd.Get(), content);
        if (error == 0 && ::fsync(fd.Get()) != 0)
            error = errno;
        if (error == 0 && ::fstat(fd.Get(), &temporary.Info) != 0)
            error = errno;
        if (fd.Close() != 0 && error == 0)
            error = errno;
        if (error != 0)
            throw Failure(FileErrorText(error));
        return true;
    }

    // Step 4: the path still names the file read, and every file the new
    // content depends on is as read.
    void CheckBefore(const TWatched &current, const std::vector<TWatched *> &watched) const
    {
        struct stat now = {};
        if (::stat(Encoded(Real).constData(), &now) != 0 || !SameFile(now, current.Info))
            Changed();
        for (const TWatched *file : watched)
            if (!Intact(*file))
                Changed();
    }

    // Step 5: the new file takes the old one's name. An exchange of the two
    // names hands back the displaced file at the temporary name; where the
    // file system has no exchange, a rename replaces it.
    TCommitted Commit(TTemporary &temporary) const
    {
        if (Hooks().BeforeCommit)
            Hooks().BeforeCommit();
        const QByteArray real = Encoded(Real);
        int error = 0;
        if (!Hooks().NoExchange && ::renameat2(AT_FDCWD, temporary.Path.constData(), AT_FDCWD,
                                               real.constData(), RENAME_EXCHANGE) == 0)
            return TCommitted::Exchanged;
        error = Hooks().NoExchange ? EINVAL : errno;
        if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
            if (::rename(temporary.Path.constData(), real.constData()) == 0) {
                temporary.Present = false;
                return TCommitted::Renamed;
            }
            error = errno;
        }
        // A sticky folder keeps others' files from being replaced, and a
        // mount point cannot be renamed over.
        if (error == EPERM || error == EBUSY || error == EXDEV)
            return TCommitted::NotAllowed;
        FailOn(error);
    }

    // Step 6: the file displaced is exactly the one read, unchanged; after a
    // rename only the files read can be looked at again. False when it is
    // not: then it is kept for the next attempt.
    bool CheckAfter(TCommitted committed, const TTemporary &temporary, TWatched &current,
                    const std::vector<TWatched *> &watched)
    {
        if (Hooks().AfterCommit)
            Hooks().AfterCommit(
                committed == TCommitted::Exchanged ? QFile::decodeName(temporary.Path) : QString());
        TWatched *changed = nullptr;
        TWatched displaced;
        if (committed == TCommitted::Exchanged) {
            displaced.Fd =
                TDescriptor(::open(temporary.Path.constData(),
                                   O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
            if (displaced.Fd.Valid() && ::fstat(displaced.Fd.Get(), &displaced.Info) == 0 &&
                S_ISREG(displaced.Info.st_mode) && !SameFile(displaced.Info, current.Info))
                changed = &displaced;
        }
        for (auto file = watched.begin(); !changed && file != watched.end(); ++file)
            if (!Intact(**file))
                changed = *file;
        if (!changed)
            return true;
        // Built on the file read alone, our file goes back out at once.
        if (committed != TCommitted::Exchanged || watched.size() > 1 || !SwapBack(temporary))
            Keep(*changed, temporary);
        return false;
    }

    // Step 7, recovery: the displaced file takes the name back, so that
    // nobody reads ours, which lacks its change, and the next attempt reads
    // it as usual. False, with the names as they were, when what comes back
    // is not our file: a third file came in meanwhile.
    bool SwapBack(const TTemporary &temporary) const
    {
        const QByteArray real = Encoded(Real);
        if (::renameat2(AT_FDCWD, temporary.Path.constData(), AT_FDCWD, real.constData(),
                        RENAME_EXCHANGE) != 0)
            return false;
        struct stat back = {};
        if (::lstat(temporary.Path.constData(), &back) == 0 && SameFile(back, temporary.Info))
            return true;
        (void)::renameat2(AT_FDCWD, temporary.Path.constData(), AT_FDCWD, real.constData(),
                          RENAME_EXCHANGE);
        return false;
    }

    // Step 7, where the names cannot go back: the displaced file is kept,
    // and the next attempt builds on it while the path holds what we placed
    // (see ChooseBase).
    void Keep(TWatched &displaced, const TTemporary &temporary)
    {
        if (&displaced != &Displaced)
            Displaced = std::move(displaced);
        Placed = temporary.Info;
    }

    // Writes the content over the file itself, for a file that a new file
    // cannot replace with everything kept. The new length is reserved first,
    // so a full disk leaves the file untouched, and a write that fails
    // part-way puts the old bytes back. Not atomic, so never made without a
    // backup.
    void WriteInPlace(const TWatched &current, const TContent &content)
    {
        if (!NoBackup.isEmpty())
            throw Unusable(QStringLiteral("it can only be written in place, which is not safe "
                                          "without a backup, and no backup could be made: %1")
                               .arg(NoBackup));
        const TDescriptor out(
            ::open(Encoded(Real).constData(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
        struct stat now = {};
        if (!out.Valid() || ::fstat(out.Get(), &now) != 0)
            FailOn(errno);
        if (!SameFile(now, current.Info))
            throw Failure(QStringLiteral("another program replaced the file during the save"));
        qsizetype length = 0;
        content([&length](QByteArrayView piece) { length += piece.size(); });
        if (const int error = Reserve(out.Get(), length, current.Info.st_size); error != 0)
            throw Failure(FileErrorText(error));

        int error = WriteContent(out.Get(), content, nullptr, Hooks().InPlaceWriteFault);
        if (error == 0 && ::ftruncate(out.Get(), off_t(length)) != 0)
            error = errno;
        if (error == 0 && ::fsync(out.Get()) != 0)
            error = errno;
        if (error == 0)
            return;
        const bool restored = Restore(out.Get(), current.Content);
        InPlaceOriginal = current.Content;
        (void)::fstat(out.Get(), &InPlaceLeft);
        throw Failure(restored ? FileErrorText(error)
                               : QStringLiteral("%1, and its old content could not be put back")
                                     .arg(FileErrorText(error)));
    }

    // One attempt, from the read to the checks after the commit; false when
    // a displaced file was kept for the next attempt.
    bool Attempt(const TRebuild &rebuild)
    {
        Resolve();
        TWatched current;
        ReadCurrent(current);
        std::vector<TWatched *> watched{&current};
        const TContent content = rebuild(ChooseBase(current, watched));

        // A file with other names is written in place: a new file would take
        // only this one.
        TTemporary temporary;
        const bool replace =
            current.Info.st_nlink == 1 && WriteTemporary(current, content, temporary);
        CheckBefore(current, watched);
        const TCommitted committed = replace ? Commit(temporary) : TCommitted::NotAllowed;
        if (committed == TCommitted::NotAllowed) {
            WriteInPlace(current, content);
        } else {
            // The checks come first: until they are done, a program may read
            // our file while the one it displaced holds a change it lacks.
            if (!CheckAfter(committed, temporary, current, watched))
                return false;
            SyncFolder(Folder());
        }
        Displaced = TWatched();
        InPlaceOriginal.reset();
        return true;
    }
};

TFileRewriter::TFileRewriter(const QString &path) : m_state(std::make_unique<TState>())
{
    m_state->Path = path;
}

TFileRewriter::~TFileRewriter() = default;

void TFileRewriter::SetNoBackup(const QString &reason)
{
    m_state->NoBackup = reason;
}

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
    if (::access(encoded.constData(), W_OK) != 0 && errno == EROFS)
        state.FailOn(EROFS);
    // A file that nobody may write counts as read-only even for the
    // superuser, as a read-only file does on the recorder's own system.
    // The folder is no reason to refuse: where it takes no new file, the
    // file is written in place.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
        ::access(encoded.constData(), W_OK) != 0)
        return QStringLiteral("the file is read-only");
    return {};
}

void TFileRewriter::Rewrite(const TRebuild &rebuild)
{
    // A displaced file is taken up at once, without the caller's pause:
    // until then the path holds our file, which lacks the other program's
    // change, and a program reading it meanwhile would build on that.
    // Should it keep happening, the caller's pause gives the other program
    // time to finish.
    constexpr int ImmediateAttempts = 4;
    for (int attempt = 1; !m_state->Attempt(rebuild); ++attempt)
        if (attempt == ImmediateAttempts)
            m_state->Changed();
}

TSteadyRead ReadFileSteadily(const QString &path)
{
    TSteadyRead result;
    const TResolvedFile file = ResolveFile(path);
    if (file.Path.isEmpty()) {
        result.Error = file.Error;
        return result;
    }
    TWatched watched;
    watched.Fd = OpenRegularFile(file.Path, watched.Info);
    if (!watched.Fd.Valid()) {
        result.Error = errno;
        return result;
    }
    switch (ReadSteady(watched)) {
    case TReadOutcome::Read:
        result.Content = std::move(watched.Content);
        break;
    case TReadOutcome::BeingWritten:
    case TReadOutcome::Changed:
        result.Unsteady = true;
        break;
    case TReadOutcome::Failed:
        result.Error = errno;
        break;
    }
    return result;
}

} // namespace Platform
