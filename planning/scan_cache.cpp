/*
 * Hash table with linear probing, keyed by segment and point together. Lookup and insertion share
 * one probe, which needs a free slot to end on; add grows the table beforehand to ensure one.
 */
#include "planning/scan_cache.h"

#include <utility>

namespace korvane::planning {

namespace {

constexpr size_t kFirstCapacity = 256;

uint64_t mix(uint64_t v) {
    v ^= v >> 33;
    v *= 0xff51afd7ed558ccdULL;
    v ^= v >> 33;
    v *= 0xc4ceb9fe1a85ec53ULL;
    return v ^ (v >> 33);
}

}  // namespace

size_t ScanCache::slotOf(int32_t segment, int32_t qx, int32_t qy) const {
    // Casting through uint32_t keeps a negative qy from sign-extending over qx's half.
    const uint64_t point =
        (static_cast<uint64_t>(static_cast<uint32_t>(qx)) << 32) | static_cast<uint32_t>(qy);
    const size_t mask = m_slots.size() - 1;
    size_t slot = mix(point ^ mix(static_cast<uint64_t>(static_cast<uint32_t>(segment)))) & mask;
    // Nothing is ever removed, so reaching an empty slot proves the key absent.
    while (m_slots[slot].segment >= 0 && !(m_slots[slot].segment == segment &&
                                           m_slots[slot].qx == qx && m_slots[slot].qy == qy)) {
        slot = (slot + 1) & mask;
    }
    return slot;
}

// The result points into m_slots, so it holds only until an add grows the table.
const ScanCache::Scan* ScanCache::find(int32_t segment, int32_t qx, int32_t qy) const {
    if (m_slots.empty()) {
        return nullptr;
    }
    const Slot& slot = m_slots[slotOf(segment, qx, qy)];
    return slot.segment >= 0 ? &slot.scan : nullptr;
}

void ScanCache::add(int32_t segment, int32_t qx, int32_t qy, const Scan& scan) {
    // At most half full, so that a search ends after a slot or two.
    if (2 * (m_used + 1) > m_slots.size()) {
        // With 128 of 256 slots used, 2 * 129 exceeds 256 and the table doubles.
        grow();
    }
    Slot& slot = m_slots[slotOf(segment, qx, qy)];
    if (slot.segment < 0) {
        ++m_used;
    }
    slot = {segment, qx, qy, scan};
}

void ScanCache::grow() {
    std::vector<Slot> old(m_slots.empty() ? kFirstCapacity : 2 * m_slots.size());
    // Swapped first, so that slotOf below probes the new table with its wider mask.
    std::swap(old, m_slots);
    for (const Slot& slot : old) {
        if (slot.segment >= 0) {
            m_slots[slotOf(slot.segment, slot.qx, slot.qy)] = slot;
        }
    }
}

}  // namespace korvane::planning
