/*
 * Grows a power-of-two slot table and re-enters its entries with linear probing; masking with size
 * - 1 wraps each probe.
 */
#include "nameindex.h"

#include <bit>

namespace Platform {

void TNameIndex::Place(TSlot entry)
{
    size_t slot = Home(entry.tag);
    while (m_slots[slot].index != Empty)
        slot = (slot + 1) & (m_slots.size() - 1);
    m_slots[slot] = entry;
}

void TNameIndex::Grow()
{
    std::vector<TSlot> old = std::move(m_slots);
    const size_t capacity = old.empty() ? 16 : old.size() * 2;
    m_slots.assign(capacity, TSlot{});
    // Capacity 16 gives 4 trailing zeros and shift 60, so Home keeps the top 4 bits (0..15).
    m_shift = 64 - std::countr_zero(capacity);
    for (const TSlot &entry : old) {
        if (entry.index != Empty)
            Place(entry);
    }
}

} // namespace Platform
