#ifndef DOVETEL_TEXT_SHARED_LINES_H
#define DOVETEL_TEXT_SHARED_LINES_H

// The line objects of the versions of one merge, shared between them: a
// version takes an equal line that another version already made instead of
// making its own, so the lines the versions have in common are held once.
// A version's own lines stay distinct objects: its k-th line of some bytes
// is the k-th object made for those bytes, which no other line of the same
// version gets. Safe for the versions to explain at the same time.

#include "orvek/object/blob.h"

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <memory>

namespace text {

class SharedLines {
public:
    // Versions are numbered from 0.
    static constexpr unsigned theVersions = 3;

    SharedLines();
    ~SharedLines();
    SharedLines(const SharedLines&) = delete;
    SharedLines& operator=(const SharedLines&) = delete;

    // The line object of `size` bytes at `bytes` for one version: the one
    // another version made for the same occurrence of these bytes, or a new one.
    orvek::BlobSPtr line(unsigned version, const char* bytes, std::size_t size);

    // The line objects of consecutive lines of one version, as line() gives
    // them one by one, into out[0, count): each stripe of the table is
    // locked once for all of them, the versions taking the stripes in
    // different orders.
    struct Line {
        const char* bytes;
        std::size_t size;
    };
    void lines(unsigned version, const Line* lines, std::size_t count, orvek::BlobSPtr* out);

    // A new line object (an in-memory binary with its size), shared by nobody.
    static orvek::BlobSPtr makeLine(const char* bytes, std::size_t size);

private:
    struct Stripe;
    std::unique_ptr<Stripe[]> stripes_;
};

typedef boost::shared_ptr<SharedLines> SharedLinesSPtr;

} // namespace text

#endif
