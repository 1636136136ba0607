#include "settings/loadedwrites.h"

#include "platform/packedtext.h"

#include <algorithm>

namespace {

// The record marks, and the bits of a key record's history byte.
constexpr char SectionMark = 'S';
constexpr char KeyMark = 'K';
constexpr qsizetype MaxKeys = 256;
enum : quint8 {
    HasLoaded = 1,
    HasBase = 2,
    BaseIsLoaded = 4, // the base is not stored: it is the loaded value
};

} // namespace

void TLoadedWrites::BeginUnit()
{
    m_units.push_back(m_log.size());
    m_sectionStated = false;
}

void TLoadedWrites::Add(const QString &section, const QString &key,
                        const std::optional<QString> &loaded, const std::optional<QString> &base)
{
    if (!m_sectionStated || section != m_lastSection) {
        m_log += SectionMark;
        Platform::PackedText::Put(m_log, section);
        m_lastSection = section;
        m_sectionStated = true;
    }
    qsizetype id = m_keys.indexOf(key);
    if (id < 0) {
        // A save writes a fixed set of some twenty key names; a key beyond
        // the first 256 is left unrecorded, and a save then writes it as if
        // nobody else had changed it.
        if (m_keys.size() == MaxKeys)
            return;
        id = m_keys.size();
        m_keys.append(key);
    }
    m_log += KeyMark;
    m_log += char(quint8(id));
    quint8 flags = 0;
    if (loaded)
        flags |= HasLoaded;
    if (base)
        flags |= base == loaded ? HasBase | BaseIsLoaded : HasBase;
    m_log += char(flags);
    if (loaded)
        Platform::PackedText::Put(m_log, *loaded);
    if (base && !(flags & BaseIsLoaded))
        Platform::PackedText::Put(m_log, *base);
}

std::optional<Platform::TKeyHistory> TLoadedWrites::Find(qsizetype unit, QStringView section,
                                                         QStringView key,
                                                         const QString *written) const
{
    if (unit < 0 || size_t(unit) >= m_units.size())
        return std::nullopt;
    const qsizetype end =
        size_t(unit) + 1 < m_units.size() ? m_units[size_t(unit) + 1] : m_log.size();
    const auto named = std::find(m_keys.cbegin(), m_keys.cend(), key);
    const qsizetype wanted = named == m_keys.cend() ? -1 : named - m_keys.cbegin();
    bool inSection = false;
    for (qsizetype at = m_units[size_t(unit)]; at < end;) {
        if (m_log[at++] == SectionMark) {
            inSection = Platform::PackedText::NextIs(m_log, at, section);
            continue;
        }
        const qsizetype id = quint8(m_log[at++]);
        const auto flags = quint8(m_log[at++]);
        const bool match = inSection && id == wanted;
        // Only the wanted record's texts are made.
        using Platform::PackedText::Skip;
        using Platform::PackedText::TStored;
        const TStored loaded = flags & HasLoaded ? Skip(m_log, at) : TStored();
        const TStored base =
            (flags & HasBase) && !(flags & BaseIsLoaded) ? Skip(m_log, at) : TStored();
        if (!match)
            continue;
        Platform::TKeyHistory history;
        // The usual loaded value is the one written now: shared, not copied.
        if ((flags & HasLoaded) && written && Platform::PackedText::Is(m_log, loaded, *written))
            history.Loaded = *written;
        else if (flags & HasLoaded)
            history.Loaded = Platform::PackedText::Text(m_log, loaded);
        if (flags & BaseIsLoaded)
            history.Base = history.Loaded;
        else if (flags & HasBase)
            history.Base = Platform::PackedText::Text(m_log, base);
        return history;
    }
    return std::nullopt;
}
