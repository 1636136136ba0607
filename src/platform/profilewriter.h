#pragma once

#include "keylist.h"

#include <QString>

#include <memory>

// The INI access object of a save: it holds the save's writes and applies
// them to the file in one commit.
namespace Platform {

// The INI access object of a save: holds the path and the writes; Flush
// applies them to the file as it is on disk at that moment and commits the
// result atomically.
class TProfileWriter
{
public:
    virtual ~TProfileWriter() = default;
    // The writes from here to the next unit stand or fall together when they
    // are applied: a unit holding a value that the file as it is then
    // cannot hold is left out whole.
    virtual void BeginUnit(const QString & /*unit*/) {}
    // Throws EAppError when the file system refuses the write.
    virtual void WriteString(const QString &section, const QString &key, const QString &value) = 0;
    // The same write, merged when it is applied with what the file holds
    // then (theirs): when theirs differs from history.Base, another program
    // changed the key since the load; the write is then dropped when value
    // equals history.Loaded (nobody here changed it), and otherwise made and
    // reported as a conflict unless theirs is value already.
    virtual void WriteMerged(const QString &section, const QString &key, const QString &value,
                             const TKeyHistory & /*history*/)
    {
        WriteString(section, key, value);
    }
    // Commits every write so far; throws EAppError when that fails.
    virtual void Flush() = 0;
    // No backup of the file exists, for that reason: a commit that could
    // only write the file in place refuses instead.
    virtual void SetNoBackup(const QString &reason) { (void)reason; }
    // The writes are only to be previewed: each is taken whether or not the
    // file could be written now, and Preview says afterwards whether it could.
    virtual void SetDryRun() {}
    // Applies every write so far to the file as it is now, as Flush would,
    // and writes nothing. After a dry run's preview, throws EAppError when a
    // save would be refused the file; what it would change is reported all
    // the same.
    virtual void Preview() {}
    // What the last successful Flush or Preview did.
    virtual TCommitReport TakeReport() { return {}; }
};

std::unique_ptr<TProfileWriter> OpenProfileWriter(const QString &path);

} // namespace Platform
