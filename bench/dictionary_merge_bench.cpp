// Three-way merge of large dictionaries: each leg changes, removes and adds
// its own tenth of the keys, and a fifth of the keys hang in dependency
// chains. The time per merge should grow about linearly with the keys. For
// scale, dictionary_read times what any merge must do at least: read every
// key and value of the three versions once; from 10,000 to 100,000 keys the
// inputs outgrow the processor caches, and both times grow faster than the
// keys for that alone.
// Run: build/bench/dictionary_merge_bench (best in a Release build)

#include "core/error/qverror.h"
#include "core/global/global_object_manager.h"
#include "orvek/algorithm/dependency_manager.h"
#include "orvek/algorithm/dictionary_merge.h"
#include "orvek/algorithm/merge_objects_subject.h"
#include "orvek/object/blob.h"
#include "orvek/object/dictionary.h"

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>

#include <string>
#include <vector>

namespace {

// Values compare by checksum alone.
orvek::BlobSPtr value(std::uint64_t checksum) {
    return orvek::BlobPartial::Builder().set_crc(checksum).finalize();
}

struct Version {
    std::vector<std::pair<std::string, orvek::BlobSPtr>> entries;
    orvek::DependencyManagerSPtr links = boost::make_shared<orvek::DependencyManager>();

    orvek::ObjectSPtr dictionary() const {
        orvek::DictionaryPartial::Builder builder;
        builder.set_dependencyManager(links);
        for (const auto& entry : entries)
            builder.mutable_pairs()->push_back(
                orvek::DictionaryPair::Builder().set_key(entry.first).set_value(entry.second).finalize());
        return builder.finalize();
    }
};

// Key i of the base; leg 1 changes keys 10k+1, removes 10k+3 and adds as
// many; leg 2 changes 10k+2, removes 10k+4 and adds as many. In each
// version, keys of one block of five depend on the next key of the block.
void makeVersions(std::size_t count, Version (&versions)[3]) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::string key = "/part/" + std::to_string(i) + ".xml";
        const orvek::BlobSPtr base = value(i + 1);
        versions[0].entries.emplace_back(key, base);
        for (int leg = 1; leg <= 2; ++leg) {
            if (i % 10 == static_cast<std::size_t>(leg + 2))
                continue;
            versions[leg].entries.emplace_back(key,
                                               i % 10 == static_cast<std::size_t>(leg) ? value(count * leg + i) : base);
        }
    }
    for (int leg = 1; leg <= 2; ++leg)
        for (std::size_t i = 0; i < count / 10; ++i)
            versions[leg].entries.emplace_back("/added/" + std::to_string(leg) + "/" + std::to_string(i) + ".xml",
                                               value(count * 10 + leg * count + i));
    for (Version& version : versions) {
        std::vector<orvek::BlobSPtr> byIndex(count);
        for (const auto& entry : version.entries)
            if (entry.first.compare(0, 6, "/part/") == 0)
                byIndex[std::stoul(entry.first.substr(6))] = entry.second;
        for (std::size_t i = 0; i + 1 < count; ++i)
            if (i % 5 != 4 && i % 25 < 5 && byIndex[i] && byIndex[i + 1])
                (void)version.links->addDependency(byIndex[i], byIndex[i + 1]);
    }
}

void mergeDictionaries(benchmark::State& state) {
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    Version versions[3];
    makeVersions(count, versions);
    const orvek::ObjectSPtr base = versions[0].dictionary(), leg1 = versions[1].dictionary(),
                            leg2 = versions[2].dictionary();
    const orvek::MergeObjectsSubjectSPtr subject = boost::make_shared<orvek::MergeObjectsSubject>();
    std::size_t merged = 0;
    for (auto _ : state) {
        orvek::ObjectSPtr out;
        if (qv::isError(orvek::DictionaryMerge::merge3way(subject, base, leg1, leg2, out))) {
            state.SkipWithError(qv::describe(*qv::handleError()).c_str());
            break;
        }
        merged = orvek::DictionaryPartial::downcast(out)->pairs().size();
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
    state.counters["merged_keys"] = static_cast<double>(merged);
}

// Hashes every key and reads every value's checksum once.
void readDictionaries(benchmark::State& state) {
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    Version versions[3];
    makeVersions(count, versions);
    const orvek::ObjectSPtr dictionaries[3] = {versions[0].dictionary(), versions[1].dictionary(),
                                               versions[2].dictionary()};
    for (auto _ : state) {
        std::size_t sum = 0;
        for (const orvek::ObjectSPtr& dictionary : dictionaries)
            for (const orvek::DictionaryPairSPtr& pair : orvek::DictionaryPartial::downcast(dictionary)->pairs())
                sum += std::hash<std::string>()(pair->key()) + pair->value()->crc();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}

BENCHMARK(readDictionaries)
    ->Name("dictionary_read/keys")
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(300000)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(mergeDictionaries)
    ->Name("dictionary_merge3way/keys")
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(300000)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The engine's start-up: pool, logger, memory manager.
    static const char* startArgs[] = {"orvek-dictionary-merge-bench", nullptr};
    glb::GlobalObjectManager manager(1, startArgs);
    if (qv::isError(manager.startupResult()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
