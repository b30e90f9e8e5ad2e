/*
 * Keeps import rows compact. Each TImportItem holds its set values packed in one byte block, and
 * GetValue opens an array of value slots on first access, unpacking a field only when it is asked
 * for. The store tracks up to kOpenItems open items in a ring. Opening one more packs the item
 * opened longest ago, which writes its open values back into its block and returns the value
 * objects and the slot array to the store's pools. A block is first cut from large mapped blocks
 * the store keeps until it goes, and moves to a heap array of its own if it later grows. SetKinds
 * must come before any item reads a value, since slot counts and payload sizes come from the
 * kinds.
 */
#include "exchange/import/ImportItems.h"

#include "framework/itemlist/ItemValues.h"
#include "platform/Exceptions.h"

#include <QString>

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// memcpy lets a value be read at any byte offset; packed entries keep no alignment.
template <typename T> T readAt(const char* at) {
    T v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// The bytes are written in host order, which readAt reads back the same way.
template <typename T> void append(std::vector<char>& out, T v) {
    const char* bytes = reinterpret_cast<const char*>(&v);
    out.insert(out.end(), bytes, bytes + sizeof v);
}

// The bytes of an entry's payload.
size_t payloadSize(quint8 kind, const char* at) {
    // The sizes match what packValue writes. A true boolean has nothing after its field number. A
    // string has a 4-byte length and then that many UTF-16 units, so a length of 3 takes 4 + 6 =
    // 10 bytes. Every other kind takes 8.
    switch (kind) {
    case ekBoolean:
        return 0;
    case ekString:
        return sizeof(quint32) + size_t(readAt<quint32>(at)) * sizeof(char16_t);
    default:
        return sizeof(quint64);
    }
}

bool isZero(double v) {
    // This compares bits, not values. Only +0.0 counts as zero, so -0.0 gets an entry and unpacks
    // as -0.0.
    return readAt<quint64>(reinterpret_cast<const char*>(&v)) == 0;
}

// The value's entry, unless it is cleared.
void packValue(std::vector<char>& out, quint16 field, quint8 kind, const TekItemValueInt& value) {
    switch (kind) {
    case ekString: {
        const QString text = value.GetAsString();
        // A null text has no entry and unpacks as a cleared value. An empty text that is not null
        // gets an entry of length 0, so the two stay apart.
        if (text.isNull())
            return;
        append(out, field);
        append(out, quint32(text.size()));
        const char* bytes = reinterpret_cast<const char*>(text.utf16());
        // size() counts UTF-16 units, hence the multiplication by the unit's 2 bytes.
        out.insert(out.end(), bytes, bytes + text.size() * qsizetype(sizeof(char16_t)));
        return;
    }
    case ekBoolean:
        if (value.GetAsBoolean())
            append(out, field);
        return;
    case ekInteger:
        if (const qint64 v = value.GetAsInt64(); v != 0) {
            append(out, field);
            append(out, v);
        }
        return;
    default: {
        // Any kind that is not string, boolean or integer packs as a double: a float for ekFloat,
        // a date-time otherwise.
        const double v = kind == ekFloat ? value.GetAsFloat() : value.GetAsDateTime();
        if (!isZero(v)) {
            append(out, field);
            append(out, v);
        }
        return;
    }
    }
}

void unpackValue(const char* at, quint8 kind, TekItemValueInt& value) {
    switch (kind) {
    case ekString: {
        const auto size = qsizetype(readAt<quint32>(at));
        // A length of 0 gives an empty text that is not null, matching the entry packValue writes
        // only for such a text.
        if (size == 0) {
            value.SetAsString(QStringLiteral(""));
            return;
        }
        // The string is sized without filling, because the copy overwrites every unit.
        QString text(size, Qt::Uninitialized);
        std::memcpy(text.data(), at + sizeof(quint32), size_t(size) * sizeof(char16_t));
        value.SetAsString(text);
        return;
    }
    case ekBoolean:
        // A boolean has an entry only when it was true.
        value.SetAsBoolean(true);
        return;
    case ekInteger:
        value.SetAsInt64(readAt<qint64>(at));
        return;
    case ekFloat:
        value.SetAsFloat(readAt<double>(at));
        return;
    default:
        value.SetAsDateTime(readAt<double>(at));
        return;
    }
}

} // namespace

// --- TImportItemStore ------------------------------------------------------------------------

void TImportItemStore::SetKinds(const TekItemFieldListInt& fields) {
    m_kinds.clear();
    // Spare slot arrays were sized for the old field count and would not fit the new one.
    m_spareSlots.clear();
    for (int i = 0; i < fields.Count(); ++i)
        m_kinds.push_back(fields.GetField(i)->GetDataKind());
}

void TImportItemStore::Opened(TImportItem* item) {
    // The ring's next slot holds the item opened longest ago, or null if Closed has freed it.
    TImportItem* oldest = m_open[size_t(m_next)];
    m_open[size_t(m_next)] = item;
    m_next = (m_next + 1) % kOpenItems;
    // The oldest item is packed only after the new item has taken its place, so Pack's call to
    // Closed finds no entry left for it.
    if (oldest)
        oldest->Pack();
}

std::unique_ptr<TekItemValueInt> TImportItemStore::TakeValue(quint8 kind) {
    // A kind's pool is the kind taken modulo the 8 pools.
    std::vector<std::unique_ptr<TekItemValueInt>>& spare = m_spare[kind % m_spare.size()];
    if (spare.empty())
        return CreateItemValue(kind);
    std::unique_ptr<TekItemValueInt> value = std::move(spare.back());
    spare.pop_back();
    return value;
}

void TImportItemStore::GiveBack(quint8 kind, std::unique_ptr<TekItemValueInt> value) {
    // Enough for the open items of a few hundred fields; the rest go.
    constexpr size_t kMostSpare = 4096;
    std::vector<std::unique_ptr<TekItemValueInt>>& spare = m_spare[kind % m_spare.size()];
    if (spare.size() < kMostSpare) {
        // Clearing before pooling means TakeValue always hands out a cleared value. A value over
        // the cap is destroyed as this call returns.
        value->Clear();
        spare.push_back(std::move(value));
    }
}

TImportItemStore::Slots TImportItemStore::TakeSlots() {
    if (m_spareSlots.empty())
        return std::make_unique<std::unique_ptr<TekItemValueInt>[]>(m_kinds.size());
    Slots spare = std::move(m_spareSlots.back());
    m_spareSlots.pop_back();
    return spare;
}

void TImportItemStore::GiveBackSlots(Slots empty) {
    // At most kOpenItems + 1 arrays are kept; any others are freed here.
    if (m_spareSlots.size() <= size_t(kOpenItems))
        m_spareSlots.push_back(std::move(empty));
}

TImportItemStore::Block::~Block() {
    munmap(at, size);
}

char* TImportItemStore::Room(size_t size) {
    constexpr size_t kHugePage = size_t(2) << 20;
    if (size > m_roomLeft) {
        // The request is rounded up to whole huge pages, at least one. A 3 MiB request maps 4 MiB,
        // and a 100-byte request maps 2 MiB.
        const size_t want = (std::max(size, kHugePage) + kHugePage - 1) / kHugePage * kHugePage;
        // Mapped with a huge page's worth to spare, then trimmed to a huge page's boundary: the
        // system backs only aligned stretches with huge pages.
        const size_t mapped = want + kHugePage;
        void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            throw std::bad_alloc();
        char* start = static_cast<char*>(raw);
        // Rounds the start up to the next 2 MiB boundary. Since the extra huge page was mapped,
        // aligned + want still lies inside the mapping.
        char* aligned = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(start) + kHugePage - 1) &
                                                ~uintptr_t(kHugePage - 1));
        if (aligned > start)
            munmap(start, size_t(aligned - start));
        if (const size_t tail = mapped - size_t(aligned - start) - want; tail > 0)
            munmap(aligned + want, tail);
        // madvise is only advice. Where huge pages are not given, the block still works in normal
        // pages.
        madvise(aligned, want, MADV_HUGEPAGE);
        m_blocks.push_back(std::make_unique<Block>(aligned, want));
        m_room = aligned;
        m_roomLeft = want;
    }
    char* at = m_room;
    // Cuts are bumped off the current block. A request that does not fit maps a new block and
    // leaves the rest of the old one unused.
    m_room += size;
    m_roomLeft -= size;
    return at;
}

void TImportItemStore::Closed(const TImportItem* item) {
    // Nulling the entry keeps Opened from packing an item that has been packed or destroyed.
    for (TImportItem*& open : m_open)
        if (open == item)
            open = nullptr;
}

// --- TImportItem -------------------------------------------------------------------------------

TImportItem::TImportItem(TImportItemStore& store) : m_store(store) {}

TImportItem::~TImportItem() {
    // Only an item with open values can be in the ring.
    if (m_values)
        m_store.Closed(this);
}

TekItemValueInt* TImportItem::GetValue(int fieldIndex) const {
    if (fieldIndex < 0 || fieldIndex >= m_store.FieldCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(fieldIndex));
    // On the first access since packing, the item joins the ring, which may pack another item, and
    // then takes a slot array.
    if (!m_values) {
        m_store.Opened(const_cast<TImportItem*>(this));
        m_values = m_store.TakeSlots();
    }
    std::unique_ptr<TekItemValueInt>& slot = m_values[size_t(fieldIndex)];
    if (slot)
        return slot.get();
    const quint8 kind = m_store.Kind(fieldIndex);
    // The value stays cleared when the block has no entry for the field.
    slot = m_store.TakeValue(kind);
    const char* at = m_packed;
    const char* end = at + m_size;
    while (at < end) {
        const auto field = readAt<quint16>(at);
        at += sizeof(quint16);
        if (field == fieldIndex) {
            unpackValue(at, kind, *slot);
            break;
        }
        // Entries rise by field number, so a larger number ends the search. Looking for field 5 in
        // entries 2 and 7 stops at 7.
        if (field > fieldIndex)
            break;
        at += payloadSize(m_store.Kind(field), at);
    }
    return slot.get();
}

void TImportItem::AddValue(std::unique_ptr<TekItemValueInt> value) {
    // Values fill fields 0, 1, 2 and on in arrival order. Each value is copied into the slot and
    // then freed.
    value->AssignTo(*GetValue(m_added));
    ++m_added;
}

void TImportItem::Pack() const {
    if (!m_values)
        return;
    m_store.Closed(this);
    std::vector<char>& out = m_store.m_work;
    out.clear();
    // Merges the old entries with the open slots in one pass. Both run in field order, so the
    // cursor moves only when its entry's field matches.
    const char* at = m_packed;
    const char* end = at + m_size;
    for (int field = 0; field < m_store.FieldCount(); ++field) {
        const quint8 kind = m_store.Kind(field);
        // The packed entry of the field, when there is one, is where the reading stands.
        const char* entry = nullptr;
        size_t entrySize = 0;
        if (at < end && readAt<quint16>(at) == field) {
            entry = at;
            entrySize = sizeof(quint16) + payloadSize(kind, at + sizeof(quint16));
            at += entrySize;
        }
        // An opened slot replaces the old entry even when it is cleared; packValue then writes
        // nothing and the field drops out. Unopened fields keep their old entry as it was.
        if (std::unique_ptr<TekItemValueInt>& value = m_values[size_t(field)]) {
            packValue(out, quint16(field), kind, *value);
            m_store.GiveBack(kind, std::move(value));
        } else if (entry) {
            out.insert(out.end(), entry, entry + entrySize);
        }
    }
    m_store.GiveBackSlots(std::move(m_values));
    // A block that still fits is reused in place. Only the first packing takes room from the
    // store; later growth takes a heap array, since store room is never given back.
    if (out.size() > m_capacity) {
        if (m_capacity == 0) {
            m_packed = m_store.Room(out.size());
        } else {
            m_own = std::make_unique_for_overwrite<char[]>(out.size());
            m_packed = m_own.get();
        }
        m_capacity = quint32(out.size());
    }
    if (!out.empty())
        std::memcpy(m_packed, out.data(), out.size());
    m_size = quint32(out.size());
}
