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
// it is read. A record holds where its section stands (a section is stored
// once for a run of items in it), the key's number among the key names (or
// the key itself), the optional value and the value.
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
        const_iterator(const TKeyList *list, qsizetype index) : m_list(list), m_index(index) {}
        T operator*() const { return (*m_list)[m_index]; }
        const_iterator &operator++()
        {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int)
        {
            const const_iterator before = *this;
            ++m_index;
            return before;
        }
        bool operator==(const const_iterator &other) const { return m_index == other.m_index; }

    private:
        const TKeyList *m_list = nullptr;
        qsizetype m_index = 0;
    };

    void push_back(const T &item)
    {
        const auto &[section, key, optional, value] = item;
        m_items.push_back(m_data.size());
        if (m_items.size() == 1 || section != m_lastSection) {
            m_lastSectionAt = m_data.size() + qsizetype(sizeof(qsizetype));
            m_lastSection = section;
            m_data.append(reinterpret_cast<const char *>(&m_lastSectionAt), sizeof(qsizetype));
            PackedText::Put(m_data, section);
        } else {
            m_data.append(reinterpret_cast<const char *>(&m_lastSectionAt), sizeof(qsizetype));
        }
        qsizetype id = m_keys.indexOf(key);
        if (id < 0 && m_keys.size() < InlineKey) {
            id = m_keys.size();
            m_keys.append(key);
        }
        m_data += char(quint8(id < 0 ? InlineKey : id));
        if (id < 0)
            PackedText::Put(m_data, key);
        m_data += char(optional ? 1 : 0);
        if (optional)
            PackedText::Put(m_data, *optional);
        PackedText::Put(m_data, value);
    }

    T operator[](qsizetype index) const
    {
        qsizetype at = m_items[size_t(index)];
        qsizetype sectionAt = 0;
        std::copy_n(m_data.constData() + at, sizeof sectionAt,
                    reinterpret_cast<char *>(&sectionAt));
        at += qsizetype(sizeof sectionAt);
        if (sectionAt == at)
            PackedText::Skip(m_data, at);
        T item;
        auto &[section, key, optional, value] = item;
        qsizetype from = sectionAt;
        section = PackedText::Next(m_data, from);
        const auto id = quint8(m_data[at++]);
        key = id == InlineKey ? PackedText::Next(m_data, at) : m_keys[id];
        if (m_data[at++] != 0)
            optional = PackedText::Next(m_data, at);
        value = PackedText::Next(m_data, at);
        return item;
    }

    qsizetype size() const { return qsizetype(m_items.size()); }
    bool empty() const { return m_items.empty(); }
    bool isEmpty() const { return empty(); }
    T front() const { return (*this)[0]; }
    T back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

private:
    static constexpr qsizetype InlineKey = 255; // the key's text follows

    QByteArray m_data;
    std::vector<qsizetype> m_items; // where each item begins in m_data
    QStringList m_keys;
    QString m_lastSection;
    qsizetype m_lastSectionAt = 0;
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
