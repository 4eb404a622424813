#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

// The hash of a text for the check's tables, which look up a value or a name for each
// declaration of a sheet: a multiply-and-fold over the text's characters, four at a time,
// seeded once per run (textHashSeed) so that no file can be written to fill one bucket.
// (Qt's own string hash took an eighth of a real sheet's read and check here.)
size_t textHashSeed();

inline size_t textHash(QStringView text, size_t seed = 0)
{
    constexpr uint64_t Odd = 0x9E3779B97F4A7C15ull;
    const auto mix = [](uint64_t x) {
        x ^= x >> 30;
        x *= 0xBF58476D1CE4E5B9ull;
        x ^= x >> 27;
        x *= 0x94D049BB133111EBull;
        return x ^ (x >> 31);
    };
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
    return size_t(mix(h ^ tail));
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

template<typename Value> using TextMap = std::unordered_map<QString, Value, TextHash, TextEqual>;

// Texts looked up by a view of a text, by the same hash.
using TextSet = std::unordered_set<QString, TextHash, TextEqual>;
// Views of texts that live elsewhere (the document's), by the same hash.
using TextViewSet = std::unordered_set<QStringView, TextHash, TextEqual>;
template<typename Value> using TextViewMap = std::unordered_map<QStringView, Value, TextHash, TextEqual>;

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
