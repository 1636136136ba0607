#pragma once

#include "platform/profilewriter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

// What a save would write of the settings just as they were loaded, and what
// the file held for those keys at the load: for each key a later save
// writes, the history its merge with the file at the commit needs. Held per
// unit of the save (0 the settings unit, n the row at position n), compactly:
// a save of 99,999 rows holds about seven keys a row from one load to the
// next save, so a record costs a few bytes besides the value, and the base
// costs nothing when it is the loaded value.
class TLoadedWrites
{
public:
    // The records that follow belong to the next unit.
    void BeginUnit();
    void Add(const QString &section, const QString &key, const std::optional<QString> &loaded,
             const std::optional<QString> &base);
    // The history of a key that the unit writes; nullopt when the load knew
    // nothing of it (no file, or a unit the load did not see). Given the
    // value written now, a loaded value equal to it shares its text.
    std::optional<Platform::TKeyHistory> Find(qsizetype unit, QStringView section, QStringView key,
                                              const QString *written = nullptr) const;
    bool Contains(qsizetype unit, QStringView section, QStringView key) const
    {
        return Find(unit, section, key).has_value();
    }

private:
    QByteArray m_log;
    std::vector<qsizetype> m_units; // where each unit's records begin
    QString m_lastSection;
    bool m_sectionStated = false; // within the current unit
    QStringList m_keys;           // numbered by their place, in one byte
};
