#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iterator>
#include <tuple>
#include <utility>
#include <vector>

// The hash of a text for the check's tables, which look up a value or a name for each
// declaration of a sheet: a multiply-and-fold over the text's characters, four at a time,
// seeded once per run (textHashSeed) so that no file can be written to fill one bucket.
// (Qt's own string hash took an eighth of a real sheet's read and check here.)
size_t textHashSeed();

// Spreads every bit of a 64-bit number over all of them, one to one: hashes made with
// it may be cut to their lower bits.
inline uint64_t hashMix(uint64_t x)
{
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

inline size_t textHash(QStringView text, size_t seed = 0)
{
    constexpr uint64_t Odd = 0x9E3779B97F4A7C15ull;
    uint64_t h = (textHashSeed() ^ seed) + uint64_t(text.size()) * Odd;
    const char16_t *p = text.utf16();
    qsizetype left = text.size();
    for (; left >= 4; left -= 4, p += 4) {
        uint64_t chunk;
        std::memcpy(&chunk, p, sizeof chunk);
        h = (h ^ chunk) * Odd;
        h ^= h >> 32;
    }
    uint64_t tail = 0;
    if (left > 0) // an empty view may have no characters at all
        std::memcpy(&tail, p, size_t(left) * sizeof(char16_t));
    return size_t(hashMix(h ^ tail));
}

// A map keyed by text that is looked up by a view of a text (a slice of a style sheet's
// source) without making a QString of it first.
struct TextHash
{
    using is_transparent = void;
    size_t operator()(QStringView text) const { return textHash(text); }
};

struct TextEqual
{
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const { return a == b; }
};

// A hash table for the look-ups the check makes for each declaration of a sheet: its
// slots lie side by side in one array (open addressing, a power of two of them, at most
// half taken) and each keeps a part of its entry's hash, so that a look-up mostly reads
// one slot and compares one key, where a table of linked nodes follows pointers through
// memory. The entries keep their places as others are added (references to them stay
// good until clear()). Looked up by any key the hash and equality take.
template<typename Key, typename Value, typename Hash, typename Equal> class FlatMap
{
public:
    using value_type = std::pair<Key, Value>;
    using iterator = typename std::deque<value_type>::iterator;
    using const_iterator = typename std::deque<value_type>::const_iterator;

    iterator begin() { return m_entries.begin(); }
    iterator end() { return m_entries.end(); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }
    const_iterator cbegin() const { return m_entries.begin(); }
    const_iterator cend() const { return m_entries.end(); }
    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    void clear()
    {
        m_entries.clear();
        m_slots.clear();
    }

    template<typename K> iterator find(const K &key)
    {
        const size_t at = slotOf(key, Hash{}(key));
        return at == NotFound ? end() : begin() + qsizetype(m_slots[at].entry - 1);
    }
    template<typename K> const_iterator find(const K &key) const
    {
        const size_t at = slotOf(key, Hash{}(key));
        return at == NotFound ? end() : begin() + qsizetype(m_slots[at].entry - 1);
    }
    template<typename K> bool contains(const K &key) const { return slotOf(key, Hash{}(key)) != NotFound; }

    // The entry of `key`, added with a value made of `args` when there is none.
    template<typename K, typename... Args> std::pair<iterator, bool> try_emplace(K &&key, Args &&...args)
    {
        const size_t hash = Hash{}(key);
        const size_t at = slotOf(key, hash);
        if (at != NotFound)
            return {begin() + qsizetype(m_slots[at].entry - 1), false};
        m_entries.emplace_back(std::piecewise_construct, std::forward_as_tuple(std::forward<K>(key)),
                               std::forward_as_tuple(std::forward<Args>(args)...));
        place(hash, uint32_t(m_entries.size()));
        return {std::prev(end()), true};
    }
    template<typename K, typename V> std::pair<iterator, bool> emplace(K &&key, V &&value)
    {
        return try_emplace(std::forward<K>(key), std::forward<V>(value));
    }
    template<typename K, typename V> std::pair<iterator, bool> insert_or_assign(K &&key, V &&value)
    {
        auto result = try_emplace(std::forward<K>(key), std::forward<V>(value));
        if (!result.second)
            result.first->second = std::forward<V>(value);
        return result;
    }
    template<typename K> Value &operator[](K &&key)
    {
        return try_emplace(std::forward<K>(key)).first->second;
    }

private:
    static constexpr size_t NotFound = ~size_t(0);
    static constexpr size_t MinimumSlots = 16;
    struct Slot
    {
        uint32_t tag = 0;   // the hash's upper half
        uint32_t entry = 0; // the entry's place plus one; 0 when the slot is free
    };
    static uint32_t tagOf(size_t hash) { return uint32_t(uint64_t(hash) >> 32); }

    template<typename K> size_t slotOf(const K &key, size_t hash) const
    {
        if (m_slots.empty())
            return NotFound;
        const size_t mask = m_slots.size() - 1;
        const uint32_t tag = tagOf(hash);
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            const Slot slot = m_slots[at];
            if (slot.entry == 0)
                return NotFound;
            if (slot.tag == tag && Equal{}(m_entries[slot.entry - 1].first, key))
                return at;
        }
    }
    void place(size_t hash, uint32_t entry)
    {
        if (m_entries.size() * 2 > m_slots.size())
            rehash(std::max(MinimumSlots, m_slots.size() * 2));
        else
            put(m_slots, hash, entry);
    }
    void put(std::vector<Slot> &table, size_t hash, uint32_t entry) const
    {
        const size_t mask = table.size() - 1;
        size_t at = hash & mask;
        while (table[at].entry != 0)
            at = (at + 1) & mask;
        table[at] = {tagOf(hash), entry};
    }
    // The slots made anew, `count` of them, from the entries' keys.
    void rehash(size_t count)
    {
        std::vector<Slot> table(count);
        for (size_t i = 0; i < m_entries.size(); ++i)
            put(table, Hash{}(m_entries[i].first), uint32_t(i + 1));
        m_slots = std::move(table);
    }

    std::deque<value_type> m_entries;
    std::vector<Slot> m_slots;
};

// A set in the same form: its entries carry nothing beside their keys.
template<typename Key, typename Hash, typename Equal> class FlatSet
{
public:
    template<typename K> bool insert(K &&key) { return m_map.try_emplace(std::forward<K>(key)).second; }
    template<typename K> bool contains(const K &key) const { return m_map.contains(key); }
    size_t size() const { return m_map.size(); }
    bool empty() const { return m_map.empty(); }
    void clear() { m_map.clear(); }

private:
    struct Nothing
    {
    };
    FlatMap<Key, Nothing, Hash, Equal> m_map;
};

template<typename Value> using TextMap = FlatMap<QString, Value, TextHash, TextEqual>;

// Texts looked up by a view of a text, by the same hash.
using TextSet = FlatSet<QString, TextHash, TextEqual>;
// Views of texts that live elsewhere (the document's), by the same hash.
using TextViewSet = FlatSet<QStringView, TextHash, TextEqual>;
template<typename Value> using TextViewMap = FlatMap<QStringView, Value, TextHash, TextEqual>;

// A cache of a bounded size: the value kept for `key`, or the one `make()` gives, kept
// from then on. A map of `limit` entries is emptied before it takes another.
template<typename Value, typename Make>
const Value &cachedIn(TextMap<Value> &map, QStringView key, size_t limit, Make make)
{
    const auto found = map.find(key);
    if (found != map.end())
        return found->second;
    if (map.size() >= limit)
        map.clear();
    Value made = make();
    return map.insert_or_assign(key.toString(), std::move(made)).first->second;
}
