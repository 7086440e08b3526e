/*
 * Builds named blobs and sequences for merge tests and turns the results back into short strings
 * that fit in one expectation. Items records the address of each blob it makes, so the object that
 * made the inputs must also read the output; another one would answer "?" for a plain blob. A list
 * of items passes through sequence(), with a shape for the optional parts, into a merge whose
 * result merged() spells out. ConflictRecorder sits beside that path and keeps the conflict
 * notices in order of arrival.
 */
#ifndef DOVETEL_ORVEK_ALGORITHM_TESTS_SEQUENCE_SUPPORT_H
#define DOVETEL_ORVEK_ALGORITHM_TESTS_SEQUENCE_SUPPORT_H

// Named items, sequences of them and readable merged sequences for the
// sequence merge tests.

#include "orvek/algorithm/i_activity_observer.h"
#include "orvek/algorithm/range_manager.h"
#include "orvek/object/blob.h"
#include "orvek/object/complex_blob.h"
#include "orvek/object/data_binary.h"
#include "orvek/object/object_factory.h"
#include "orvek/object/sequence.h"
#include "orvek/results/merged_blob.h"

#include <boost/make_shared.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace orvek_test {

using orvek::BlobSPtr;
using orvek::SequenceSPtr;

// Items are plain blobs whose checksum is a hash of their name: items of
// one name are equal, whatever object they are. As lines, they are
// in-memory binaries of their name, with or without that checksum, or with
// it on every other one.
class Items {
public:
    enum Kind { blobs, lines, checksummedLines, mixedLines };
    Kind kind = blobs;

    BlobSPtr operator()(const std::string& name) {
        // The low bit is forced on so that no name gets checksum 0: a hash of 6 becomes 7, and 7
        // stays 7.
        const std::uint64_t checksum = std::hash<std::string>()(name) | 1u;
        BlobSPtr blob;
        if (kind == blobs) {
            blob = orvek::BlobPartial::Builder().set_crc(checksum).finalize();
        } else {
            orvek::DataBinaryPartial::Builder line;
            line.set_size(name.size()).set_data(primitive::DataFactory::create(name));
            // The parity is that of the number of blobs on record before this one. With
            // mixedLines, a fresh Items making "a b c" gives only b a checksum; items made earlier
            // shift the pattern.
            if (kind == checksummedLines || (kind == mixedLines && names_.size() % 2))
                line.set_crc(checksum);
            blob = line.finalize();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        // The key is a bare address and does not keep the blob alive. If a later blob gets the
        // address of a dead one, its name replaces the old.
        names_[blob.get()] = name;
        return blob;
    }
    // Fresh items, one per name in the blank-separated list.
    std::vector<BlobSPtr> list(const std::string& names) {
        std::vector<BlobSPtr> blobs;
        std::istringstream words(names);
        for (std::string word; words >> word;)
            blobs.push_back((*this)(word));
        return blobs;
    }
    std::string name(const BlobSPtr& blob) const {
        if (!blob)
            return "null";
        {
            // The lock ends with this block because the folded case below calls name() again, and
            // one thread must not lock a std::mutex twice.
            std::lock_guard<std::mutex> lock(mutex_);
            const auto found = names_.find(blob.get());
            if (found != names_.end())
                return found->second;
        }
        // A folded run: its members' names in brackets.
        if (orvek::ObjectFactory::isA(*blob, orvek::ComplexBlobPartial::staticInprocId())) {
            // A run of a and b gives "[a b]", and a run inside a run nests its brackets. The
            // opening bracket already counts as one character, hence the test for more than 1.
            std::string text = "[";
            for (const BlobSPtr& member : orvek::ComplexBlobPartial::downcast(blob)->blobs())
                text += (text.size() > 1 ? " " : "") + name(member);
            return text + "]";
        }
        return "?";
    }
    std::string names(const std::vector<BlobSPtr>& blobs) const {
        std::string text;
        for (const BlobSPtr& blob : blobs)
            text += (text.empty() ? "" : " ") + name(blob);
        return text;
    }
    // A merged sequence as "name:action:source" per item, "!" for a conflict.
    std::string merged(const orvek::ObjectSPtr& sequence) const {
        std::string text;
        for (const BlobSPtr& value : orvek::SequencePartial::downcast(sequence)->values()) {
            const orvek::MergedBlobSPtr item = orvek::MergedBlobPartial::downcast(value);
            text += (text.empty() ? "" : " ") + name(item->blob()) + ":" + item->detail().action().shortName() +
                    ":" + item->detail().source().shortName() + (item->detail().conflict() ? "!" : "");
        }
        return text;
    }

private:
    mutable std::mutex mutex_;
    std::map<const orvek::Blob*, std::string> names_;
};

// A default shape leaves out every optional part but the source, which sequence() sets even when
// it is invalid.
struct SequenceShape {
    orvek::ObjectPartial::ESourceId source = orvek::ObjectPartial::ESourceId::invalid();
    bool trackable = false;
    std::vector<std::pair<unsigned long, unsigned long>> ranges;
    orvek::DescriptorSPtr subsequenceDescriptor;
    orvek::DescriptorSPtr descriptor;
};

inline SequenceSPtr sequence(const std::vector<BlobSPtr>& values, const SequenceShape& shape = SequenceShape()) {
    orvek::SequencePartial::Builder builder;
    builder.set_source(shape.source).set_values(values);
    if (shape.descriptor)
        builder.set_descriptor(shape.descriptor);
    if (shape.trackable)
        builder.set_properties(orvek::SequencePartial::EProperties::trackable());
    // Without ranges no manager is set at all, rather than an empty one.
    if (!shape.ranges.empty()) {
        const orvek::RangeManagerSPtr manager = boost::make_shared<orvek::RangeManager>();
        for (const auto& range : shape.ranges)
            (void)manager->addRange(range.first, range.second);
        builder.set_rangeManager(manager);
    }
    if (shape.subsequenceDescriptor)
        builder.set_subsequenceDescriptor(shape.subsequenceDescriptor);
    return builder.finalize();
}

// Records every blob conflict notice as "first-last"; answers `code`.
class ConflictRecorder : public orvek::IActivityObserver {
public:
    qv::ECode code = qv::ok;
    std::vector<std::string> notices;

    // The number of items follows the range: first 1, last 3 and four items give "1-3/4". The
    // notice is stored before the code is looked at, so a failing answer leaves its notice too.
    qv::ECode onBlobConflict(std::size_t first, std::size_t last, const std::vector<BlobSPtr>& items) override {
        notices.push_back(std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(items.size()));
        if (code != qv::ok)
            return QV_FAIL(code, "recorder answer");
        return qv::ok;
    }
};

} // namespace orvek_test

#endif
