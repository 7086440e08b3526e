// Times the three-way merge of sequences of 100,000 items in which each leg
// changed 1% of the items at scattered places (replacements, deletions and
// insertions; the legs' places never meet), against `git merge-file` on the
// same content written as lines.
//
//   sequence_merge_bench [items, default 100000] [runs, default 5]
//
// The items are plain blobs checksummed by their line. Both results are
// checked against the expected merge. The line files are made in a fresh
// temporary folder and removed at the end.

#include "bench/bench_timing.h"
#include "core/global/global_object_manager.h"
#include "orvek/algorithm/merge_objects_subject.h"
#include "orvek/algorithm/sequence_merge.h"
#include "orvek/object/sequence.h"
#include "orvek/results/merged_blob.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

using bench::Clock;
using bench::median;
using bench::millisecondsSince;

// Text lines without their line ends: writeLines() adds a newline to each and readLines() strips
// it again, so lists from both sides can be compared directly.
typedef std::vector<std::string> Lines;

// The three inputs and the merge that both sides must produce. makeSequence() keeps pointers into
// these strings, so the object has to outlive the `texts` map and stay unchanged while the map is
// in use.
struct Inputs {
    Lines base, leg1, leg2, expected;
};

// Each leg edits 1% of the base lines: leg 1 at places 0 mod 4, leg 2 at
// places 2 mod 4, so at least one unchanged line stands between them.
Inputs makeInputs(std::size_t count) {
    // A fixed seed and plain remainders, with no library distribution, give the same inputs for
    // the same count on every run.
    std::mt19937_64 random(7);
    Inputs in;
    for (std::size_t i = 0; i < count; ++i)
        in.base.push_back("line " + std::to_string(i) + " " + std::to_string(random() % 1000000));
    // The order matters: the draw further down casts 1, 2 or 3 to an edit, so `keep` must stay 0
    // and the real edits must follow it without gaps.
    enum Edit { keep, replace, remove, insert };
    std::vector<Edit> edits1(count, keep), edits2(count, keep);
    // 100,000 lines give 1,000 edits per leg; below 200 lines each leg still gets one.
    const std::size_t changes = std::max<std::size_t>(1, count / 100);
    for (int leg = 0; leg < 2; ++leg) {
        std::vector<Edit>& edits = leg == 0 ? edits1 : edits2;
        // Only an accepted place counts, so a rejected draw is simply repeated. The loop ends
        // because about a quarter of the places are open to each leg and only a hundredth is
        // needed; leg 2 needs at least three lines to have a place at all, which main() ensures.
        for (std::size_t made = 0; made < changes;) {
            std::size_t place = random() % count;
            // Rounds down to a multiple of 4, then shifts leg 2 by 2: a draw of 4711 becomes 4708
            // for leg 1 and 4710 for leg 2. Near the end the shift can pass the last line: with 5
            // lines a draw of 4 becomes 6 for leg 2, which the next check rejects.
            place = place - place % 4 + (leg == 0 ? 0 : 2);
            if (place >= count || edits[place] != keep)
                continue;
            edits[place] = static_cast<Edit>(1 + random() % 3);
            ++made;
        }
    }
    // Appends what one edit makes of base line i. Replaced and inserted texts carry the leg's tag
    // and either the base line or its index, so no two edits yield the same line.
    auto apply = [&in](Edit edit, std::size_t i, const char* tag, Lines& out) {
        switch (edit) {
        case keep:
            out.push_back(in.base[i]);
            break;
        case replace:
            out.push_back(in.base[i] + " changed in " + tag);
            break;
        case remove:
            break;
        case insert:
            out.push_back(in.base[i]);
            out.push_back("inserted in " + std::string(tag) + " after " + std::to_string(i));
            break;
        }
    };
    for (std::size_t i = 0; i < count; ++i) {
        apply(edits1[i], i, "leg 1", in.leg1);
        apply(edits2[i], i, "leg 2", in.leg2);
        // No place is edited by both legs, so the expected line is leg 1's edit if there is one
        // and otherwise leg 2's, or the plain base line. The tag must be that of the leg whose
        // edit is taken, or the text would differ from that leg's own line.
        apply(edits1[i] != keep ? edits1[i] : edits2[i], i, edits1[i] != keep ? "leg 1" : "leg 2", in.expected);
    }
    return in;
}

// One blob per line, checksummed by the line; `texts` maps each back.
orvek::SequenceSPtr makeSequence(const Lines& lines, orvek::ObjectPartial::ESourceId source,
                                 std::unordered_map<const orvek::Blob*, const std::string*>& texts) {
    orvek::SequencePartial::Builder builder;
    builder.set_source(source);
    std::vector<orvek::BlobSPtr>& values = *builder.mutable_values();
    values.reserve(lines.size());
    for (const std::string& line : lines) {
        // The checksum depends on the text alone, so equal lines in base and legs get equal
        // checksums although their blobs are separate objects. Setting the lowest bit keeps it
        // from ever being zero.
        values.push_back(orvek::BlobPartial::Builder().set_crc(std::hash<std::string>()(line) | 1u).finalize());
        // The key is the blob's address and the value points into `lines`; the map owns neither,
        // so the sequence and the lines must both stay alive.
        texts[values.back().get()] = &line;
    }
    return builder.finalize();
}

// After a failed write the remaining lines are skipped, but the file is still closed. The result
// of fclose() counts too, because buffered bytes may fail to reach the disk only then.
bool writeLines(const std::string& path, const Lines& lines) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool written = true;
    for (const std::string& line : lines)
        written = written && std::fprintf(file, "%s\n", line.c_str()) > 0;
    return std::fclose(file) == 0 && written;
}

// Runs `git merge-file -p leg1 base leg2 > result`; the time in
// milliseconds, or a negative value when it failed or found conflicts.
double timeGitMergeFile(const std::string& leg1, const std::string& base, const std::string& leg2,
                        const std::string& result) {
    // The time covers starting the process, reading the three files, merging and writing the
    // result, whereas the sequence merge is timed on objects already in memory.
    const Clock::time_point start = Clock::now();
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        const int out = ::open(result.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // _exit() ends the child without flushing output buffers copied from the parent or running
        // its exit handlers.
        if (out < 0 || ::dup2(out, 1) < 0)
            ::_exit(127);
        ::execlp("git", "git", "merge-file", "-p", leg1.c_str(), base.c_str(), leg2.c_str(),
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const double elapsed = millisecondsSince(start);
    // git merge-file exits with the number of conflicts, or an error code, so only 0 means a clean
    // merge.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? elapsed : -1;
}

bool readLines(const std::string& path, Lines& lines) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    lines.clear();
    std::string line;
    // `c` is an int so that EOF stays distinct from a byte of value 255.
    for (int c; (c = std::fgetc(file)) != EOF;) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    std::fclose(file);
    // Text left over here means the last line had no newline; that counts as a failure, since
    // writeLines() ends every line with one.
    return line.empty();
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    // strtoul() and atoi() give 0 for text that is not a number, so such arguments end here as
    // well.
    if (count < 4 || runs <= 0) {
        std::cerr << "usage: sequence_merge_bench [items, at least 4] [runs]\n";
        return 2;
    }
    const char* startArgs[] = {argv[0], nullptr};
    // Declared ahead of the sequences, so it is destroyed after them.
    glb::GlobalObjectManager manager(1, startArgs);
    if (qv::isError(manager.startupResult())) {
        std::cerr << "start-up failed\n";
        return 2;
    }

    const Inputs in = makeInputs(count);
    std::unordered_map<const orvek::Blob*, const std::string*> texts;
    const orvek::SequenceSPtr base = makeSequence(in.base, orvek::ObjectPartial::ESourceId::base(), texts);
    const orvek::SequenceSPtr leg1 = makeSequence(in.leg1, orvek::ObjectPartial::ESourceId::leg1(), texts);
    const orvek::SequenceSPtr leg2 = makeSequence(in.leg2, orvek::ObjectPartial::ESourceId::leg2(), texts);

    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/sequence-bench-XXXXXX";
    // mkdtemp() overwrites the six X characters in place, which is why it gets the string's own
    // buffer; `folder` then holds the real name.
    if (!::mkdtemp(&folder[0])) {
        std::perror("mkdtemp");
        return 2;
    }
    const std::string basePath = folder + "/base", leg1Path = folder + "/leg1", leg2Path = folder + "/leg2";
    const std::string resultPath = folder + "/result";
    // From here on failures set `status` instead of returning, so the files are removed on every
    // path.
    int status = 0;
    if (!writeLines(basePath, in.base) || !writeLines(leg1Path, in.leg1) || !writeLines(leg2Path, in.leg2)) {
        std::cerr << "cannot write the line files in " << folder << "\n";
        status = 2;
    }

    std::vector<double> mergeTimes, gitTimes;
    std::size_t conflicts = 0, merged = 0;
    for (int run = 0; run < runs && status == 0; ++run) {
        const orvek::MergeObjectsSubjectSPtr subject = boost::make_shared<orvek::MergeObjectsSubject>();
        orvek::ObjectSPtr result;
        const Clock::time_point start = Clock::now();
        if (qv::isError(orvek::SequenceMerge::merge3way(subject, base, leg1, leg2, result))) {
            std::cerr << "the merge failed\n" << qv::describe(*qv::getError()) << "\n";
            status = 2;
            break;
        }
        // Taken before the result is checked, so the comparison below is not part of the time.
        mergeTimes.push_back(millisecondsSince(start));

        // The items that stay, in order, must be the expected lines.
        Lines kept;
        conflicts = 0;
        const std::vector<orvek::BlobSPtr>& values = orvek::SequencePartial::downcast(result)->values();
        merged = values.size();
        for (const orvek::BlobSPtr& value : values) {
            const orvek::MergedBlobSPtr item = orvek::MergedBlobPartial::downcast(value);
            conflicts += item->detail().conflict() ? 1 : 0;
            // Removed items stay in the merged sequence and are only marked, so they are skipped
            // here. at() throws if the merge returns a blob that is not one of the input objects.
            if (item->detail().action() != orvek::EMergeAction::removed())
                kept.push_back(*texts.at(item->blob().get()));
        }
        if (kept != in.expected) {
            std::cerr << "the merged sequence differs from the expected merge\n";
            status = 2;
        }
        // Releases the merged sequence outside both timings.
        result.reset();

        const double gitTime = timeGitMergeFile(leg1Path, basePath, leg2Path, resultPath);
        Lines gitLines;
        // The time is tested first, so the output of a failed run is never read.
        if (gitTime < 0 || !readLines(resultPath, gitLines) || gitLines != in.expected) {
            std::cerr << "git merge-file failed or gave another merge\n";
            status = 2;
            break;
        }
        gitTimes.push_back(gitTime);
    }

    if (status == 0) {
        // With status 0 each run has added one time to both lists, and runs is at least 1, so
        // neither is empty.
        const double mergeMedian = median(mergeTimes), gitMedian = median(gitTimes);
        std::printf("items: %zu base, %zu leg 1, %zu leg 2; %d runs\n", in.base.size(), in.leg1.size(),
                    in.leg2.size(), runs);
        std::printf("merged items: %zu (removed ones included), conflicts: %zu\n", merged, conflicts);
        std::printf("sequence merge:      median %8.1f ms\n", mergeMedian);
        // The factor is merge time over git time: 50 ms against 100 ms prints 0.50x, so below 1
        // the sequence merge is faster.
        std::printf("git merge-file -p:   median %8.1f ms  (sequence merge %.2fx)\n", gitMedian,
                    mergeMedian / gitMedian);
    }
    // The files go first because rmdir() removes only an empty folder.
    std::remove(basePath.c_str());
    std::remove(leg1Path.c_str());
    std::remove(leg2Path.c_str());
    std::remove(resultPath.c_str());
    ::rmdir(folder.c_str());
    return status;
}
