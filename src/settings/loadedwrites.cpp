#include "settings/loadedwrites.h"

#include <algorithm>

namespace {

// The record marks, and the bits of a key record's history byte.
constexpr char SectionMark = 'S';
constexpr char KeyMark = 'K';
constexpr qsizetype MaxKeys = 256;
constexpr quint8 WideText = 0x80;
constexpr quint8 LongText = 0x7F; // the length follows in four bytes
enum : quint8 {
    HasLoaded = 1,
    HasBase = 2,
    BaseIsLoaded = 4, // the base is not stored: it is the loaded value
};

} // namespace

void TLoadedWrites::Clear()
{
    *this = TLoadedWrites();
}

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
        Put(section);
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
        Put(*loaded);
    if (base && !(flags & BaseIsLoaded))
        Put(*base);
}

std::optional<Platform::TKeyHistory> TLoadedWrites::Find(qsizetype unit, QStringView section,
                                                         QStringView key) const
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
            inSection = NextIs(at, section);
            continue;
        }
        const qsizetype id = quint8(m_log[at++]);
        const auto flags = quint8(m_log[at++]);
        const bool match = inSection && id == wanted;
        // Only the wanted record's texts are made.
        const TStored loaded = flags & HasLoaded ? Skip(at) : TStored();
        const TStored base = (flags & HasBase) && !(flags & BaseIsLoaded) ? Skip(at) : TStored();
        if (!match)
            continue;
        Platform::TKeyHistory history;
        if (flags & HasLoaded)
            history.Loaded = Text(loaded);
        if (flags & BaseIsLoaded)
            history.Base = history.Loaded;
        else if (flags & HasBase)
            history.Base = Text(base);
        return history;
    }
    return std::nullopt;
}

// A text: a byte with the wide flag and the length in UTF-16 code units
// (or LongText and the length in four bytes), then one byte a unit when none
// is beyond U+00FF, else the units themselves.
void TLoadedWrites::Put(QStringView text)
{
    const bool narrow =
        std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
    const auto length = qint32(text.size());
    const quint8 wide = narrow ? 0 : WideText;
    if (length < LongText) {
        m_log += char(wide | quint8(length));
    } else {
        m_log += char(wide | LongText);
        m_log.append(reinterpret_cast<const char *>(&length), sizeof length);
    }
    if (narrow)
        m_log += text.toLatin1();
    else
        m_log.append(reinterpret_cast<const char *>(text.utf16()),
                     qsizetype(length) * qsizetype(sizeof(char16_t)));
}

// The text at `at`, and where it lies; `at` moves past it.
TLoadedWrites::TStored TLoadedWrites::Skip(qsizetype &at) const
{
    const auto head = quint8(m_log[at++]);
    qint32 length = head & LongText;
    if (length == LongText) {
        std::copy_n(m_log.constData() + at, sizeof length, reinterpret_cast<char *>(&length));
        at += qsizetype(sizeof length);
    }
    const TStored stored{at, length, (head & WideText) != 0};
    at += stored.Wide ? qsizetype(length) * qsizetype(sizeof(char16_t)) : length;
    return stored;
}

QString TLoadedWrites::Text(const TStored &stored) const
{
    const char *text = m_log.constData() + stored.Begin;
    if (!stored.Wide)
        return QString::fromLatin1(text, stored.Length);
    QString wide(stored.Length, Qt::Uninitialized);
    std::copy_n(text, qsizetype(stored.Length) * qsizetype(sizeof(char16_t)),
                reinterpret_cast<char *>(wide.data()));
    return wide;
}

// Whether the text at `at` is this one, compared without a copy in the
// usual case; `at` moves past it.
bool TLoadedWrites::NextIs(qsizetype &at, QStringView text) const
{
    const TStored stored = Skip(at);
    if (stored.Wide)
        return Text(stored) == text;
    if (stored.Length != text.size())
        return false;
    const char *bytes = m_log.constData() + stored.Begin;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].unicode() != uchar(bytes[i]))
            return false;
    }
    return true;
}
