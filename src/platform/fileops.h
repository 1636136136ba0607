#pragma once

#include "apperror.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// File operations on Windows or native paths (resolved by winpath).
namespace Platform {

// A file that cannot be used at all: it no longer exists, it is no regular
// file, or its links do not end. Waiting cannot change that, so a save gives
// up on the file at once instead of retrying.
class EFileUnusable : public EAppError
{
public:
    using EAppError::EAppError;
};

// The file a path names once every link is followed the way the kernel
// follows it (".." after a linked folder leaves the folder the link points
// to). Empty, with the errno value, when the path names no file.
struct TResolvedFile
{
    QString Path;
    int Error = 0;
};
TResolvedFile ResolveFile(const QString &path);

// A read of the regular file at the path (its links followed) that another
// program was not in the middle of writing. Never blocks: a FIFO or a device
// in the file's place is refused, not opened for a read. The read holds a
// read lease where one can be had, which keeps writers out while it lasts
// and tells of one that has the file open; elsewhere only a change seen
// between before and after the read betrays a writer.
struct TSteadyRead
{
    std::optional<QByteArray> Content; // nullopt when not read
    bool Unsteady = false; // being written, or changed during the read: read again later
    int Error = 0;         // the errno value when it could not be read at all
};
TSteadyRead ReadFileSteadily(const QString &path);

// What stands at the path in place of a regular file, as a user would call
// it ("a FIFO", "a folder", "a dangling link", ...); empty when the path
// holds a regular file or nothing at all.
QString SpecialFileKind(const QString &path);

// Why a file cannot be written, as every refusal says it: "Cannot write
// PATH: REASON".
QString CannotWriteMessage(const QString &path, const QString &reason);

// The system's text for an errno value, with a read-only file system named
// as such and not as a read-only file.
QString FileErrorText(int error);

enum class TCopyResult { Copied, TargetTaken, Failed };

// Copies the regular file at source (its links followed) to a target that
// must not exist yet. The copy is whole or absent: it is written to a hidden
// temporary name beside the target, flushed, and linked to the target by a
// call that fails when the name is taken, so an existing file or a planted
// link (even a dangling one) counts as taken. The copy gets the source's
// mode, owner and group, but never lets read anyone whom the folders above
// the source keep out. Anything but a regular file at source fails at once.
// On failure `error`, when given, receives the errno value.
TCopyResult CopyFileExclusive(const QString &source, const QString &target, int *error = nullptr);

// True when anything, a dangling link included, occupies the path.
bool PathTaken(const QString &path);

// One save's hold on a file that it rewrites from the file's own content.
// The path is resolved once, on first use; every later step works on that
// file and refuses (EFileUnusable) when the path comes to name another one.
class TFileRewriter
{
public:
    explicit TFileRewriter(const QString &path);
    ~TFileRewriter();
    TFileRewriter(const TFileRewriter &) = delete;
    TFileRewriter &operator=(const TFileRewriter &) = delete;

    // Why replacing the file would be refused now; empty when it would not.
    // Throws EFileUnusable when the file cannot be used at all, a file on a
    // read-only file system included.
    QString WriteRefusal();

    // No backup of the file exists, for that reason: a write in place, which
    // is not atomic, is then refused (EFileUnusable) instead of made.
    void SetNoBackup(const QString &reason);

    // Makes the file's new content with `rebuild` from its current content
    // and puts it in place: by an atomic exchange of names, or by writing it
    // in place for a file with other hard links, one that cannot be renamed
    // over (a bind mount, a sticky folder) and one whose owner and group a
    // new file could not get. Refuses (EAppError, so the caller retries)
    // while another program has the file open for writing, and when the file
    // changed between the read and the replacement. When the file the
    // exchange displaced is not the one read, or took a write just after,
    // the content is rebuilt from that displaced file and put in place
    // again, at once; should that keep happening, the call refuses and the
    // next call goes on from the displaced file. A write in place that fails
    // leaves the file's old bytes, and the next call builds on those.
    // The new content is handed over piece by piece, so that the whole of it
    // never needs to be held: `rebuild` returns a TContent that hands every
    // piece, in order, to the TPut it is given, each time it is called.
    using TPut = std::function<void(QByteArrayView piece)>;
    using TContent = std::function<void(const TPut &put)>;
    using TRebuild = std::function<TContent(const QByteArray &current)>;
    void Rewrite(const TRebuild &rebuild);

private:
    struct TState;
    std::unique_ptr<TState> m_state;
};

// Seams for tests: no test needs a race to reach a path of the rewriter.
struct TFileTestHooks
{
    // Act as where no lease can be had.
    bool NoLeases = false;
    // Act as where names cannot be exchanged.
    bool NoExchange = false;
    // Between a steady read's first look and its read (with NoLeases: a
    // lease would keep a writer waiting).
    std::function<void()> DuringRead;
    // After the checks, right before the new file is put in place.
    std::function<void()> BeforeCommit;
    // Right after the new file is put in place, with where the displaced
    // file now is (empty without an exchange).
    std::function<void(const QString &displaced)> AfterCommit;
    // Before each write in place: an errno value makes that write fail.
    std::function<int()> InPlaceWriteFault;
};
void SetFileTestHooks(TFileTestHooks hooks);

} // namespace Platform
