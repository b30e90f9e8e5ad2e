#pragma once

#include "framework/itemlist/ItemListInt.h"

#include <array>
#include <memory>
#include <vector>

class TImportItem;

// What the items of one import entity share: their fields' data kinds and the few items
// whose values are open. A file of a few hundred thousand rows makes as many items of some
// hundred fields each, most of them never set; held as value objects they would take
// gigabytes, so an item keeps only its set values, packed, and opens a value when it is asked
// for. The store must outlive its items.
class TImportItemStore {
public:
    // Items whose values stay open at once: the value pointers of an item stay valid until
    // this many other items of the store have opened theirs.
    static constexpr int kOpenItems = 16;

    // The kinds of the fields, in field order; only while the store has no items.
    void SetKinds(const TekItemFieldListInt& fields);
    int FieldCount() const { return int(m_kinds.size()); }
    quint8 Kind(int field) const { return m_kinds[size_t(field)]; }

private:
    friend class TImportItem;
    // The item opens its values; the one open longest is packed to make room.
    void Opened(TImportItem* item);
    void Closed(const TImportItem* item);

    // A cleared value of the kind, one packed before when there is one.
    std::unique_ptr<TekItemValueInt> TakeValue(quint8 kind);
    void GiveBack(quint8 kind, std::unique_ptr<TekItemValueInt> value);
    using Slots = std::unique_ptr<std::unique_ptr<TekItemValueInt>[]>;
    // An open item's empty value slots, one an item has packed when there is one: a new block
    // for every row, freed among the rows' packed values, left the heap to search for room.
    Slots TakeSlots();
    void GiveBackSlots(Slots empty);

    std::vector<quint8> m_kinds;
    std::array<std::vector<std::unique_ptr<TekItemValueInt>>, 8> m_spare; // by kind
    // Room for the values of an item packed the first time, cut from large blocks kept until the
    // store goes: a block of its own for every row left the heap searching its free lists, among
    // the texts the parsing frees, for a sixth of the reading's time.
    char* Room(size_t size);

    // A block of memory mapped on its own, in huge pages where the system gives them: the first
    // write to each small page of fresh memory faulted, and a large file's packed values span
    // tens of thousands of them.
    struct Block {
        Block(void* at, size_t size) : at(at), size(size) {}
        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;
        ~Block();
        void* at;
        size_t size;
    };

    std::vector<Slots> m_spareSlots;
    std::vector<std::unique_ptr<Block>> m_blocks;
    char* m_room = nullptr;
    size_t m_roomLeft = 0;
    std::array<TImportItem*, kOpenItems> m_open{};
    int m_next = 0;           // the ring's slot to use next
    std::vector<char> m_work; // the packing's scratch
};

// One row of an import entity. Its values are those of the framework's items (a cleared value
// of the field's kind until set); GetValue opens them.
class TImportItem : public TekItemInt {
public:
    explicit TImportItem(TImportItemStore& store);
    ~TImportItem() override;
    TImportItem(const TImportItem&) = delete;
    TImportItem& operator=(const TImportItem&) = delete;

    // EListError outside the store's fields.
    TekItemValueInt* GetValue(int fieldIndex) const override;
    bool GetChanged() const override { return m_changed; }
    void SetChanged(bool changed) override { m_changed = changed; }
    // The values take the fields in order, as the framework's items do.
    void AddValue(std::unique_ptr<TekItemValueInt> value) override;

    // Writes the open values into the packed block and frees them.
    void Pack() const;

private:
    TImportItemStore& m_store;
    // Entries in field order, each the field's number (2 bytes) and, by its kind, nothing
    // (true), 8 bytes (a number) or a length (4 bytes) and UTF-16 text. Cleared values have
    // no entry; an empty text that is not null has one of length 0.
    mutable char* m_packed = nullptr;
    // The packed block once it outgrew its first room in the store.
    mutable std::unique_ptr<char[]> m_own;
    mutable quint32 m_size = 0;
    mutable quint32 m_capacity = 0;
    // One slot per field while open, else null.
    mutable TImportItemStore::Slots m_values;
    int m_added = 0;
    bool m_changed = false;
};
