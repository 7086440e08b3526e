/*
 * Checks how lists of text are split into data binaries and joined again, how groups find and
 * release their members, and which defaults and clone rules the collection and smart types keep.
 * The split tests share one path: split() calls Set::splitArbitraryList and bytesOf() turns each
 * item back into a string. A table fixes chosen cases, regular expressions act as a second
 * implementation for random texts, and large inputs stress the same path. The group tests count
 * destructor runs to tell deferred destruction from immediate.
 */
#include "orvek/algorithm/dependency_manager.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/object/data_binary.h"
#include "orvek/object/dictionary.h"
#include "orvek/object/group.h"
#include "orvek/object/object_factory.h"
#include "orvek/object/set.h"
#include "orvek/object/smarts/smart_date.h"
#include "orvek/object/smarts/smart_number.h"
#include "orvek/object/smarts/smart_object.h"
#include "orvek/object/smarts/smart_plain_text.h"
#include "orvek/system/global_memory_manager.h"
#include "orvek/system/tests/engine_environment.h"

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/make_shared.hpp>
#include <boost/regex.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <random>

namespace collections_test {

using orvek::BlobSPtr;
using orvek::ObjectFactory;
using orvek::ObjectSPtr;
typedef std::vector<std::string> Texts;

// A null data pointer is read as an empty string, so an item without data and an item of zero
// bytes look the same to the callers. The EXPECT records a failure but lets the caller go on.
std::string bytesOf(const BlobSPtr& item) {
    primitive::DataSPtr data;
    EXPECT_EQ(qv::ok, orvek::BinaryPartial::downcast(item)->obtainData(data));
    return data ? data->bytes() : std::string();
}

Texts split(const std::string& text) {
    std::vector<BlobSPtr> items;
    EXPECT_EQ(qv::ok, orvek::Set::splitArbitraryList(text, orvek::DescriptorSPtr(), items));
    Texts seen;
    for (const BlobSPtr& item : items)
        seen.push_back(bytesOf(item));
    return seen;
}

// Two readings compete for a text. If all of it is quoted items with at most one comma or
// semicolon between neighbours, the quotes are stripped; otherwise it is cut at separators and the
// quotes stay. For example, "a" x "b" fails the quoted form because of the x and, holding no
// comma, semicolon or line break, comes back as one item.
TEST(SetListTest, SplitsQuotedAndSeparatedLists) {
    struct Row {
        const char* name;
        std::string text;
        Texts items;
    } rows[] = {
        {"quoted, separated by a comma and by a semicolon", "\"a\", \"b c\";\"d\"", {"a", "b c", "d"}},
        {"quoted, separated by white space, with a separator at the end", "\"a\" \"b\" ;", {"a", "b"}},
        {"quoted items may hold separators", "\"a, b\" \"c\"", {"a, b", "c"}},
        {"an empty quoted item", "\"\"", {""}},
        {"a word between quoted items is kept: the text is a separated list", "\"a\" x \"b\"", {"\"a\" x \"b\""}},
        {"an unmatched quote: separated", "\"a\", \"b", {"\"a\"", "\"b"}},
        {"quoted items back to back", "\"a\"\"b\"", {"a", "b"}},
        {"two separators between quoted items: separated", "\"a\",;\"b\"", {"\"a\"", ";\"b\""}},
        {"separated by comma and semicolon", "a, b ;c", {"a", "b", "c"}},
        {"no empty item: the second comma starts the next", "a,,b", {"a", ",b"}},
        {"lines", "a\nb", {"a", "b"}},
        {"Windows lines", "a\r\nb", {"a", "b"}},
        {"a line break at the end is read as a last item", "a\nb\n", {"a", "b", "\n"}},
        {"white space before a line end stays in the item", "a  \nb", {"a  ", "b"}},
        {"white space before the end stays in the item", "a, b  ", {"a", "b  "}},
        {"a separator at the end", "a, b, ", {"a", "b"}},
        {"only white space: its last character", "   ", {" "}},
        {"empty", "", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.items, split(row.text));
    }
}

TEST(SetListTest, ItemsAreDataBinariesWithTheGivenDescriptor) {
    const orvek::DescriptorSPtr descriptor = orvek::DescriptorFactory::create("list item");
    // The vector starts with one unrelated blob, so a splitter that appended would leave three
    // items and fail the count below.
    std::vector<BlobSPtr> items{orvek::DataBinaryPartial::Builder().finalize()};
    ASSERT_EQ(qv::ok, orvek::Set::splitArbitraryList("a;b", descriptor, items));
    ASSERT_EQ(2u, items.size()) << "the output is emptied first";
    for (const BlobSPtr& item : items) {
        EXPECT_EQ(orvek::DataBinaryPartial::staticInprocId(), item->runtimeInprocId());
        EXPECT_EQ(descriptor, item->descriptor());
        EXPECT_FALSE(item->exist_source());
        EXPECT_FALSE(item->exist_crc());
    }
}

// The list syntax written as regular expressions, run on many short texts
// over a small alphabet: the quoted form (items without quotes, nothing but
// a separator between them) and the separated form must split exactly as
// the expressions do.
TEST(SetListTest, SplitsAsTheListExpressionsDo) {
    // Describes the whole text: a quoted item, further ones each preceded by at most one comma or
    // semicolon with optional white space, then an optional separator or white space at the end.
    // In "a",;"b" the second separator has no place, so that text falls to the separated form.
    const boost::regex quotedList("^\"([^\"]*)\"((\\s*[,;]\\s*|\\s*)\"([^\"]*)\")*(\\s*[,;]\\s*|\\s+)?$");
    const boost::regex quotedItem("\"(.*?)\"");
    // The group needs at least one character, which is why a,,b gives a and then ,b: the first
    // comma is consumed as separator, the second has to serve as content. Boost lets $ match
    // before a line break inside the text, so a line end closes an item too. White space before it
    // stays in the item, since the trailing \s* applies only around a comma or semicolon.
    const boost::regex separatedItem("\\s*(.+?)(\\s*[,;]\\s*|$)");
    // Picks the item expression by matching the full text first; both expressions keep the item in
    // group 1, so one loop serves either.
    const auto expected = [&](const std::string& text) {
        Texts items;
        const boost::regex& item = boost::regex_match(text, quotedList) ? quotedItem : separatedItem;
        for (boost::sregex_iterator it(text.begin(), text.end(), item), end; it != end; ++it)
            items.push_back((*it)[1].str());
        return items;
    };
    const std::string alphabet = "a\",; \n\r\t\f\v";
    // The fixed seed makes every run try the same texts, so a failure can be repeated.
    std::mt19937 random(20240601);
    for (int round = 0; round < 20000; ++round) {
        std::string text(random() % 9, ' ');
        for (char& c : text)
            c = alphabet[random() % alphabet.size()];
        SCOPED_TRACE(::testing::PrintToString(text));
        ASSERT_EQ(expected(text), split(text));
    }
}

// Texts that make a backtracking matcher explode are split in one pass.
TEST(SetListTest, CraftedAndLongTextsSplitInOnePass) {
    // 100000 quotes pair up to 50000 empty quoted items, back to back without a separator.
    const std::string quotes(100000, '"');
    const Texts quoted = split(quotes);
    EXPECT_EQ(50000u, quoted.size());
    EXPECT_TRUE(quoted.front().empty());

    // This text fits the quoted form for 250000 characters and fails it only at the final y, so
    // the decision between the two forms falls at the very end.
    std::string spaced;
    for (int i = 0; i < 50000; ++i)
        spaced += "\"x\"  ";
    spaced += "y";
    const Texts separated = split(spaced);
    ASSERT_EQ(1u, separated.size()) << "the trailing y makes the whole a single separated item";
    // Compared inside EXPECT_TRUE so that a failure does not print two strings of 250001
    // characters.
    EXPECT_TRUE(spaced == separated.front());

    std::string many;
    for (int i = 0; i < 100000; ++i)
        many += "item, ";
    EXPECT_EQ(100000u, split(many).size());
    EXPECT_EQ(1u, split(std::string(1 << 20, ' ') + "z").size());
}

TEST(SetListTest, JoinsWithCommaAndBlank) {
    const auto item = [](const std::string& text) {
        return orvek::DataBinaryPartial::Builder().set_data(primitive::DataFactory::create(text)).finalize();
    };
    struct Row {
        const char* name;
        Texts items;
        std::string joined;
    } rows[] = {
        {"two items", {"a", "b"}, "a, b"},
        {"an empty item first leaves no separator", {"", "b"}, "b"},
        {"an empty item last leaves one", {"a", ""}, "a, "},
        {"nothing", {}, ""},
    };
    // The rows fix that a separator goes in only when the text joined so far is not empty. With
    // {"", "b"} it is still empty before b, so none appears; with {"a", ""} it is "a", so one is
    // written before the empty item.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<BlobSPtr> items;
        for (const std::string& text : row.items)
            items.push_back(item(text));
        // Old content must be replaced, also by the empty list, which has to leave an empty
        // string.
        std::string joined = "old";
        ASSERT_EQ(qv::ok, orvek::Set::joinAsCSV(items, joined));
        EXPECT_EQ(row.joined, joined);
    }
    std::string joined;
    // A plain blob is no binary and so has no bytes to join, which is told apart from a null item
    // by the return code.
    EXPECT_EQ(qv::mismatch, orvek::Set::joinAsCSV({orvek::BlobPartial::Builder().finalize()}, joined));
    EXPECT_TRUE(qv::handleError());
    EXPECT_EQ(qv::null, orvek::Set::joinAsCSV({BlobSPtr()}, joined));
    EXPECT_TRUE(qv::handleError());
}

// Counts destructions of its instances.
class TrackedMember : public orvek::Object {
public:
    // Keeps a reference, so the counter has to outlive the instances, including one whose
    // destruction is deferred. It is atomic because a pool thread may do the counting.
    explicit TrackedMember(std::atomic<int>& destroyed) : destroyed_(destroyed) {}
    ~TrackedMember() override { ++destroyed_; }

private:
    std::atomic<int>& destroyed_;
};

TEST(GroupTest, FindsAMemberByItsDescriptorObject) {
    const orvek::DescriptorSPtr wanted = orvek::DescriptorFactory::create("body");
    // Has the same text as the wanted descriptor but is another object, so the member carrying it
    // must be passed over. The null member placed first in the group must be skipped rather than
    // dereferenced.
    const orvek::DescriptorSPtr sameText = orvek::DescriptorFactory::create("body");
    const ObjectSPtr first = orvek::DataBinaryPartial::Builder().set_descriptor(sameText).finalize();
    const ObjectSPtr second = orvek::DataBinaryPartial::Builder().set_descriptor(wanted).finalize();
    const orvek::GroupSPtr group =
        orvek::GroupPartial::Builder().set_values({ObjectSPtr(), first, second}).finalize();
    ObjectSPtr found;
    ASSERT_EQ(qv::ok, group->findObject(wanted, found));
    EXPECT_EQ(second, found);
    const orvek::DescriptorSPtr other = orvek::DescriptorFactory::create("body");
    // A miss does not clear the output, so callers have to go by the return code and not by
    // whether found is null.
    EXPECT_EQ(qv::notFound, group->findObject(other, found));
    EXPECT_EQ(second, found) << "left as it was";
    const qv::ErrorSPtr report = qv::handleError();
    ASSERT_TRUE(report);
    EXPECT_EQ("", report->messageStack());
}

// The two builders yield the same pointer type but differ once the last reference goes:
// Group::Builder has the group queued with the memory manager, GroupPartial::Builder has it
// destroyed on the spot. The member dies with its group, so the counter shows which happened.
TEST(GroupTest, GroupsFromItsOwnBuilderAreDestroyedLaterOnThePool) {
    ASSERT_TRUE(orvek::gMemoryManager);
    std::atomic<int> destroyed{0};
    {
        orvek::GroupSPtr deferred =
            orvek::Group::Builder().set_values({boost::make_shared<TrackedMember>(destroyed)}).finalize();
        deferred.reset();
    }
    EXPECT_EQ(0, destroyed.load()) << "queued, not destroyed";
    // Must come before the next check: the count moves from 0 to 1 only through this call.
    ASSERT_EQ(qv::ok, orvek::gMemoryManager->free(0));
    EXPECT_EQ(1, destroyed.load());

    orvek::GroupSPtr plain =
        orvek::GroupPartial::Builder().set_values({boost::make_shared<TrackedMember>(destroyed)}).finalize();
    plain.reset();
    EXPECT_EQ(2, destroyed.load()) << "the generated builder's groups go at once";
}

TEST(CollectionTypesTest, AreRegisteredAndCloneWithTheirFields) {
    const orvek::InprocId object = orvek::ObjectPartial::staticInprocId();
    for (const orvek::InprocId type :
         {orvek::DictionaryPartial::staticInprocId(), orvek::GroupPartial::staticInprocId(),
          orvek::SetPartial::staticInprocId(), orvek::SmartDatePartial::staticInprocId(),
          orvek::SmartNumberPartial::staticInprocId(), orvek::SmartObjectPartial::staticInprocId(),
          orvek::SmartPlainTextPartial::staticInprocId()}) {
        EXPECT_TRUE(ObjectFactory::isParent(object, type));
        EXPECT_FALSE(ObjectFactory::isParent(type, type));
    }
    EXPECT_STREQ("orvek.object.DictionaryPair", orvek::DictionaryPair::inprocName);
    EXPECT_STREQ("orvek.object.smarts.SmartPlainText", orvek::SmartPlainTextPartial::inprocName);

    // A clone shares the pairs and the dependency manager.
    const auto manager = boost::make_shared<orvek::DependencyManager>();
    const orvek::DictionaryPairSPtr pair = orvek::DictionaryPair::Builder()
                                               .set_key("k")
                                               .set_value(orvek::DataBinaryPartial::Builder().finalize())
                                               .finalize();
    const orvek::DictionarySPtr dictionary = orvek::DictionaryPartial::Builder()
                                                 .set_type(orvek::DictionaryPartial::EType::mixture())
                                                 .set_pairs({pair})
                                                 .set_dependencyManager(manager)
                                                 .finalize();
    orvek::DictionaryPartial::Builder copy(*dictionary);
    EXPECT_EQ(pair, copy.build().pairs().at(0));
    EXPECT_EQ(manager, copy.build().dependencyManager());
    EXPECT_EQ(orvek::DictionaryPartial::EType::mixture(), copy.build().type());
    // The list belongs to the copy although the pairs in it are shared, so erasing it leaves the
    // one pair of the source in place.
    copy.erase_pairs();
    EXPECT_FALSE(copy.build().exist_pairs());
    EXPECT_EQ(1u, dictionary->pairs().size());

    // Defaults of a new set and smart text.
    const orvek::SetSPtr set = orvek::SetPartial::Builder().finalize();
    // Getters answer with the default while the matching exist_ call stays false, so the value
    // alone does not tell whether it was set.
    EXPECT_EQ(orvek::SetPartial::EType(), set->type());
    EXPECT_EQ(orvek::SetPartial::EUniqueness::single(), set->uniqueness());
    EXPECT_FALSE(set->exist_uniqueness());
    const orvek::SmartPlainTextSPtr text = orvek::SmartPlainTextPartial::Builder().finalize();
    EXPECT_EQ(" / ", text->delimiter());
    EXPECT_FALSE(text->exist_delimiter());
    EXPECT_EQ(orvek::ObjectPartial::ESourceId::invalid(), text->source());
}

TEST(CollectionTypesTest, SmartFactoriesSetExactlyTheirFourFields) {
    const orvek::DescriptorSPtr descriptor = orvek::DescriptorFactory::create("modified");
    const boost::posix_time::ptime when(boost::gregorian::date(2024, 5, 1));
    const orvek::SmartDateSPtr date = orvek::SmartDateFactory::create(
        orvek::ObjectPartial::ESourceId::leg2(), descriptor, orvek::SmartDatePartial::EType::earliest(), when);
    EXPECT_EQ(orvek::ObjectPartial::ESourceId::leg2(), date->source());
    EXPECT_EQ(descriptor, date->descriptor());
    EXPECT_EQ(orvek::SmartDatePartial::EType::earliest(), date->type());
    EXPECT_EQ(when, date->value());
    EXPECT_FALSE(date->exist_metaData());

    const ObjectSPtr wrapped = orvek::DataBinaryPartial::Builder().finalize();
    const orvek::SmartObjectSPtr object = orvek::SmartObjectFactory::create(
        orvek::ObjectPartial::ESourceId::base(), descriptor, orvek::SmartObjectPartial::EType::base(), wrapped);
    EXPECT_EQ(wrapped, object->object());
    EXPECT_EQ(orvek::SmartObjectPartial::EType::base(), object->type());
    EXPECT_FALSE(object->exist_timestamp());
    // An unset timestamp reads as not_a_date_time, not as some early date.
    EXPECT_TRUE(object->timestamp().is_not_a_date_time());
}

} // namespace collections_test
