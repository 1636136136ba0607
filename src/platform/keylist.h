#pragma once

#include "packedtext.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <iterator>
#include <optional>
#include <vector>

// What a save records of the keys it writes: what it knew of each before,
// and what its commit changed, held packed.
namespace Platform {

// What a save knew of a key before it wrote it: the value the file held when
// the settings were loaded, and the value the save writes when nothing was
// edited since.
struct TKeyHistory
{
    std::optional<QString> Base;   // nullopt: the key was absent
    std::optional<QString> Loaded; // nullopt: such a save does not write the key
};

// One key that a save changed in the file (or, in a preview, would change),
// values as a read gives them.
struct TKeyChange
{
    QString Section;
    QString Key;
    std::optional<QString> Old; // nullopt: the key is new
    QString New;
};

// A key that another program changed on disk since the load and that this
// save changed too: ours was written over theirs.
struct TKeyConflict
{
    QString Section;
    QString Key;
    std::optional<QString> Theirs; // the value replaced; nullopt when they had removed the key
    QString Ours;
};

// A list of TKeyChange or TKeyConflict, held packed: a save of 99,999 rows
// may change some 700,000 keys, which as separate strings would take several
// times the file. It reads like a std::vector of its items, each made when
// it is read. The records lie end to end in one byte string: a head byte,
// the section when it differs from the record before (and at every
// SpanItems-th record, where a look-up by index starts), the key's number
// among the key names (or the key itself), the optional value and the value.
template <typename T> class TKeyList
{
public:
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = T;

        const_iterator() = default;
        const_iterator(const TKeyList *list, qsizetype index) : m_list(list), m_index(index)
        {
            if (m_index < m_list->size())
                m_at = m_list->m_spans[size_t(m_index / SpanItems)];
        }
        T operator*() const
        {
            T item;
            qsizetype at = m_at;
            qsizetype sectionAt = m_sectionAt;
            m_list->Read(at, sectionAt, &item);
            return item;
        }
        const_iterator &operator++()
        {
            m_list->Read(m_at, m_sectionAt, nullptr);
            ++m_index;
            return *this;
        }
        const_iterator operator++(int)
        {
            const const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator &other) const { return m_index == other.m_index; }

    private:
        const TKeyList *m_list = nullptr;
        qsizetype m_index = 0;
        qsizetype m_at = 0;        // where the item's record begins
        qsizetype m_sectionAt = 0; // where the section of the record before is stored
    };

    void push_back(const T &item)
    {
        const auto &[section, key, optional, value] = item;
        if (m_count % SpanItems == 0)
            m_spans.push_back(m_data.size());
        const bool stateSection = m_count % SpanItems == 0 || section != m_lastSection;
        qsizetype id = m_keys.indexOf(key);
        if (id < 0 && m_keys.size() < InlineKey) {
            id = m_keys.size();
            m_keys.append(key);
        }
        m_data += char((stateSection ? SectionFollows : 0) | (optional ? HasOptional : 0));
        if (stateSection) {
            PackedText::Put(m_data, section);
            m_lastSection = section;
        }
        m_data += char(quint8(id < 0 ? InlineKey : id));
        if (id < 0)
            PackedText::Put(m_data, key);
        if (optional)
            PackedText::Put(m_data, *optional);
        PackedText::Put(m_data, value);
        ++m_count;
    }

    T operator[](qsizetype index) const
    {
        qsizetype at = m_spans[size_t(index / SpanItems)];
        qsizetype sectionAt = 0;
        for (qsizetype skipped = index % SpanItems; skipped > 0; --skipped)
            Read(at, sectionAt, nullptr);
        T item;
        Read(at, sectionAt, &item);
        return item;
    }

    // Gives back the room the list grew into, once it is complete.
    void squeeze()
    {
        m_data.squeeze();
        m_spans.shrink_to_fit();
    }

    qsizetype size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    bool isEmpty() const { return empty(); }
    T front() const { return (*this)[0]; }
    T back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

private:
    static constexpr qsizetype InlineKey = 255; // the key's text follows
    static constexpr qsizetype SpanItems = 64;
    enum : quint8 { SectionFollows = 1, HasOptional = 2 };

    // The record at `at`, made into *item unless item is null; `at` moves
    // past it and `sectionAt` to its section.
    void Read(qsizetype &at, qsizetype &sectionAt, T *item) const
    {
        const auto head = quint8(m_data[at++]);
        if (head & SectionFollows) {
            sectionAt = at;
            PackedText::Skip(m_data, at);
        }
        const auto id = quint8(m_data[at++]);
        const PackedText::TStored key =
            id == InlineKey ? PackedText::Skip(m_data, at) : PackedText::TStored();
        const PackedText::TStored optional =
            (head & HasOptional) ? PackedText::Skip(m_data, at) : PackedText::TStored();
        const PackedText::TStored value = PackedText::Skip(m_data, at);
        if (!item)
            return;
        auto &[itemSection, itemKey, itemOptional, itemValue] = *item;
        qsizetype from = sectionAt;
        itemSection = PackedText::Next(m_data, from);
        itemKey = id == InlineKey ? PackedText::Text(m_data, key) : m_keys[id];
        if (head & HasOptional)
            itemOptional = PackedText::Text(m_data, optional);
        itemValue = PackedText::Text(m_data, value);
    }

    QByteArray m_data;
    std::vector<qsizetype> m_spans; // where every SpanItems-th record begins
    qsizetype m_count = 0;
    QStringList m_keys;
    QString m_lastSection;
};

// What a commit did to the file, or in a preview would do.
struct TCommitReport
{
    TKeyList<TKeyChange> Changes; // in the order of their first write
    TKeyList<TKeyConflict> Conflicts;
    QStringList RefusedUnits; // groups left out whole: the file could not hold a value
    QString Refusal;          // why the last of them was left out
};

} // namespace Platform
