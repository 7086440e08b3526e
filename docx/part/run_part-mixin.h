#ifndef DOVETEL_DOCX_PART_RUN_PART_MIXIN_H
#define DOVETEL_DOCX_PART_RUN_PART_MIXIN_H

// Runs of word-processing content: their content written from plain text,
// the script class of their font hint and the language of their text, and
// the schema order of their properties.

#include "core/error/object/error.h"
#include "core/xml/xml_fwd.h"
#include "open_xml/configuration/ooxml_document_context.h"

#include <string>
#include <unordered_map>

namespace ooxml {

// The script class of a run's font hint; it indexes the three default
// locales of a document.
enum class FontHint {
    complexScript = 0, // "cs"; language in w:bidi
    eastAsian = 1,     // "eastAsia"; language in w:eastAsia
    standard = 2,      // "default" or no hint; language in w:val
};

} // namespace ooxml

namespace docx {

// Local name to position in the schema order of the children of w:rPr;
// names it does not list ("*") sort after the listed ones.
const std::unordered_map<std::string, unsigned long>& rPrChildren();

class RunPartMixin {
public:
    struct xns {
        static constexpr const char* w = "w";
        static constexpr const char* xml = "xml";
    };
    struct xelem {
        static constexpr const char* br = "br";
        static constexpr const char* cr = "cr";
        static constexpr const char* lang = "lang";
        static constexpr const char* r = "r";
        static constexpr const char* rFonts = "rFonts";
        static constexpr const char* rPr = "rPr";
        static constexpr const char* t = "t";
        static constexpr const char* tab = "tab";
    };
    struct xattr {
        static constexpr const char* bidi = "bidi";
        static constexpr const char* eastAsia = "eastAsia";
        static constexpr const char* hint = "hint";
        static constexpr const char* space = "space";
        static constexpr const char* val = "val";
    };
    struct xval {
        static constexpr const char* cs = "cs";
        static constexpr const char* eastAsia = "eastAsia";
        static constexpr const char* _default = "default";
        static constexpr const char* preserve = "preserve";
    };

    // Appends a w:t holding the text, with xml:space="preserve" when the
    // text begins or ends with a blank. qv::null when it cannot be made.
    [[nodiscard]] static qv::ECode addTextNode(xmlNode* run, const std::string& text);
    // Appends w:t, w:tab (tab), w:cr (carriage return) and w:br (line feed)
    // children that spell the text.
    [[nodiscard]] static qv::ECode addRunContentNodes(xmlNode* run, const std::string& text);

    // The last w:hint of the w:rFonts in the run's leading w:rPr; standard
    // without one. qv::unrecognized for an unknown hint.
    [[nodiscard]] static qv::ECode getFontHint(xmlNode* run, ooxml::FontHint& hint);
    // The language of the run's text: the attribute of its first w:lang that
    // the font hint names, else the default locale of that class.
    [[nodiscard]] static qv::ECode getLanguageProp(const ooxml::OoxmlDocumentContext::Locales& locales, xmlNode* run,
                                                   i18n::DashLocale& language);

    // Puts the children of a w:rPr into schema order; qv::unrecognized for another element.
    [[nodiscard]] static qv::ECode sortRPrChildren(xmlNode* rPr);
};

} // namespace docx

#endif
