// Times a whole-file three-way merge of three large files in which leg 1
// changed one byte near the end, against `cmp` over base and leg 1.
//
//   whole_file_merge_bench [size in MB, default 200] [runs, default 5]
//
// The files are made in a fresh temporary folder and removed at the end.
// Both sides read files that are already in the page cache.

#include "bench/bench_timing.h"
#include "core/global/global_object_manager.h"
#include "orvek/document/output_document.h"
#include "orvek/merge_project.h"
#include "orvek/system/global_thread_pool.h"
#include "orvek/tests/whole_file_document.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using bench::Clock;
using bench::median;
using bench::millisecondsSince;

long long bytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

bool writeFile(const std::string& path, const std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// Runs `cmp -s a b`; the time in milliseconds, or a negative value.
double timeCmp(const std::string& a, const std::string& b) {
    const Clock::time_point start = Clock::now();
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        ::execlp("cmp", "cmp", "-s", a.c_str(), b.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const double elapsed = millisecondsSince(start);
    // cmp answers 1 for files that differ, as these do.
    return WIFEXITED(status) && WEXITSTATUS(status) == 1 ? elapsed : -1;
}

// Abandoned comparisons of the previous merge may still run: let them end.
void waitForQuietPool() {
    const Clock::time_point limit = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < limit &&
           orvek::gThreadPool->runningCount() + orvek::gThreadPool->startingCount() >
               orvek::gThreadPool->idleCount())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    if (megabytes == 0 || runs <= 0) {
        std::cerr << "usage: whole_file_merge_bench [size in MB] [runs]\n";
        return 2;
    }

    const char* startArgs[] = {argv[0], nullptr};
    glb::GlobalObjectManager manager(1, startArgs);
    if (qv::isError(manager.startupResult())) {
        std::cerr << "start-up failed\n";
        return 2;
    }

    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/whole-file-bench-XXXXXX";
    if (!::mkdtemp(&folder[0])) {
        std::perror("mkdtemp");
        return 2;
    }
    const std::string base = folder + "/base", leg1 = folder + "/leg1", leg2 = folder + "/leg2";
    const std::string result = folder + "/result";

    {
        std::string bytes(megabytes << 20, '\0');
        std::mt19937_64 random(42);
        for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
            const std::uint64_t word = random();
            std::copy(reinterpret_cast<const char*>(&word), reinterpret_cast<const char*>(&word) + 8, &bytes[i]);
        }
        bool written = writeFile(base, bytes) && writeFile(leg2, bytes);
        bytes[bytes.size() - 100] ^= 0x5a;
        written = written && writeFile(leg1, bytes);
        if (!written) {
            std::cerr << "cannot write the input files in " << folder << "\n";
            return 2;
        }
    }

    std::vector<double> mergeTimes, saveTimes, cmpTimes;
    long long mostRead = 0;
    int status = 0;
    for (int run = 0; run < runs && status == 0; ++run) {
        waitForQuietPool();
        const double cmpTime = timeCmp(base, leg1);
        if (cmpTime < 0) {
            std::cerr << "cmp did not run\n";
            status = 2;
            break;
        }
        cmpTimes.push_back(cmpTime);

        // Replacing an earlier 200 MB result costs the file system more than
        // writing a new one: remove it first, outside the timing.
        std::remove(result.c_str());
        auto project = boost::make_shared<orvek::MergeProject>();
        project->setBaseDocument(boost::make_shared<orvek_test::WholeFileDocument>(base));
        project->setLeg1Document(boost::make_shared<orvek_test::WholeFileDocument>(leg1));
        project->setLeg2Document(boost::make_shared<orvek_test::WholeFileDocument>(leg2));
        orvek::OutputDocumentSPtr output;
        const long long readBefore = bytesRead();
        const Clock::time_point start = Clock::now();
        if (qv::isError(project->execute(output)) || !output) {
            std::cerr << "the merge failed\n";
            status = 2;
            break;
        }
        mergeTimes.push_back(millisecondsSince(start));
        if (qv::isError(output->save(primitive::LocalPathFactory::create(result)))) {
            std::cerr << "the save failed\n";
            status = 2;
            break;
        }
        saveTimes.push_back(millisecondsSince(start));
        if (project->hasConflicts()) {
            std::cerr << "unexpected conflict\n";
            status = 2;
        }
        output.reset();
        project.reset();
        waitForQuietPool();
        mostRead = std::max(mostRead, bytesRead() - readBefore);
    }

    // cmp answers 0 for equal files, which timeCmp reports as a failure.
    if (status == 0 && timeCmp(result, leg1) >= 0) {
        std::cerr << "the result differs from leg 1\n";
        status = 2;
    }
    if (status == 0) {
        const double cmpMedian = median(cmpTimes);
        const double mergeMedian = median(mergeTimes);
        const double saveMedian = median(saveTimes);
        std::printf("inputs: 3 x %zu MB, %d runs\n", megabytes, runs);
        std::printf("cmp base leg1:        median %8.1f ms\n", cmpMedian);
        std::printf("merge (execute):      median %8.1f ms  (%.2fx cmp)\n", mergeMedian, mergeMedian / cmpMedian);
        std::printf("merge and save:       median %8.1f ms  (%.2fx cmp)\n", saveMedian, saveMedian / cmpMedian);
        std::printf("bytes read per merge: at most %lld (inputs: %zu)\n", mostRead, 3 * (megabytes << 20));
    }
    std::remove(base.c_str());
    std::remove(leg1.c_str());
    std::remove(leg2.c_str());
    std::remove(result.c_str());
    ::rmdir(folder.c_str());
    return status;
}
