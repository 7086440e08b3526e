#ifndef DOVETEL_CORE_PRIMITIVE_TESTS_FAILING_WRITE_H
#define DOVETEL_CORE_PRIMITIVE_TESTS_FAILING_WRITE_H

// While it lives, result files are written at most `chunk` bytes per call
// and the write call numbered `failAt` (from 1) fails with ENOSPC.

#include "core/primitive/system/result_file.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace primitive {
namespace test {

class FailingWrite {
public:
    FailingWrite(int failAt, std::size_t chunk) {
        failAt_ = failAt;
        chunk_ = chunk;
        calls_ = 0;
        setResultWriteCall(&FailingWrite::call);
    }
    ~FailingWrite() { setResultWriteCall(nullptr); }
    FailingWrite(const FailingWrite&) = delete;
    FailingWrite& operator=(const FailingWrite&) = delete;

    // Write calls made so far.
    static int calls() { return calls_; }

private:
    static ssize_t call(int fd, const void* bytes, std::size_t size) {
        if (++calls_ == failAt_) {
            errno = ENOSPC;
            return -1;
        }
        return ::write(fd, bytes, std::min(size, chunk_));
    }

    static inline int failAt_ = 0;
    static inline std::size_t chunk_ = 0;
    static inline int calls_ = 0;
};

} // namespace test
} // namespace primitive

#endif
