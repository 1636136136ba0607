#pragma once

#include "platform/keylist.h"
#include "settings/linetable.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// What a save of the settings (TLoggerSettings::SaveSettings, made in this
// unit) writes of each row, and what it reports.

// The keys a save writes of each row, in the order it writes them, and the
// field each comes from. The other fields (Line, Type, PotsLine, NotUsed,
// ComplexCapable) live only in memory: a later load forgets them.
struct TSavedLineKey
{
    TLineField Field;
    const char16_t *Key;
};
inline constexpr std::array<TSavedLineKey, 6> SavedLineKeys = {{
    {TLineField::LineName, u"ChannelName"},
    {TLineField::Mode, u"Mode"},
    {TLineField::MaxMegabytes, u"MaxMegabytes"},
    {TLineField::Timeout, u"VoxTimeout"},
    {TLineField::TriggerLevel, u"VoxTriggerLevel"},
    {TLineField::EnableCallAnalysis, u"CallAnalysis"},
}};

// The place in SavedLineKeys of the key that saves this field.
constexpr size_t SavedKeyAt(TLineField field)
{
    size_t at = 0;
    while (at < SavedLineKeys.size() && SavedLineKeys[at].Field != field)
        ++at;
    return at;
}

// The file's values of a row's SavedLineKeys, in their order (nullopt: no such key).
using TSavedLineValues = std::array<std::optional<QString>, SavedLineKeys.size()>;

// One key that a save changed in logger.ini (or, in a dry run, would
// change), and a key where ours replaced another program's change.
using TKeyChange = Platform::TKeyChange;
using TKeyConflict = Platform::TKeyConflict;

// What a save did, and what it could not write: the units given up after
// their attempts.
struct TSaveResult
{
    QStringList FailedUnits; // "System" for the settings unit, "LineNN" for a line unit,
                             // "logger.ini" when the final commit failed
    QString Reason;          // the last refusal's message, naming the system's reason
    QString BackupFile;      // the copy made before writing; empty when none was made
    QString BackupError;     // why no copy was made; empty when one was (or none was due)
    // In the order of their first write, as committed; held packed (they
    // read like a std::vector of TKeyChange and TKeyConflict).
    Platform::TKeyList<TKeyChange> Changes;
    Platform::TKeyList<TKeyConflict> Conflicts; // keys where ours replaced another program's change
    bool Complete() const { return FailedUnits.isEmpty(); }
};

enum class TSaveMode {
    Write,  // back up, then write logger.ini
    DryRun, // no backup, nothing written: Changes and Conflicts say what a save would do now
};
