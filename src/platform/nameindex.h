#pragma once

#include "asciicase.h"

#include <QStringView>

#include <limits>
#include <vector>

// The name index of the profile document: section and key names (folded A-Z
// only) hashed to the first line that carries them. One flat table with open
// addressing and 8-byte slots: a look-up is a hash and, mostly, one probe,
// so a file of 99,999 sections costs no more per name than a small one.
namespace Platform {

inline constexpr quint64 FnvOffset = 14695981039346656037ULL;
inline constexpr quint64 FnvPrime = 1099511628211ULL;

inline quint64 HashFolded(quint64 hash, char16_t c)
{
    return (hash ^ FoldAsciiUpper(c)) * FnvPrime;
}

inline quint64 SectionSeed()
{
    return FnvOffset;
}

inline quint64 KeySeed(qsizetype section)
{
    return HashFolded(FnvOffset ^ (quint64(section) * 0x9E3779B97F4A7C15ULL), u'=');
}

inline quint64 HashText(quint64 seed, QStringView text)
{
    for (const QChar c : text)
        seed = HashFolded(seed, c.unicode());
    return seed;
}

// Open addressing from a name's hash to the index of the first line that
// carries the name. Slots hold 32 bits of the hash and a 32-bit index; equal
// hashes are confirmed by the caller, so collisions cost time, never answers.
class TNameIndex
{
public:
    static constexpr quint32 Empty = std::numeric_limits<quint32>::max();

    // The index of the first entry with this hash for which matches() holds.
    template <typename TMatches> qsizetype Find(quint64 hash, TMatches matches) const
    {
        if (m_slots.empty())
            return -1;
        const quint32 tag = Tag(hash);
        for (size_t slot = Home(tag);; slot = (slot + 1) & (m_slots.size() - 1)) {
            const TSlot &entry = m_slots[slot];
            if (entry.index == Empty)
                return -1;
            if (entry.tag == tag && matches(qsizetype(entry.index)))
                return qsizetype(entry.index);
        }
    }

    // Like Find, but when no entry matches, the new index is entered under
    // the hash and returned; -1 when the index is full (four thousand
    // million names).
    template <typename TMatches>
    qsizetype FindOrInsert(quint64 hash, qsizetype index, TMatches matches)
    {
        if (index >= qsizetype(Empty))
            return -1;
        if ((m_count + 1) * 10 > m_slots.size() * 7)
            Grow();
        const quint32 tag = Tag(hash);
        for (size_t slot = Home(tag);; slot = (slot + 1) & (m_slots.size() - 1)) {
            TSlot &entry = m_slots[slot];
            if (entry.index == Empty) {
                entry = TSlot{tag, quint32(index)};
                ++m_count;
                return index;
            }
            if (entry.tag == tag && matches(qsizetype(entry.index)))
                return qsizetype(entry.index);
        }
    }

private:
    struct TSlot
    {
        quint32 tag = 0;
        quint32 index = Empty;
    };

    static quint32 Tag(quint64 hash) { return quint32(hash >> 32) ^ quint32(hash); }

    size_t Home(quint32 tag) const
    {
        return size_t(quint64(tag) * 0x9E3779B97F4A7C15ULL >> m_shift);
    }

    void Place(TSlot entry);
    void Grow();

    std::vector<TSlot> m_slots;
    size_t m_count = 0;
    int m_shift = 64;
};

// For entering a name known to be new.
inline constexpr auto NoMatch = [](qsizetype) { return false; };

} // namespace Platform
