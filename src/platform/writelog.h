#pragma once

#include "keylist.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The writes a save holds until its commit, and their merge with the file as
// it is at the commit.
namespace Platform {

class TProfileDocument;

// The writes of a save, in order, held compactly: a save writes a few keys to
// every one of up to 99,999 sections, and holds them all until its commit.
// One byte string holds the records end to end: a unit and a section, each
// recorded only when it changes (a unit named like its first section, as a
// row's unit is, by a mark alone), and each write's key, value and history,
// the texts packed (see PackedText). The first 256 key names are kept once
// and named by their number. A write's head byte holds its history's flags,
// so a history costs nothing more when, as nearly always, its values are the
// value written.
class TWriteLog
{
public:
    void BeginUnit(const QString &unit);
    void Add(const QString &section, const QString &key, const QString &value,
             const TKeyHistory *history);
    bool IsEmpty() const { return m_count == 0; }
    void Clear() { *this = TWriteLog(); }
    // Gives back the room the log grew into, once every write is in: a
    // commit holds the log beside the whole file.
    void Squeeze() { m_log.squeeze(); }

    // Calls unit(name) at each unit and write(section, key, value, history)
    // at each write, history null when the write carries none.
    template <typename TUnit, typename TWrite> void ForEach(TUnit unit, TWrite write) const
    {
        QString section;
        std::optional<TKeyHistory> history;
        for (qsizetype at = 0; at < m_log.size();) {
            const auto mark = quint8(m_log[at++]);
            if (mark == UnitMark) {
                unit(Next(at));
                continue;
            }
            if (mark == SectionMark || mark == UnitSectionMark) {
                section = Next(at);
                if (mark == UnitSectionMark)
                    unit(section);
                continue;
            }
            const QString key = (mark & InlineKey) ? Next(at) : m_keys[quint8(m_log[at++])];
            const QString value = Next(at);
            write(section, key, value, NextHistory(mark, at, value, history) ? &*history : nullptr);
        }
    }

private:
    static constexpr quint8 UnitMark = 'U';
    static constexpr quint8 SectionMark = 'S';
    static constexpr quint8 UnitSectionMark = 'V'; // a unit named like the section that follows
    // A write's head: this bit, InlineKey when the key's text follows (else
    // its number), and the history's flags in the bits below.
    static constexpr quint8 WriteMark = 0x80;
    static constexpr quint8 InlineKey = 0x40;
    static constexpr qsizetype NumberedKeys = 256;

    void PutHistory(quint8 flags, const TKeyHistory *history);
    bool NextHistory(quint8 flags, qsizetype &at, const QString &value,
                     std::optional<TKeyHistory> &history) const;
    void Put(const QString &text);
    QString Next(qsizetype &at) const;

    QByteArray m_log;
    QString m_unit; // begun, not yet recorded: it is, with its first write
    bool m_unitBegun = false;
    QString m_lastSection;
    QStringList m_keys;
    QHash<QString, qsizetype> m_keyIds;
    qsizetype m_count = 0;
};

// Applies a save's writes, unit by unit, to the document of the file as it
// is now (theirs), merging every write that carries its history (see
// TProfileWriter::WriteMerged), and says what the result changes. A unit
// holding a value that the document's encoding cannot hold is left out
// whole.
TCommitReport ApplyWrites(TProfileDocument &document, const TWriteLog &log);

} // namespace Platform
