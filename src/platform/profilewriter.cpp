#include "profilewriter.h"

#include "apperror.h"
#include "fileops.h"
#include "profile.h"
#include "writelog.h"

#include <memory>
#include <utility>

namespace Platform {

namespace {

// The writer of a save. Writes are recorded, and Flush, the one step that
// touches the file, applies them to the file as it is on disk at that moment
// (see ApplyWrites) and puts the result in its place (see TFileRewriter); a
// file that no longer exists is never made anew from the writes alone. So
// that the save's retry engine sees a refusal where the write happens, each
// write first asks whether the file could be written (a dry run asks once,
// after its preview). A success is remembered for the rest of the writer's
// life; after a refusal every write asks again, so a read-only file fails
// each write and the save goes on once the permission is back. Releasing the
// writer writes nothing.
class TFileProfileWriter final : public TProfileWriter
{
public:
    explicit TFileProfileWriter(const QString &path) : m_path(path), m_file(path) {}

    void BeginUnit(const QString &unit) override { m_pending.BeginUnit(unit); }

    void WriteString(const QString &section, const QString &key, const QString &value) override
    {
        Record(section, key, value, nullptr);
    }

    void WriteMerged(const QString &section, const QString &key, const QString &value,
                     const TKeyHistory &history) override
    {
        Record(section, key, value, &history);
    }

    // The writes are applied to the file as it is on disk now, so that keys
    // another program changed while the save went on are kept. The rewriter
    // may rebuild more than once; the report is that of the rebuild it
    // committed.
    void Flush() override
    {
        m_report = {};
        if (m_pending.IsEmpty())
            return;
        m_pending.Squeeze();
        TCommitReport built;
        m_file.Rewrite([this, &built](const QByteArray &current) {
            auto document =
                std::make_shared<TProfileDocument>(TProfileDocument::FromBytes(current));
            built = ApplyWrites(*document, m_pending);
            return [document](const TFileRewriter::TPut &put) { document->WriteTo(put); };
        });
        m_pending.Clear();
        m_report = std::move(built);
    }

    void Preview() override
    {
        m_report = {};
        if (m_pending.IsEmpty())
            return;
        m_pending.Squeeze();
        // Like a commit, the preview never builds on a file that another
        // program is part-way through writing.
        const TSteadyRead current = ReadFileSteadily(m_path);
        if (current.Unsteady)
            throw EAppError(
                QStringLiteral("Cannot read %1: another program is writing the file").arg(m_path));
        if (!current.Content)
            throw EFileUnusable(
                QStringLiteral("Cannot read %1: %2").arg(m_path, FileErrorText(current.Error)));
        TProfileDocument document = TProfileDocument::FromBytes(*current.Content);
        m_report = ApplyWrites(document, m_pending);
        if (m_dryRun)
            CheckWritable();
    }

    void SetDryRun() override { m_dryRun = true; }

    TCommitReport TakeReport() override { return std::exchange(m_report, {}); }

private:
    void Record(const QString &section, const QString &key, const QString &value,
                const TKeyHistory *history)
    {
        CheckProfileText(section, key, value);
        if (!m_writable && !m_dryRun) {
            RefuseUnwritable();
            m_writable = true;
        }
        m_pending.Add(section, key, value, history);
    }

    // A dry run's refusal comes after its report, so that the report says
    // what a save that could write would change: even a file that can never
    // be written is only a refusal here.
    void CheckWritable()
    {
        try {
            RefuseUnwritable();
        } catch (const EFileUnusable &unusable) {
            throw EAppError(unusable.Message());
        }
    }

    // Throws when the file could not be written now.
    void RefuseUnwritable()
    {
        const QString refusal = m_file.WriteRefusal();
        if (!refusal.isEmpty())
            throw EAppError(CannotWriteMessage(m_path, refusal));
    }

    void SetNoBackup(const QString &reason) override { m_file.SetNoBackup(reason); }

private:
    QString m_path;
    TFileRewriter m_file;
    TWriteLog m_pending;
    TCommitReport m_report;
    bool m_writable = false;
    bool m_dryRun = false;
};

} // namespace

std::unique_ptr<TProfileWriter> OpenProfileWriter(const QString &path)
{
    return std::make_unique<TFileProfileWriter>(path);
}

} // namespace Platform
