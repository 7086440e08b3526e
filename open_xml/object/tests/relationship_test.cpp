// Relationships: ids and the id generator, lookups, cloning, the meta
// order, and relationships blobs with their CRC-64 and equality.

#include "open_xml/object/relationship.h"
#include "open_xml/object/relationships_blob.h"

#include "core/error/qverror.h"
#include "orvek/object/object_factory.h"

#include <boost/crc.hpp>
#include <gtest/gtest.h>

#include <functional>

namespace relationship_test {

using ooxml::Relationship;
using ooxml::RelationshipId;
using ooxml::RelationshipManager;
using ooxml::RelationshipPartial;
using ooxml::RelationshipSPtr;
using Mode = ooxml::RelationshipPartial::ETargetMode;

// Two types that differ only in their last segment, with image sorting before theme; the meta
// order test relies on that.
const char theImageType[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
const char theThemeType[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme";

RelationshipSPtr relationship(const std::string& id, const std::string& type, const std::string& target,
                              Mode mode = Mode::internal()) {
    return RelationshipPartial::Builder()
        .set_id(RelationshipId(id))
        .set_type(ooxml::RelationshipTypeFactory::create(type))
        .set_targetPath(ooxml::PartPathFactory::create(target))
        .set_targetMode(mode)
        .finalize();
}

// The target is derived from the id, so different ids also give different targets.
RelationshipManager listOf(const std::vector<const char*>& ids) {
    RelationshipManager list;
    for (const char* id : ids)
        list.push_back(relationship(id, theImageType, std::string("/word/media/") + id + ".png"));
    return list;
}

// Primes a generator from the list and draws count ids from it in order, so a test can check both
// the gaps filled and the ids skipped.
std::vector<std::string> freshIds(const RelationshipManager& list, int count) {
    ooxml::RelationshipUniqueIdGenerator generator;
    // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_EQ(qv::ok, RelationshipManager::getRelationshipUniqueIdGenerator(list, generator));
    std::vector<std::string> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(generator.generateRelationshipId().value());
    return ids;
}

TEST(RelationshipTest, IdsAndTheIdGenerator) {
    EXPECT_EQ("rId1", Relationship::getRelationshipId(1).value());
    EXPECT_EQ("rId12", Relationship::getRelationshipId(12).value());
    EXPECT_NE(RelationshipId("rId1"), RelationshipId("rId01"));
    // At the fourth character '1' is less than '2', and the digits after it no longer matter.
    EXPECT_LT(RelationshipId("rId10"), RelationshipId("rId2")) << "byte order";

    struct Row {
        std::vector<const char*> used;
        std::vector<std::string> fresh;
    };
    // Used ids are matched as whole texts. With rId1 and rId3 taken the generator returns rId2 and
    // then jumps to rId4, while rId01, rId1a and image5 block nothing because it never forms these
    // texts.
    const Row rows[] = {
        {{}, {"rId1", "rId2"}},
        {{"rId1", "rId3"}, {"rId2", "rId4"}},
        {{"rId01"}, {"rId1", "rId2"}},
        {{"rId1a", "image5", "rId2"}, {"rId1", "rId3"}},
    };
    for (const Row& row : rows) {
        const RelationshipManager list = listOf(row.used);
        SCOPED_TRACE(::testing::PrintToString(row.fresh));
        // Drawing two ids also shows that the second call goes on from the first and does not
        // repeat it.
        EXPECT_EQ(row.fresh, freshIds(list, 2));
    }
}

TEST(RelationshipTest, CloneAppendsACopyUnderAFreshId) {
    RelationshipManager list = listOf({"rId1", "rId2", "rId3"});
    RelationshipId fresh;
    ASSERT_EQ(qv::ok, list.cloneRelationship(RelationshipId("rId2"), fresh));
    // The counter starts at 1 and finds 1, 2 and 3 taken, so the first free id is rId4.
    EXPECT_EQ("rId4", fresh.value());
    ASSERT_EQ(4u, list.size());
    EXPECT_EQ("rId2", list[1]->id().value()) << "the original stays";
    EXPECT_EQ("rId4", list[3]->id().value());
    // metaEqual leaves out the id, the one field in which the copy differs.
    EXPECT_TRUE(list[3]->metaEqual(list[1]));
    EXPECT_EQ(list[1]->targetPath().get(), list[3]->targetPath().get()) << "shared, not copied";

    // rId2 is free here, but the call needs it as the source, so it fails before an id is drawn.
    // The preset text shows that newId is left alone on failure.
    RelationshipManager other = listOf({"rId1", "rId3"});
    RelationshipId unchanged("keep");
    EXPECT_EQ(qv::null, other.cloneRelationship(RelationshipId("rId2"), unchanged));
    // The failure was expected, so the error state is reset before the test goes on.
    qv::resetError();
    EXPECT_EQ("keep", unchanged.value());
    EXPECT_EQ(2u, other.size());
}

TEST(RelationshipTest, Lookups) {
    RelationshipManager list;
    list.push_back(relationship("rId1", theImageType, "/word/media/a.png"));
    list.push_back(relationship("rId2", theThemeType, "/word/theme/theme1.xml"));
    list.push_back(relationship("rId3", theImageType, "/word/media/b.png"));
    const auto image = ooxml::RelationshipTypeFactory::create(theImageType);

    // Comparing shared pointers checks identity: the lookup returns the list's own object, not a
    // copy.
    EXPECT_EQ(list[1], list.findRelationship(RelationshipId("rId2")));
    EXPECT_FALSE(list.findRelationship(RelationshipId("rId9")));
    // Two relationships have the image type; the one nearer the front is returned.
    EXPECT_EQ(list[0], list.findRelationship(image));
    EXPECT_EQ(list[2], list.findRelationship(image, ooxml::PartPathFactory::create("/word/media/b.png")));
    // Targets are matched by exact bytes, so a change of letter case finds nothing.
    EXPECT_FALSE(list.findRelationship(image, ooxml::PartPathFactory::create("/word/media/B.png")));
    // A longer type that merely begins with a known one is no match.
    EXPECT_FALSE(list.findRelationship(ooxml::RelationshipTypeFactory::create(std::string(theImageType) + "x")));

    const auto typeA = ooxml::RelationshipTypeFactory::create(theImageType);
    // Two separate objects with the same text: the lookups by type above work because they compare
    // text and not pointers.
    EXPECT_NE(typeA.get(), image.get());
    EXPECT_TRUE(typeA->isEqual(image));
}

TEST(RelationshipTest, IndexAnswersWhatTheListSearchAnswers) {
    // Repeated ids and repeated type and target pairs: the first one wins.
    RelationshipManager list;
    list.push_back(relationship("rId1", theImageType, "/word/media/a.png"));
    // A null entry must be skipped both by the search and while the maps are filled.
    list.push_back(RelationshipSPtr());
    // Repeats the type and target of the first entry under another id, so the pair lookup has two
    // candidates.
    list.push_back(relationship("rId2", theImageType, "/word/media/a.png"));
    // Repeats rId1 with another type and target, so the id lookup has two candidates.
    list.push_back(relationship("rId1", theThemeType, "/word/theme/theme1.xml"));
    list.push_back(relationship("rId3", theImageType, "/word/media/a.pngx"));
    // Type and target joined without a separator would give the same text as for the first entry.
    // The type's length in front of the key, 13 larger here, keeps the two apart.
    list.push_back(relationship("rId4", theImageType + std::string("/word/media/a"), ".png"));
    const ooxml::RelationshipIndex index(list);

    // The last two ids are not in the list, so both sides must answer with an empty pointer there.
    for (const char* id : {"rId1", "rId2", "rId3", "rId4", "rId9", ""}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(list.findRelationship(RelationshipId(id)), index.findRelationship(RelationshipId(id)));
    }
    // Besides the stored pairs these include an unknown target and a pair whose type and target
    // both occur, but never in one relationship.
    const std::pair<std::string, const char*> pairs[] = {
        {theImageType, "/word/media/a.png"},           {theImageType, "/word/media/a.pngx"},
        {theImageType, "/word/media/b.png"},           {theThemeType, "/word/theme/theme1.xml"},
        {theImageType + std::string("/word/media/a"), ".png"}, {theThemeType, "/word/media/a.png"},
    };
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.first + " " + pair.second);
        const auto type = ooxml::RelationshipTypeFactory::create(pair.first);
        const auto target = ooxml::PartPathFactory::create(pair.second);
        EXPECT_EQ(list.findRelationship(type, target), index.findRelationship(type, target));
    }
    // The loops only show that both lookups agree; this fixes which of the two rId1 entries they
    // agree on.
    EXPECT_EQ(list[0], index.findRelationship(RelationshipId("rId1")));
    // A null type is answered before a key is made, since making the key would dereference it.
    EXPECT_FALSE(index.findRelationship(ooxml::RelationshipTypeSPtr(), ooxml::PartPathFactory::create("/a")));
}

TEST(RelationshipTest, MetaOrderAndUncheckedTargets) {
    const RelationshipSPtr a = relationship("rId1", theImageType, "/word/media/a.png");
    const RelationshipSPtr sameButId = relationship("rId7", theImageType, "/word/media/a.png");
    const RelationshipSPtr external = relationship("rId1", theImageType, "/word/media/a.png", Mode::external());
    const RelationshipSPtr laterTarget = relationship("rId1", theImageType, "/word/media/b.png");
    // The target "/a" sorts before the others, so a comparison that began with the target would
    // give the opposite sign.
    const RelationshipSPtr laterType = relationship("rId1", theThemeType, "/a");

    EXPECT_TRUE(a->metaEqual(sameButId));
    // Type and target are equal, so the mode decides: internal is 1 and external is 2.
    EXPECT_EQ(-1, a->metaCompare(external)) << "internal first";
    // Swapping the operands flips the sign, as sorting needs.
    EXPECT_EQ(1, external->metaCompare(a));
    EXPECT_EQ(-1, a->metaCompare(laterTarget));
    EXPECT_EQ(-1, a->metaCompare(laterType)) << "the type decides before the target";

    for (const char* target : {"#_Toc1", "#", "NULL"}) {
        SCOPED_TRACE(target);
        EXPECT_TRUE(Relationship::noCheckTargetPath(target));
        EXPECT_TRUE(relationship("rId1", theImageType, target)->noCheckTarget());
    }
    // Near misses: '#' counts only as the first character, and NULL must be the whole text in
    // capitals.
    for (const char* target : {"", "null", "media/#a.png", "/NULL"}) {
        SCOPED_TRACE(target);
        EXPECT_FALSE(Relationship::noCheckTargetPath(target));
    }
    // Without a target the answer is false, and no path is dereferenced on the way.
    EXPECT_FALSE(RelationshipPartial::Builder().set_id(RelationshipId("rId1")).finalize()->noCheckTarget());
    EXPECT_EQ(Mode::internal(), RelationshipPartial::Builder().finalize()->targetMode());
}

// Each setter marks its own field alone, the mode also when set to its
// default; a builder started from a relationship copies values and marks,
// shares type and target, and leaves the original as it was.
TEST(RelationshipTest, BuilderMarksAndCopies) {
    typedef RelationshipPartial::Builder Builder;
    // Gathers the has-bits into one mask through the public exist_ calls, so that a single
    // comparison also catches a setter that marks a second field.
    const auto marks = [](const Relationship& r) {
        return (r.exist_id() ? RelationshipPartial::bitmask_id : 0u) |
               (r.exist_type() ? RelationshipPartial::bitmask_type : 0u) |
               (r.exist_targetPath() ? RelationshipPartial::bitmask_targetPath : 0u) |
               (r.exist_targetMode() ? RelationshipPartial::bitmask_targetMode : 0u);
    };
    // One setter call and the mask it should leave behind; the first row shows that a new builder
    // has nothing marked.
    struct Row {
        const char* name;
        std::function<void(Builder&)> set;
        std::uint32_t marked;
    };
    const Row rows[] = {
        {"nothing", [](Builder&) {}, 0u},
        {"id", [](Builder& b) { b.set_id(RelationshipId("rId3")); }, RelationshipPartial::bitmask_id},
        {"type", [](Builder& b) { b.set_type(ooxml::RelationshipTypeFactory::create(theImageType)); },
         RelationshipPartial::bitmask_type},
        {"target", [](Builder& b) { b.set_targetPath(ooxml::PartPathFactory::create("/a.png")); },
         RelationshipPartial::bitmask_targetPath},
        {"mode", [](Builder& b) { b.set_targetMode(Mode::internal()); }, RelationshipPartial::bitmask_targetMode},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Builder builder;
        row.set(builder);
        const RelationshipSPtr built = builder.finalize();
        EXPECT_EQ(row.marked, marks(*built));
        // Only the row that sets the target may make valid_targetPath true.
        EXPECT_EQ(row.marked == RelationshipPartial::bitmask_targetPath, built->valid_targetPath());
        // Holds in all rows: the mode reads as internal whether it was set to that or never set,
        // and only the mask shows the difference.
        EXPECT_EQ(Mode::internal(), built->targetMode());
    }

    // The mode is external so that a copy which lost it would fall back to internal and be
    // noticed.
    const RelationshipSPtr original = relationship("rId1", theImageType, "/word/media/a.png", Mode::external());
    const RelationshipSPtr renamed = Builder(*original).set_id(RelationshipId("rId9")).finalize();
    EXPECT_EQ("rId1", original->id().value());
    EXPECT_EQ("rId9", renamed->id().value());
    // Comparing raw pointers shows that the type is shared; an equal copy would fail here.
    EXPECT_EQ(original->type().get(), renamed->type().get());
    EXPECT_EQ(original->targetPath().get(), renamed->targetPath().get());
    EXPECT_EQ(Mode::external(), renamed->targetMode());
    EXPECT_EQ(marks(*original), marks(*renamed));

    // The inner finalize returns a temporary pointer that lives to the end of the full expression,
    // so the outer builder may copy from it.
    const RelationshipSPtr copy = Builder(*Builder().set_id(RelationshipId("rId2")).finalize()).finalize();
    EXPECT_EQ(RelationshipPartial::bitmask_id, marks(*copy)) << "unset fields stay unset";
    EXPECT_FALSE(copy->valid_targetPath());
}

// Computes the checksum a second way, with Boost's CRC set up by its parameters: 64 bits, start
// value 0, no final xor and no bit reflection. It dereferences each entry, its type and its
// target, so the lists passed in must have all of them.
std::uint64_t expectedCrc(const std::vector<RelationshipSPtr>& list) {
    boost::crc_optimal<64, 0x42F0E1EBA9EA3693ull, 0, 0, false, false> crc;
    for (const RelationshipSPtr& r : list) {
        // The pointers refer to strings inside the relationship, which the list keeps alive during
        // the loop.
        for (const std::string* text : {&r->id().value(), &r->type()->value(), &r->targetPath()->value()}) {
            crc.process_bytes(text->data(), text->size());
            crc.process_byte(0);
        }
        // The mode goes into the lowest byte and the rest stay 0, which is the little-endian form
        // of the small values 1 and 2.
        const unsigned char mode[8] = {static_cast<unsigned char>(r->targetMode().value()), 0, 0, 0, 0, 0, 0, 0};
        crc.process_bytes(mode, 8);
    }
    return crc.checksum();
}

// Goes through the full builder, whose setter returns the derived type; the chain therefore ends
// in the finalize that computes the checksum.
ooxml::RelationshipsBlobSPtr blobOf(const std::vector<RelationshipSPtr>& list) {
    return ooxml::RelationshipsBlob::Builder().set_relationships(list).finalize();
}

TEST(RelationshipsBlobTest, ChecksumCoversIdsTypesTargetsAndModes) {
    // Set during static initialization, so it can be read before a blob is built.
    EXPECT_TRUE(ooxml::g_init_RelationshipsBlob);
    // An empty list, a single entry, and two entries with different modes and types, so the byte
    // order across entries is covered too.
    const std::vector<std::vector<RelationshipSPtr>> lists = {
        {},
        {relationship("rId1", theImageType, "/word/media/a.png")},
        {relationship("rId1", theImageType, "/word/media/a.png", Mode::external()),
         relationship("rId2", theThemeType, "/word/theme/theme1.xml")},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.size());
        const ooxml::RelationshipsBlobSPtr blob = blobOf(list);
        // Fatal, since comparing a checksum that was never set would say nothing.
        ASSERT_TRUE(blob->exist_crc());
        EXPECT_EQ(expectedCrc(list), blob->crc());
        EXPECT_TRUE(blob->exist_relationships());
    }
    // With a start value of 0 and no bytes fed, the checksum stays 0.
    EXPECT_EQ(0u, blobOf({})->crc());
    EXPECT_TRUE(orvek::ObjectFactory::isA(blobOf({}), orvek::BlobPartial::staticInprocId()));
}

TEST(RelationshipsBlobTest, Equality) {
    const RelationshipSPtr image = relationship("rId1", theImageType, "/word/media/a.png");
    const RelationshipSPtr theme = relationship("rId2", theThemeType, "/word/theme/theme1.xml");
    struct Row {
        const char* name;
        std::vector<RelationshipSPtr> first;
        std::vector<RelationshipSPtr> second;
        bool equal;
    };
    // In the row with other ids the checksum alone makes the difference, as the list comparison
    // ignores ids. Equal copies are separate objects with the same texts, so they must compare by
    // value.
    const Row rows[] = {
        {"both empty", {}, {}, true},
        {"same list", {image, theme}, {image, theme}, true},
        {"equal copies", {image}, {relationship("rId1", theImageType, "/word/media/a.png")}, true},
        {"other order", {image, theme}, {theme, image}, false},
        {"other ids", {image}, {relationship("rId5", theImageType, "/word/media/a.png")}, false},
        {"other length", {image}, {image, theme}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts as the opposite of the expected answer, so an isEqual that never writes its
        // result fails the row.
        bool equal = !row.equal;
        ASSERT_EQ(qv::ok, blobOf(row.first)->isEqual(blobOf(row.second), equal));
        EXPECT_EQ(row.equal, equal);
    }

    // Without checksums the lists alone decide, ids left out.
    const auto bare = [](const std::vector<RelationshipSPtr>& list) {
        // The field layer's builder ends in a finalize that sets no checksum, which leaves the
        // blob test no checksums to tell the two apart.
        return ooxml::RelationshipsBlobPartial::Builder().set_relationships(list).finalize();
    };
    bool equal = false;
    // The same pair of ids would differ through the full builder, because the ids enter the
    // checksum.
    ASSERT_EQ(qv::ok, bare({image})->isEqual(bare({relationship("rId9", theImageType, "/word/media/a.png")}), equal));
    EXPECT_TRUE(equal);

    // A null other is an error and not merely unequal; the returned code has to be checked before
    // the result is used.
    EXPECT_EQ(qv::null, blobOf({})->isEqual(orvek::BlobSPtr(), equal));
    qv::resetError();
}

TEST(RelationshipsBlobTest, ClonesShareTheRelationships) {
    const ooxml::RelationshipsBlobSPtr blob = blobOf({relationship("rId1", theImageType, "/a.png")});
    // The builder copies the list of pointers and finalize computes the checksum anew from it, so
    // the same relationships lead to the same value.
    const ooxml::RelationshipsBlobSPtr copy = ooxml::RelationshipsBlob::Builder(*blob).finalize();
    EXPECT_NE(blob.get(), copy.get());
    // Sharing is sound because a relationship is not changed once it has been handed out.
    EXPECT_EQ(blob->relationships()[0].get(), copy->relationships()[0].get());
    EXPECT_EQ(blob->crc(), copy->crc());
}

} // namespace relationship_test
