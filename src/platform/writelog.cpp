/*
 * Records a save's writes compactly in one byte string and replays them onto a profile document.
 * Each write is a head byte of mark and history flags, then a key number or the full key, the
 * value, and only those history values that cannot be taken from the value. Unit and section marks
 * are added only when they change. ApplyWrites merges each write and its history with the file's
 * values, applies or refuses whole units by encoding, and reports conflicts and line changes.
 */
#include "writelog.h"

#include "characterrule.h"
#include "packedtext.h"
#include "profile.h"
#include "textencoding.h"

#include <utility>
#include <vector>

namespace Platform {

namespace {

// The history flags of a write, in its head byte.
enum : quint8 {
    // These bits share the head byte with WriteMark and InlineKey, so those marks must use other
    // bits.
    HasHistory = 1,
    HasBase = 2,
    HasLoaded = 4,
    LoadedIsValue = 8, // the loaded value is not stored: it is the value written
    BaseIsLoaded = 16, // the base is not stored: it is the loaded value
};

quint8 HistoryFlags(const QString &value, const TKeyHistory *history)
{
    quint8 flags = 0;
    if (history) {
        flags |= HasHistory;
        if (history->Loaded) {
            flags |= HasLoaded;
            // Example: with Loaded and Base both "a" and value "a", the flags are 1|4|8|2|16 = 31,
            // and no history text follows the value.
            if (*history->Loaded == value)
                flags |= LoadedIsValue;
        }
        if (history->Base) {
            flags |= HasBase;
            if (history->Base == history->Loaded)
                flags |= BaseIsLoaded;
        }
    }
    return flags;
}

// Why a write cannot go to a file in this encoding; empty when it can.
QString EncodingRefusal(TTextEncoding encoding, const QString &section, const QString &key,
                        const QString &value)
{
    for (const QString *text : {&section, &key, &value}) {
        const qsizetype at = FirstUnencodable(encoding, *text);
        if (at < 0)
            continue;
        const TCharacter character = CharacterAt(*text, at);
        return QStringLiteral("The character \"%1\" (%2) of [%3] %4 cannot be stored in the "
                              "file, which is in %5 now.")
            .arg(text->mid(at, character.Units), CodePointName(character.Code), section.left(64),
                 key.left(64), EncodingName(encoding));
    }
    return {};
}

} // namespace

void TWriteLog::BeginUnit(const QString &unit)
{
    m_unit = unit;
    m_unitBegun = true;
}

void TWriteLog::Add(const QString &section, const QString &key, const QString &value,
                    const TKeyHistory *history)
{
    // A unit without writes has nothing to stand or fall together: it is
    // not recorded.
    const bool unitIsSection = m_unitBegun && m_unit == section;
    // When the unit is named like the section, the section mark doubles as the unit mark and the
    // name is stored once.
    if (m_unitBegun && !unitIsSection) {
        m_log += char(UnitMark);
        Put(m_unit);
    }
    // The section is stored for the first write, when it differs from the last write's section, or
    // when it also names the unit.
    if (unitIsSection || m_count == 0 || section != m_lastSection) {
        m_log += char(unitIsSection ? UnitSectionMark : SectionMark);
        Put(section);
        m_lastSection = section;
    }
    m_unitBegun = false;
    auto id = m_keyIds.constFind(key);
    // Each of the first NumberedKeys distinct keys gets a number kept in one byte; a new key after
    // that is stored in full with InlineKey.
    if (id == m_keyIds.constEnd() && m_keys.size() < NumberedKeys) {
        id = m_keyIds.insert(key, m_keys.size());
        m_keys.append(key);
    }
    const quint8 flags = HistoryFlags(value, history);
    if (id != m_keyIds.constEnd()) {
        m_log += char(WriteMark | flags);
        m_log += char(quint8(*id));
    } else {
        m_log += char(WriteMark | InlineKey | flags);
        Put(key);
    }
    Put(value);
    PutHistory(flags, history);
    ++m_count;
}

void TWriteLog::PutHistory(quint8 flags, const TKeyHistory *history)
{
    // Loaded comes before Base: NextHistory reads them back in this order, and BaseIsLoaded copies
    // the Loaded value read first.
    if ((flags & HasLoaded) && !(flags & LoadedIsValue))
        Put(*history->Loaded);
    if ((flags & HasBase) && !(flags & BaseIsLoaded))
        Put(*history->Base);
}

bool TWriteLog::NextHistory(quint8 flags, qsizetype &at, const QString &value,
                            std::optional<TKeyHistory> &history) const
{
    if (!(flags & HasHistory))
        return false;
    history.emplace();
    if (flags & HasLoaded)
        history->Loaded = (flags & LoadedIsValue) ? value : Next(at);
    if (flags & HasBase)
        history->Base = (flags & BaseIsLoaded) ? history->Loaded : Next(at);
    return true;
}

void TWriteLog::Put(const QString &text)
{
    PackedText::Put(m_log, text);
}

QString TWriteLog::Next(qsizetype &at) const
{
    return PackedText::Next(m_log, at);
}

TCommitReport ApplyWrites(TProfileDocument &document, const TWriteLog &log)
{
    struct TUnitWrite
    {
        QString Section;
        QString Key;
        QString Value;
        bool Make = true;
        bool Conflict = false;
        std::optional<QString> Theirs;
        TProfileDocument::TKeySpot Spot;
    };
    TCommitReport report;
    std::vector<TKeyConflict> conflicts;
    // The current unit's writes are held until the next unit mark, so that one refusal can drop
    // them all.
    std::vector<TUnitWrite> unit;
    QString unitName;
    // Where a key's conflict stands in the report, for a key that a later
    // unit writes again (the T1's data channel): the last write decides.
    QHash<QString, qsizetype> conflictAt;
    const auto finishUnit = [&] {
        QString refusal;
        for (const TUnitWrite &write : unit) {
            // Only a write that will be made can refuse its unit; a dropped merge cannot.
            if (write.Make && refusal.isEmpty())
                refusal =
                    EncodingRefusal(document.Encoding(), write.Section, write.Key, write.Value);
        }
        if (!refusal.isEmpty()) {
            // A unit without a name is reported by the section of its first write; with several
            // refusals, Refusal keeps the last message.
            const QString name = unitName.isEmpty() ? unit.front().Section : unitName;
            if (!report.RefusedUnits.contains(name))
                report.RefusedUnits << name;
            report.Refusal = refusal;
        }
        for (TUnitWrite &write : unit) {
            if (!write.Make || !refusal.isEmpty())
                continue;
            document.WriteAt(write.Spot, write.Section, write.Key, write.Value);
            // With no conflict now or earlier, there is no report entry to add or replace.
            if (!write.Conflict && conflictAt.isEmpty())
                continue;
            // NUL joins the names: CheckProfileText refuses NUL in both, so two different pairs
            // never give the same name.
            const QString name = write.Section + QChar(0) + write.Key;
            const auto earlier = conflictAt.constFind(name);
            if (earlier != conflictAt.constEnd()) {
                // A later write of the key replaces its earlier conflict; the entry is blanked
                // rather than erased, so the indexes in conflictAt stay valid.
                conflicts[size_t(*earlier)].Section.clear(); // dropped below
                conflictAt.erase(earlier);
            }
            if (write.Conflict) {
                conflictAt.insert(name, qsizetype(conflicts.size()));
                conflicts.push_back(
                    TKeyConflict{write.Section, write.Key, std::move(write.Theirs), write.Value});
            }
        }
        unit.clear();
    };
    log.ForEach(
        [&](const QString &name) {
            finishUnit();
            unitName = name;
        },
        [&](const QString &section, const QString &key, const QString &value,
            const TKeyHistory *history) {
            // The spot is found before the unit's earlier writes are applied; TKeySpot stays valid
            // across writes.
            TUnitWrite write{
                section, key, value, true, false, std::nullopt, document.Locate(section, key)};
            if (history) {
                // While the file still holds Base, the write is made as given. With Base and
                // Loaded "1" and value "2", a file holding "3" gives a conflict with theirs "3",
                // and a file holding "2" gives a write without one; value "1" would be dropped,
                // leaving "3".
                if (!document.FileValueIs(write.Spot, history->Base)) {
                    std::optional<QString> theirs = document.FileValue(write.Spot);
                    write.Make = value != history->Loaded;
                    write.Conflict = write.Make && theirs != value;
                    write.Theirs = std::move(theirs);
                }
            }
            unit.push_back(std::move(write));
        });
    finishUnit();
    document.Squeeze();
    for (const TKeyConflict &conflict : conflicts) {
        if (!conflict.Section.isEmpty())
            report.Conflicts.push_back(conflict);
    }

    // Changes come from the document's own line edits, so writes that were dropped or refused do
    // not appear.
    document.ForEachLineChange([&report](const QString &section, const QString &key,
                                         std::optional<QString> old, QString now) {
        report.Changes.push_back(TKeyChange{section, key, std::move(old), std::move(now)});
    });
    report.Changes.squeeze();
    return report;
}

} // namespace Platform
