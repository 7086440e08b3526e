// The relationships parts of packages written by other tools, read in place
// from the shared corpus.

#include "open_xml/part/relationship_part.h"

#include "core/primitive/tests/corpus_folder.h"
#include "open_xml/part/tests/part_test_support.h"
#include "open_xml/part/tests/relationship_test_support.h"
#include "zip/archive/zip_archive_reader.h"

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>

#include <algorithm>

namespace fs = boost::filesystem;

namespace relationship_corpus_test {

const char theCorpusRelsType[] = "application/vnd.openxmlformats-package.relationships+xml";

// A missing folder gives an empty list instead of an exception, which lets the test skip itself
// when there is no corpus. Subfolders are not searched, and the extension match is case-sensitive,
// so a file ending in .DOCX is passed over.
std::vector<fs::path> packagesIn(const fs::path& dir) {
    std::vector<fs::path> files;
    if (!fs::is_directory(dir))
        return files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string extension = entry.path().extension().string();
        if ((extension == ".docx" || extension == ".pptx") && fs::is_regular_file(entry.path()))
            files.push_back(entry.path());
    }
    // Directory iteration has no defined order; sorting makes the packages run in the same order
    // each time.
    std::sort(files.begin(), files.end());
    return files;
}

// Type, target and mode of each relationship, sorted: what a written part
// must keep of the part it was read from.
std::vector<std::string> withoutIds(const std::vector<ooxml::RelationshipSPtr>& relationships) {
    // Ids are left out because packing may renumber them, and sorting removes any dependence on
    // order. Duplicates stay as separate rows, so two identical relationships collapsing into one
    // would show as a difference.
    std::vector<std::string> rows;
    for (const ooxml::RelationshipSPtr& relationship : relationships) {
        rows.push_back(relationship->type()->value() + " " + relationship->targetPath()->value() + " " +
                       std::to_string(relationship->targetMode().value()));
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Every relationships part reads, explains, renumbers and is written back
// to the same relationships: same types, same resolved targets, same modes.
TEST(RelationshipCorpusTest, EveryRelationshipsPartRoundTrips) {
    const fs::path corpus(dovetel_test::corpusFolder());
    std::vector<fs::path> packages = packagesIn(corpus / "docx");
    const std::vector<fs::path> presentations = packagesIn(corpus / "pptx");
    packages.insert(packages.end(), presentations.begin(), presentations.end());
    if (packages.empty())
        GTEST_SKIP() << "no corpus at " << corpus.string();

    std::size_t parts = 0;
    for (const fs::path& package : packages) {
        SCOPED_TRACE(package.filename().string());
        zip::ZipArchiveReader reader;
        ASSERT_EQ(qv::ok, reader.open(primitive::LocalPathFactory::create(package.string())));
        std::vector<zip::ZipArchiveReader::Files> files;
        ASSERT_EQ(qv::ok, reader.getZipFiles(files));
        // The descriptor manager and the document are made once per package and shared by the
        // handlers of all its relationships parts.
        const auto manager = boost::make_shared<orvek::DescriptorManager>();
        const orvek::DocumentSPtr document = ooxmltest::makeDocument(orvek::ObjectPartial::ESourceId::base(), manager);
        for (const zip::ZipArchiveReader::Files& file : files) {
            const ooxml::PartPathSPtr path = ooxml::PartPathFactory::create(file.path->value());
            bool isRels = false;
            // The archive is walked in full, and entries that are not relationships parts are
            // dropped by their path alone, before anything is uncompressed.
            ASSERT_EQ(qv::ok, ooxml::RelationshipPartMixin::isRelationshipPath(path, isRels));
            if (!isRels)
                continue;
            SCOPED_TRACE(path->value());
            ++parts;
            std::string bytes;
            ASSERT_EQ(qv::ok, reader.uncompress(file.path, bytes));

            // This direct reading, made without a handler, is the reference for the later
            // comparisons.
            std::vector<ooxml::RelationshipSPtr> read;
            ASSERT_EQ(qv::ok, ooxml::RelationshipPart::getRelationships(
                                  ooxmltest::makePart(path->value(), theCorpusRelsType, bytes), read))
                << ooxmltest::takeMessages();
            for (const ooxml::RelationshipSPtr& relationship : read) {
                // Only internal targets must have been resolved to absolute part paths. External
                // ones, and those flagged noCheckTarget, may hold other text.
                if (relationship->targetMode() == ooxml::RelationshipPartial::ETargetMode::internal() &&
                    !relationship->noCheckTarget()) {
                    EXPECT_TRUE(relationship->targetPath()->isAbsolute()) << relationship->targetPath()->value();
                }
            }

            // The handler goes through explain, onPrepared and pack in that order, with the group
            // from explain passed to both later steps. Its manager is compared with the reference
            // straight after explain, before the later steps can change it.
            const ooxml::RelationshipPartSPtr handler =
                boost::make_shared<ooxml::RelationshipPart>(document, path, ooxmltest::packageContext());
            orvek::ObjectSPtr group;
            ASSERT_EQ(qv::ok, handler->explain(ooxmltest::makePart(path->value(), theCorpusRelsType, bytes), {}, {}, group))
                << ooxmltest::takeMessages();
            EXPECT_EQ(ooxmltest::describe(read), ooxmltest::describe(*handler->relationshipManager()));
            ASSERT_EQ(qv::ok, handler->onPrepared(group));
            orvek::ObjectSPtr written;
            ASSERT_EQ(qv::ok, handler->pack(group, written));

            // The packed part is read back by the same function as the input, so both lists were
            // resolved in the same way and can be compared directly.
            std::vector<ooxml::RelationshipSPtr> again;
            ASSERT_EQ(qv::ok, ooxml::RelationshipPart::getRelationships(ooxml::PartPartial::downcast(written), again))
                << ooxmltest::takeMessages();
            EXPECT_EQ(withoutIds(read), withoutIds(again));
            // Every id of the input maps to the id its relationship now has.
            for (const ooxml::RelationshipSPtr& relationship : read) {
                // Thumbnail relationships are exempt from the id mapping only; the comparison of
                // types, targets and modes above still includes them.
                if (ooxml::RelationshipPartMixin::thumbnailType->isEqual(relationship->type()))
                    continue;
                // If the input's rId3 was written as rId1, for example, the index must lead from
                // rId3 to rId1, and the relationship found under rId1 in the written part must
                // match the original one. The assertions stop the test before a missing entry or a
                // null result is dereferenced.
                const auto renamed = handler->remapIndex().find(relationship->id());
                ASSERT_NE(handler->remapIndex().end(), renamed) << relationship->id().value();
                const ooxml::RelationshipSPtr now = ooxml::RelationshipManager::findRelationship(again, renamed->second);
                ASSERT_TRUE(now);
                EXPECT_TRUE(now->metaEqual(relationship));
            }
        }
    }
    // Guards against a loop that passes because it checked next to nothing. With 10 packages at
    // least 11 relationships parts must have been seen, so finding just one in each is not enough.
    EXPECT_GT(parts, packages.size());
}

} // namespace relationship_corpus_test
