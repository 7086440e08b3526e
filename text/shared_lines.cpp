#include "text/shared_lines.h"

#include "orvek/object/data_binary.h"
#include "orvek/object/inline_binary.h"
#include "orvek/object/object_blocks.h"

#include <boost/thread/lock_guard.hpp>
#include <boost/thread/mutex.hpp>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace text {

namespace {

// Stripes are chosen by the top bits of a line's hash, slots by the low ones.
const unsigned theStripeBits = 6;
const std::size_t theStripes = std::size_t(1) << theStripeBits;
const std::size_t theFirstSlots = 256;
const std::uint32_t theNone = std::numeric_limits<std::uint32_t>::max();
// How many lines ahead of the one looked up an entry is fetched; its slot
// twice as far.
const std::uint32_t theAhead = 4;

// The versions explain much the same lines at the same time, so they meet
// on a stripe often, each for a moment: spin a little before sleeping.
void lockBriefly(boost::mutex& mutex) {
    for (int i = 0; i < 200; ++i) {
        if (mutex.try_lock())
            return;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    mutex.lock();
}

} // namespace

// The lines of one stripe: an open-addressed index of entries, one entry per
// distinct line, holding the objects made for it in the order made.
struct SharedLines::Stripe {
    struct Entry {
        std::uint64_t hash = 0;
        orvek::BlobSPtr first;
        std::uint32_t taken[theVersions] = {}; // the objects each version has taken
        std::uint32_t more = theNone;          // index of the further objects in `extra`
    };

    boost::mutex mutex;
    std::vector<std::uint32_t> slots; // entry index + 1; 0 is free
    std::vector<Entry> entries;
    std::vector<std::vector<orvek::BlobSPtr>> extra;
    // The short lines' objects, a few hundred to an allocation.
    orvek::ObjectBlocks blocks{&orvek::InlineBinary::footprint};

    // A new line object, placed in the blocks when short.
    orvek::BlobSPtr make(const char* bytes, std::size_t size) {
        if (size <= orvek::InlineBinary::theMaxBytes)
            return orvek::InlineBinary::make(std::string_view(bytes, size), blocks);
        return makeLine(bytes, size);
    }

    // Asks the memory for what find will read for a hash soon: its slot,
    // and once that is at hand, the entry it names.
    void prefetchSlot(std::uint64_t hash) const {
        if (!slots.empty())
            __builtin_prefetch(slots.data() + (static_cast<std::size_t>(hash) & (slots.size() - 1)));
    }
    void prefetchEntry(std::uint64_t hash) const {
        if (slots.empty())
            return;
        const std::uint32_t slot = slots[static_cast<std::size_t>(hash) & (slots.size() - 1)];
        if (slot != 0 && slot <= entries.size())
            __builtin_prefetch(entries.data() + (slot - 1));
    }

    // The object for the next line of these bytes in the version.
    orvek::BlobSPtr take(unsigned version, std::uint64_t hash, const char* bytes, std::size_t size);

    // The entry of the bytes, made when there is none.
    Entry& find(std::uint64_t hash, std::string_view bytes, const char* data, std::size_t size) {
        if (slots.empty() || 2 * (entries.size() + 1) > slots.size())
            grow();
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = static_cast<std::size_t>(hash) & mask;; i = (i + 1) & mask) {
            const std::uint32_t slot = slots[i];
            if (slot == 0) {
                Entry entry;
                entry.hash = hash;
                entry.first = make(data, size);
                entries.push_back(std::move(entry));
                slots[i] = static_cast<std::uint32_t>(entries.size());
                return entries.back();
            }
            Entry& entry = entries[slot - 1];
            std::string_view held;
            if (entry.hash == hash && orvek::bytesInPlace(*entry.first, held) && held == bytes)
                return entry;
        }
    }

    void grow() {
        std::vector<std::uint32_t> grown(slots.empty() ? theFirstSlots : 2 * slots.size(), 0);
        const std::size_t mask = grown.size() - 1;
        for (std::size_t e = 0; e < entries.size(); ++e) {
            std::size_t i = static_cast<std::size_t>(entries[e].hash) & mask;
            while (grown[i] != 0)
                i = (i + 1) & mask;
            grown[i] = static_cast<std::uint32_t>(e + 1);
        }
        slots.swap(grown);
    }
};

SharedLines::SharedLines() : stripes_(new Stripe[theStripes]) {}

SharedLines::~SharedLines() = default;

orvek::BlobSPtr SharedLines::makeLine(const char* bytes, std::size_t size) {
    if (size <= orvek::InlineBinary::theMaxBytes)
        return orvek::InlineBinary::Builder(std::string_view(bytes, size)).finalize();
    // Longer than an inline binary holds.
    return orvek::DataBinary::Builder()
        .set_size(static_cast<unsigned long>(size))
        .set_data(primitive::DataFactory::create(std::string(bytes, size)))
        .finalize();
}

orvek::BlobSPtr SharedLines::Stripe::take(unsigned version, std::uint64_t hash, const char* bytes, std::size_t size) {
    Entry& entry = find(hash, std::string_view(bytes, size), bytes, size);
    const std::uint32_t occurrence = entry.taken[version]++;
    if (occurrence == 0)
        return entry.first;
    // A further line of these bytes in one version: the next object made for them.
    if (entry.more == theNone) {
        entry.more = static_cast<std::uint32_t>(extra.size());
        extra.emplace_back();
    }
    std::vector<orvek::BlobSPtr>& more = extra[entry.more];
    if (occurrence > more.size())
        more.push_back(make(bytes, size));
    return more[occurrence - 1];
}

namespace {

std::uint64_t hashOf(const char* bytes, std::size_t size) {
    return std::hash<std::string_view>()(std::string_view(bytes, size));
}

std::size_t stripeOf(std::uint64_t hash) { return static_cast<std::size_t>(hash >> (64 - theStripeBits)); }

} // namespace

orvek::BlobSPtr SharedLines::line(unsigned version, const char* bytes, std::size_t size) {
    if (version >= theVersions)
        return makeLine(bytes, size);
    const std::uint64_t hash = hashOf(bytes, size);
    Stripe& stripe = stripes_[stripeOf(hash)];
    lockBriefly(stripe.mutex);
    boost::lock_guard<boost::mutex> lock(stripe.mutex, boost::adopt_lock);
    return stripe.take(version, hash, bytes, size);
}

void SharedLines::lines(unsigned version, const Line* lines, std::size_t count, orvek::BlobSPtr* out) {
    if (version >= theVersions) {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = makeLine(lines[i].bytes, lines[i].size);
        return;
    }
    // The lines by stripe, each stripe's in their order, so that the lines
    // of some bytes are still taken in order.
    std::vector<std::uint64_t> hashes(count);
    std::vector<std::uint32_t> starts(theStripes + 1, 0), order(count);
    for (std::size_t i = 0; i < count; ++i) {
        hashes[i] = hashOf(lines[i].bytes, lines[i].size);
        ++starts[stripeOf(hashes[i]) + 1];
    }
    for (std::size_t s = 0; s < theStripes; ++s)
        starts[s + 1] += starts[s];
    std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
    for (std::size_t i = 0; i < count; ++i)
        order[next[stripeOf(hashes[i])]++] = static_cast<std::uint32_t>(i);
    const std::size_t first = version * theStripes / theVersions;
    for (std::size_t k = 0; k < theStripes; ++k) {
        const std::size_t s = (first + k) % theStripes;
        if (starts[s] == starts[s + 1])
            continue;
        Stripe& stripe = stripes_[s];
        lockBriefly(stripe.mutex);
        boost::lock_guard<boost::mutex> lock(stripe.mutex, boost::adopt_lock);
        // Look-ups miss the cache: what the lines a few places on need is
        // asked for ahead.
        const std::uint32_t end = starts[s + 1];
        for (std::uint32_t j = starts[s]; j < end; ++j) {
            if (j + 2 * theAhead < end)
                stripe.prefetchSlot(hashes[order[j + 2 * theAhead]]);
            if (j + theAhead < end)
                stripe.prefetchEntry(hashes[order[j + theAhead]]);
            const std::uint32_t i = order[j];
            out[i] = stripe.take(version, hashes[i], lines[i].bytes, lines[i].size);
        }
    }
}

} // namespace text
