/*
 * Checks the checksum and the equality of a blob made of other blobs. The helpers build members
 * with a chosen checksum, without one, or with real bytes, and complex() joins them through the
 * builder, whose finalize() leaves the checksum ready to read. The tables then cover null members,
 * order, length and nesting, and the last tests follow a member's failure upwards and a builder
 * started from an existing blob.
 */
#include "orvek/object/complex_blob.h"
#include "orvek/object/data_binary.h"
#include "orvek/object/file_binary.h"
#include "orvek/system/tests/engine_environment.h"

#include "core/error/qverror.h"

#include <gtest/gtest.h>

namespace complex_blob_test {

using orvek::BlobSPtr;
using orvek::ComplexBlob;
using orvek::ComplexBlobSPtr;

// Sets a checksum without any content behind it, so a test can choose the value that enters the
// combined checksum.
BlobSPtr withCrc(std::uint64_t crc) { return orvek::BlobPartial::Builder().set_crc(crc).finalize(); }
BlobSPtr noCrc() { return orvek::BlobPartial::Builder().finalize(); }
BlobSPtr dataBlob(const std::string& text) {
    return orvek::DataBinaryPartial::Builder().set_data(primitive::DataFactory::create(text)).finalize();
}

ComplexBlobSPtr complex(const std::vector<BlobSPtr>& members) {
    ComplexBlob::Builder builder;
    builder.set_blobs(members);
    return builder.finalize();
}

TEST(ComplexBlob, ChecksumOfTheMembers) {
    struct Row {
        const char* name;
        std::vector<BlobSPtr> members;
        bool hasCrc;
        std::uint64_t crc;
    } rows[] = {
        {"no members", {}, false, 0},
        {"one null member", {BlobSPtr()}, true, 0x99A8D79702089644ull},
        {"one member with checksum 1", {withCrc(1)}, true, 0x6E4D3E593561EE88ull},
        {"a member without a checksum", {withCrc(1), noCrc()}, false, 0},
        // CRC-64/ECMA-182 of zero bytes is 0: no checksum then.
        {"a zero value", {withCrc(0)}, false, 0},
    };
    // A null member still counts and gives a checksum of its own, while one member without a
    // checksum leaves the whole without: {1, none} yields no checksum even though the first member
    // has one. Where exist_crc() is false, crc() reads as 0.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ComplexBlobSPtr blob = complex(row.members);
        EXPECT_EQ(row.hasCrc, blob->exist_crc());
        EXPECT_EQ(row.crc, blob->crc());
    }
}

TEST(ComplexBlob, Equality) {
    struct Row {
        const char* name;
        ComplexBlobSPtr first, second;
        bool equal;
    } rows[] = {
        {"no members", complex({}), complex({}), true},
        {"null members", complex({BlobSPtr()}), complex({BlobSPtr()}), true},
        {"null against a member", complex({BlobSPtr(), dataBlob("a")}), complex({dataBlob("b"), dataBlob("a")}), false},
        {"different lengths", complex({dataBlob("a")}), complex({dataBlob("a"), dataBlob("a")}), false},
        {"members decide without checksums", complex({dataBlob("a"), dataBlob("b")}),
         complex({dataBlob("a"), dataBlob("b")}), true},
        {"other order", complex({dataBlob("a"), dataBlob("b")}), complex({dataBlob("b"), dataBlob("a")}), false},
        {"different checksums", complex({withCrc(1)}), complex({withCrc(2)}), false},
        {"nested", complex({complex({dataBlob("a")})}), complex({complex({dataBlob("a")})}), true},
        {"nested, other bytes", complex({complex({dataBlob("a")})}), complex({complex({dataBlob("z")})}), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts as the opposite of the expected answer, so a call that returns ok without writing
        // the result fails.
        bool equal = !row.equal;
        ASSERT_EQ(qv::ok, row.first->isEqual(row.second, equal));
        EXPECT_EQ(row.equal, equal);
    }
    bool equal = true;
    // A blob of another type is simply unequal, not an error, even when both sides are empty.
    EXPECT_EQ(qv::ok, complex({})->isEqual(dataBlob(""), equal));
    EXPECT_FALSE(equal);
}

TEST(ComplexBlob, AMemberFailurePassesUpWithLocations) {
    const BlobSPtr missing = orvek::FileBinaryPartial::Builder()
                                 .set_path(primitive::LocalPathFactory::create("/nonexistent/x"))
                                 .finalize();
    const BlobSPtr missing2 = orvek::FileBinaryPartial::Builder()
                                  .set_path(primitive::LocalPathFactory::create("/nonexistent/y"))
                                  .finalize();
    bool equal = false;
    // The files do not exist and the blobs have no checksum set, so comparing them fails. That
    // failure must come out as an error code instead of as "not equal", and the location stack
    // must name the complex blob's source among the places passed.
    EXPECT_EQ(qv::systemError, complex({missing})->isEqual(complex({missing2}), equal));
    qv::ErrorSPtr report = qv::handleError();
    ASSERT_TRUE(report);
    EXPECT_NE(std::string::npos, report->locationStack().find("complex_blob.cpp"));
}

TEST(ComplexBlob, ABuilderFromAnExistingBlobRecomputesTheChecksum) {
    const ComplexBlobSPtr first = complex({withCrc(1)});
    ComplexBlob::Builder builder(*first);
    // Changes the builder's own list only: first keeps its single member and its checksum. The
    // copied checksum would now be stale, so finalize() has to compute it again, and the result
    // must equal that of a blob built afresh from the same two members.
    builder.mutable_blobs()->push_back(BlobSPtr());
    const ComplexBlobSPtr second = builder.finalize();
    EXPECT_EQ(0x6E4D3E593561EE88ull, first->crc());
    EXPECT_TRUE(second->exist_crc());
    EXPECT_EQ(complex({withCrc(1), BlobSPtr()})->crc(), second->crc());
    EXPECT_NE(first->crc(), second->crc());
    EXPECT_EQ(2u, second->blobs().size());
}

} // namespace complex_blob_test
