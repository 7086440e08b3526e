// Web settings merged child by child and written in schema order.

#include "docx/part/handlers/web_settings_part.h"

#include "docx/part/handlers/tests/handler_test_support.h"

#include <boost/make_shared.hpp>

namespace web_settings_part_test {

using docx::WebSettingsPart;

// Merges three versions of a webSettings part and checks which children are written, in which
// order, or how the merge fails. The helper wraps the children of base, leg 1 and leg 2, in that
// order, as parts and runs WebSettingsPart without a relationship part. Each row then compares the
// merged children, as names with their values, or looks for a message in the report.
ooxmltest::PartMerge mergeWebSettings(const std::string (&children)[3]) {
    const std::string texts[3] = {docxtest::wordPart("webSettings", children[0]),
                                  docxtest::wordPart("webSettings", children[1]),
                                  docxtest::wordPart("webSettings", children[2])};
    return docxtest::mergeWith<WebSettingsPart>(
        "/word/webSettings.xml", WebSettingsPart::theContentType->value(), texts,
        [](const orvek::DocumentSPtr& d) { return boost::make_shared<WebSettingsPart>(d, ooxml::RelationshipPartSPtr()); });
}

TEST(WebSettingsPartTest, ChildrenMergeAndAreWrittenInSchemaOrder) {
    struct Row {
        const char* name;
        std::string children[3];
        qv::ECode code;
        const char* written; // the merged children, or the failure's message
    };
    // In the second row leg 2 has pixelsPerInch before encoding, yet it is written last, as the
    // schema order ranks it behind relyOnVML. In the third, future stands first in leg 1 but has
    // no rank, so it follows allowPNG.
    const Row rows[] = {
        {"optimizeForBrowser before divs is written after it",
         {"<w:optimizeForBrowser/><w:divs/>", "<w:optimizeForBrowser/><w:divs/>",
          "<w:optimizeForBrowser/><w:divs/><w:allowPNG/>"},
         qv::ok, "divs optimizeForBrowser allowPNG"},
        {"each leg adds a setting; a comment is passed over",
         {"<!-- note --><w:encoding w:val='utf-8'/>", "<w:encoding w:val='utf-8'/><w:relyOnVML/>",
          "<w:pixelsPerInch w:val='96'/><w:encoding w:val='utf-8'/>"},
         qv::ok, "encoding=utf-8 relyOnVML pixelsPerInch=96"},
        {"an unlisted child is kept after the listed ones",
         {"<w:encoding w:val='utf-8'/>", "<w:future w:val='1'/><w:encoding w:val='utf-8'/>",
          "<w:encoding w:val='utf-8'/><w:allowPNG/>"},
         qv::ok, "encoding=utf-8 allowPNG future=1"},
        {"empty in all three: an empty root", {"", "", ""}, qv::ok, ""},
        {"a setting both legs changed apart is refused",
         {"<w:pixelsPerInch w:val='96'/>", "<w:pixelsPerInch w:val='120'/>", "<w:pixelsPerInch w:val='144'/>"},
         qv::unable, ""},
        {"two children of one name", {"<w:encoding/><w:encoding/>", "<w:encoding/>", "<w:allowPNG/>"},
         qv::notUnique, "settings key is not unique: key = w:encoding"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ooxmltest::PartMerge merge = mergeWebSettings(row.children);
        ASSERT_EQ(row.code, merge.code) << merge.report;
        // On failure the text is searched for in the report. An empty text is found in any report,
        // so the row with three different pixelsPerInch values is checked by its code alone.
        if (row.code == qv::ok)
            EXPECT_EQ(row.written, docxtest::childNames(merge.text, "val"));
        else
            EXPECT_NE(std::string::npos, merge.report.find(row.written)) << merge.report;
    }
}

} // namespace web_settings_part_test
