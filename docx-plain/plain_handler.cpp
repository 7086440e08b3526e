/*
 * Turns the SAX events of a package part into marked-up UTF-8 text or, for a relationships part,
 * into entries of a RelationMap. The document and notes handlers raise inside_ at the elements
 * that hold content and pass what lies within to PlainHandler, whose start() and end() act on the
 * Tag from classify(). Characters gather in pendingText_ and reach out_ through flushText(), so
 * these handlers flush at a tag before they change state or write. The counter suppress_ hides
 * deleted text, former properties, unused alternatives and page-field results; whatever raises it
 * must lower it by the same amount.
 */
#include "docx-plain/plain_handler.h"

#include "core/i18n/utf_conversion.h"

#include <xercesc/sax2/Attributes.hpp>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace docx {

namespace {

// A view on the parser's UTF-16 strings. It owns nothing, so only views of literals may be kept
// beyond a callback.
typedef std::u16string_view Name;

// WordprocessingML, transitional and strict.
const char16_t* const theWordNamespaces[] = {
    u"http://schemas.openxmlformats.org/wordprocessingml/2006/main",
    u"http://purl.oclc.org/ooxml/wordprocessingml/main",
};
const char16_t* const theRelationshipNamespaces[] = {
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships",
    u"http://purl.oclc.org/ooxml/officeDocument/relationships",
};
const char16_t* const theMarkupCompatibilityNamespace = u"http://schemas.openxmlformats.org/markup-compatibility/2006";
const char16_t* const theXmlNamespace = u"http://www.w3.org/XML/1998/namespace";
const char16_t* const thePackageRelationshipsNamespace =
    u"http://schemas.openxmlformats.org/package/2006/relationships";

// Given as UTF-8 bytes because out_ is UTF-8. Convertor::convert() compares a header's rendering
// with these bytes and a newline to skip an empty one, so both places must change together.
const char* const thePilcrow = "\xC2\xB6";
const char* const theFootnoteMark = "\xE2\x92\xA1";
const char* const theEndnoteMark = "\xE2\x92\xA0";
const char* const theCommentMark = "\xE2\x92\x9E";
const char* const theBullet = "\xE2\x80\xA2";

// A null namespace counts as empty and so is no word-processing one.
bool isWordNamespace(const XMLCh* uri) {
    const Name name(uri ? uri : u"");
    return name == theWordNamespaces[0] || name == theWordNamespaces[1];
}

// Built once, on first use; the keys view string literals and stay valid. A word-processing
// element not listed, such as a run or its text, becomes Tag::other: it writes no mark, but its
// text is still rendered.
const std::unordered_map<Name, Tag>& wordTags() {
    static const std::unordered_map<Name, Tag> tags = {
        {u"tbl", Tag::tbl},
        {u"tr", Tag::tr},
        {u"tc", Tag::tc},
        {u"pict", Tag::pict},
        {u"drawing", Tag::drawing},
        {u"p", Tag::p},
        {u"numPr", Tag::numPr},
        {u"footnoteReference", Tag::footnoteReference},
        {u"endnoteReference", Tag::endnoteReference},
        {u"commentRangeStart", Tag::commentRangeStart},
        {u"commentRangeEnd", Tag::commentRangeEnd},
        {u"hyperlink", Tag::hyperlink},
        {u"del", Tag::del},
        {u"moveFrom", Tag::moveFrom},
        {u"fldChar", Tag::fldChar},
        {u"fldSimple", Tag::fldSimple},
        {u"instrText", Tag::instrText},
        {u"br", Tag::br},
        {u"pPrChange", Tag::pPrChange},
        {u"body", Tag::body},
        {u"hdr", Tag::hdr},
        {u"ftr", Tag::ftr},
        {u"footnote", Tag::footnote},
        {u"endnote", Tag::endnote},
        {u"comment", Tag::comment},
    };
    return tags;
}

// Compares characters directly, independent of the locale. The bytes of multi-byte UTF-8
// characters never match, so a no-break space survives trim().
bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string trim(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && isAsciiSpace(text[begin]))
        ++begin;
    while (end > begin && isAsciiSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// A missing attribute (null) equals nothing, not even an empty expected text.
bool sameText(const XMLCh* value, const char16_t* expected) {
    return value && Name(value) == expected;
}

} // namespace

// ---- PlainHandler --------------------------------------------------------

PlainHandler::PlainHandler(const RelationMap& relations, std::string& out) : out_(out), relations_(relations) {}

// Pads to 80 bytes, the odd "=" going to the right: "table begin" has 11 bytes, so d is 65, with
// 32 signs on the left and 33 on the right. A text of 76 bytes or more gets no signs, only the
// spaces.
std::string PlainHandler::line(const std::string& text) {
    const std::size_t d = text.size() >= 76 ? 0 : 76 - text.size();
    return std::string(d / 2, '=') + "  " + text + "  " + std::string(d - d / 2, '=');
}

// The flag wordprocessing is also set for unlisted elements, since characters() needs it to tell
// document text from that of drawings or formulas.
Tag PlainHandler::classify(const XMLCh* uri, const XMLCh* localname, bool& wordprocessing) {
    wordprocessing = isWordNamespace(uri);
    if (wordprocessing) {
        const auto found = wordTags().find(Name(localname));
        return found == wordTags().end() ? Tag::other : found->second;
    }
    if (sameText(uri, theMarkupCompatibilityNamespace) && sameText(localname, u"AlternateContent"))
        return Tag::alternateContent;
    return Tag::other;
}

// Tries the transitional namespace, then the strict one, so callers need not know which the
// document uses; null when neither has the attribute.
const XMLCh* PlainHandler::wordAttribute(const xercesc::Attributes& attributes, const char16_t* localname) {
    for (const char16_t* uri : theWordNamespaces) {
        if (const XMLCh* value = attributes.getValue(uri, localname))
            return value;
    }
    return nullptr;
}

std::string PlainHandler::toUtf8(const XMLCh* text, std::size_t length) {
    std::vector<std::uint16_t> units(length);
    // Copied because XMLCh and std::uint16_t are distinct types of the same size. An empty vector
    // may have a null data pointer, hence the test.
    if (length)
        std::memcpy(units.data(), text, length * sizeof(XMLCh));
    std::string result;
    (void)i18n::convertFromUTF16(units.data(), units.size(), result);
    return result;
}

std::string PlainHandler::toUtf8(const XMLCh* text) {
    return text ? toUtf8(text, std::char_traits<char16_t>::length(text)) : std::string();
}

// Ends an unfinished line first, so that a marker stands on a line of its own, but adds no blank
// line after text that already ended with a newline.
void PlainHandler::writeMarkerLine(const std::string& text) {
    if (!out_.empty() && out_.back() != '\n')
        out_ += '\n';
    out_ += line(text);
    out_ += '\n';
}

// Stops at zero: a negative count would fail the tests for suppress_ == 0 and hide the text that
// follows.
void PlainHandler::unsuppress() {
    if (suppress_ > 0)
        --suppress_;
}

void PlainHandler::startElement(const XMLCh* uri, const XMLCh* localname, const XMLCh*,
                                const xercesc::Attributes& attributes) {
    bool wordprocessing = false;
    const Tag tag = classify(uri, localname, wordprocessing);
    start(tag, wordprocessing, attributes);
}

void PlainHandler::endElement(const XMLCh* uri, const XMLCh* localname, const XMLCh*) {
    bool wordprocessing = false;
    end(classify(uri, localname, wordprocessing));
}

void PlainHandler::start(Tag tag, bool wordprocessing, const xercesc::Attributes& attributes) {
    // Text gathered so far stands before this element and must be written under the old state,
    // ahead of any mark added below.
    flushText();
    // One entry per started element, popped in end(). It records the element's own attribute only,
    // not one set on a parent.
    preserveStack_.push_back(sameText(attributes.getValue(theXmlNamespace, u"space"), u"preserve"));
    currentIsWordprocessing_ = wordprocessing;

    // Of an outermost alternate-content element only the first child (the
    // choice) is rendered; the others are suppressed while they last.
    if (!alternateStack_.empty()) {
        // The front entry counts the elements open inside the innermost alternate content, so 1 on
        // a stack of one means a direct child of the outermost. With a choice and a fallback, the
        // choice clears firstChoicePending_ and the fallback raises suppress_.
        ++alternateStack_.front();
        if (alternateStack_.size() == 1 && alternateStack_.front() == 1) {
            if (!firstChoicePending_) {
                ++suppress_;
                ++choiceSuppressions_;
            }
            firstChoicePending_ = false;
        }
    }

    switch (tag) {
    case Tag::alternateContent:
        alternateStack_.push_front(0);
        if (alternateStack_.size() == 1)
            firstChoicePending_ = true;
        return;
    case Tag::tbl:
        ++tableDepth_;
        writeMarkerLine("table begin");
        // One pair of flags serves nested tables too: an inner table with a row and a cell leaves
        // both false, as the interrupted outer row needs. Two rows of two cells read "a | b", then
        // "c | d" on the next line.
        firstRow_ = firstCell_ = true;
        return;
    case Tag::tr:
        if (tableDepth_ > 0) {
            if (!firstRow_)
                out_ += '\n';
            firstRow_ = false;
            firstCell_ = true;
            return;
        }
        break;
    case Tag::tc:
        if (tableDepth_ > 0) {
            if (!firstCell_)
                out_ += " | ";
            firstCell_ = false;
            return;
        }
        break;
    case Tag::pict:
    case Tag::drawing:
        if (suppress_ == 0)
            writeMarkerLine("drawing/text object begin");
        return;
    case Tag::p:
        inParagraph_ = true;
        return;
    case Tag::footnoteReference:
        if (suppress_ == 0)
            out_ += theFootnoteMark;
        return;
    case Tag::endnoteReference:
        if (suppress_ == 0)
            out_ += theEndnoteMark;
        return;
    case Tag::commentRangeStart:
    case Tag::commentRangeEnd:
        if (suppress_ == 0)
            out_ += theCommentMark;
        return;
    // The numbering properties precede the runs of their paragraph, so the bullet comes before the
    // text. It is the same for every level and number format.
    case Tag::numPr:
        if (suppress_ == 0) {
            out_ += theBullet;
            out_ += ' ';
        }
        return;
    case Tag::hyperlink:
        // The part's own relationship, written even while suppressed.
        for (const char16_t* namespaceUri : theRelationshipNamespaces) {
            if (const XMLCh* id = attributes.getValue(namespaceUri, u"id")) {
                const auto found = relations_.find(toUtf8(id));
                // An id without a relationship gives "<> "; a link without an id, such as one to a
                // bookmark, writes nothing here.
                out_ += '<';
                if (found != relations_.end())
                    out_ += found->second.target;
                out_ += "> ";
                break;
            }
        }
        return;
    case Tag::br:
        // A break of type "page" gives the marker line "page break"; one without a type writes
        // nothing.
        if (const XMLCh* type = wordAttribute(attributes, u"type"))
            writeMarkerLine(toUtf8(type) + " break");
        return;
    // Holds the paragraph's former properties; without this, a numPr among them would write a
    // second bullet.
    case Tag::pPrChange:
        ++suppress_;
        return;
    default:
        break;
    }

    // The tags below count only within a paragraph; end() makes the same test, which keeps their
    // raising and lowering of suppress_ in balance.
    if (!inParagraph_)
        return;
    switch (tag) {
    case Tag::del:
    case Tag::moveFrom: // the text moved away from here reads at its new place
        ++suppress_;
        break;
    case Tag::fldChar: {
        // The "separate" character needs no action: a page field already hides its result from the
        // instruction on.
        const XMLCh* type = wordAttribute(attributes, u"fldCharType");
        if (sameText(type, u"begin")) {
            fields_.push_back(Field::complex);
        } else if (sameText(type, u"end")) {
            // The innermost complex field ends; a page-number field writes its name.
            for (auto field = fields_.rbegin(); field != fields_.rend(); ++field) {
                if (*field == Field::simple)
                    continue;
                if (*field == Field::page) {
                    out_ += "{PAGE}";
                    unsuppress();
                }
                // The base of the next reverse iterator points at the very element that field
                // names. The erasure invalidates the iterators, so the loop must stop here.
                fields_.erase(std::next(field).base());
                break;
            }
        }
        break;
    }
    case Tag::fldSimple:
        // Kept on the stack so that instruction text inside is recognised; the field's content is
        // rendered as ordinary text. Its own end tag removes it, and a complex field's end passes
        // over it.
        fields_.push_back(Field::simple);
        break;
    case Tag::instrText:
        // Without an open field the instruction is merely hidden. The end tag repeats this test,
        // so fields_ must not become empty or non-empty in between.
        if (!fields_.empty())
            inInstruction_ = true;
        else
            ++suppress_;
        break;
    default:
        break;
    }
}

void PlainHandler::end(Tag tag) {
    // Must come before the pops and the field changes below, which would alter how the gathered
    // text is judged.
    flushText();
    if (!preserveStack_.empty())
        preserveStack_.pop_back();

    switch (tag) {
    case Tag::alternateContent:
        if (!alternateStack_.empty()) {
            alternateStack_.pop_front();
            if (alternateStack_.empty()) {
                // The later children stay hidden until here, not just to their own end: a choice
                // and two fallbacks raise suppress_ by 2, and both are taken back at once.
                suppress_ -= choiceSuppressions_;
                if (suppress_ < 0)
                    suppress_ = 0;
                choiceSuppressions_ = 0;
            }
        }
        // The alternate-content element is a child of the one outside it.
        if (!alternateStack_.empty())
            --alternateStack_.front();
        return;
    case Tag::tbl:
        if (tableDepth_ > 0) {
            writeMarkerLine("table end");
            --tableDepth_;
        }
        break;
    case Tag::pict:
    case Tag::drawing:
        // The drawing sat inside a paragraph whose end its text boxes hid.
        inParagraph_ = true;
        if (suppress_ == 0)
            writeMarkerLine("drawing/text object end");
        break;
    case Tag::p:
        // In a table a paragraph's end writes nothing, so that a row stays on one line.
        if (tableDepth_ == 0 && suppress_ == 0) {
            out_ += thePilcrow;
            out_ += '\n';
        }
        inParagraph_ = false;
        break;
    case Tag::fldSimple:
        if (inParagraph_) {
            for (auto field = fields_.rbegin(); field != fields_.rend(); ++field) {
                if (*field == Field::simple) {
                    fields_.erase(std::next(field).base());
                    break;
                }
            }
        }
        break;
    case Tag::pPrChange:
        unsuppress();
        break;
    default:
        if (!inParagraph_)
            break;
        // Takes back what the start tag added, provided inParagraph_ is the same at both. A text
        // box in a deletion clears it at its own paragraph's end, and the drawing's end sets it
        // again in time.
        if (tag == Tag::del || tag == Tag::moveFrom) {
            unsuppress();
        } else if (tag == Tag::instrText) {
            if (!fields_.empty())
                inInstruction_ = false;
            else
                unsuppress();
        }
        break;
    }
    // Balances the count made in start(), so the cases above must break, not return. Alternate
    // content returns because it has already adjusted the outer entry after its pop.
    if (!alternateStack_.empty())
        --alternateStack_.front();
}

// The parser may deliver one text in several pieces. They are joined before trimming, since
// trimming "a " and "b" separately would lose the space between them.
void PlainHandler::characters(const XMLCh* chars, XMLSize_t length) {
    if (inInstruction_) {
        if (pending_ != Pending::instruction) {
            flushText();
            pending_ = Pending::instruction;
        }
        pendingText_ += toUtf8(chars, length);
        return;
    }
    // Text of other vocabularies (drawing positions, math) is never written.
    if (!inParagraph_ || suppress_ != 0 || !currentIsWordprocessing_)
        return;
    if (pending_ != Pending::text) {
        flushText();
        pending_ = Pending::text;
        // Taken at the first piece, while the element that holds the text is still on top of the
        // stack.
        pendingPreserve_ = !preserveStack_.empty() && preserveStack_.back();
    }
    pendingText_ += toUtf8(chars, length);
}

void PlainHandler::flushText() {
    if (pending_ == Pending::instruction) {
        // A page-number field shows "{PAGE}" instead of its current result;
        // instruction text itself is never written.
        const std::string instruction = trim(pendingText_);
        // After trimming, "PAGE" alone and "PAGE" with switches match, while "PAGEREF x" does not,
        // its fifth character being no space.
        if (instruction == "PAGE" || instruction.compare(0, 5, "PAGE ") == 0) {
            for (auto field = fields_.rbegin(); field != fields_.rend(); ++field) {
                if (*field == Field::simple)
                    continue;
                // Marks the innermost complex field once: a second matching instruction finds
                // Field::page and leaves suppress_ alone, as the field's end lowers it only once.
                if (*field == Field::complex) {
                    *field = Field::page;
                    ++suppress_;
                }
                break;
            }
        }
    } else if (pending_ == Pending::text) {
        out_ += pendingPreserve_ ? pendingText_ : trim(pendingText_);
    }
    pending_ = Pending::none;
    pendingText_.clear();
}

// ---- PlainDocumentHandler ------------------------------------------------

void PlainDocumentHandler::startElement(const XMLCh* uri, const XMLCh* localname, const XMLCh*,
                                        const xercesc::Attributes& attributes) {
    // Flushed here as well because the container tags return without reaching start(); the second
    // flush there finds nothing pending.
    flushText();
    bool wordprocessing = false;
    const Tag tag = classify(uri, localname, wordprocessing);
    // The containers themselves never reach start() or end(), so they leave no entry on
    // preserveStack_; both callbacks must keep to the same list of tags.
    if (tag == Tag::body || tag == Tag::hdr || tag == Tag::ftr) {
        inside_ = true;
        return;
    }
    if (inside_)
        start(tag, wordprocessing, attributes);
}

void PlainDocumentHandler::endElement(const XMLCh* uri, const XMLCh* localname, const XMLCh*) {
    flushText();
    bool wordprocessing = false;
    const Tag tag = classify(uri, localname, wordprocessing);
    if (tag == Tag::body || tag == Tag::hdr || tag == Tag::ftr) {
        inside_ = false;
        return;
    }
    if (inside_)
        end(tag);
}

void PlainDocumentHandler::characters(const XMLCh* chars, XMLSize_t length) {
    if (inside_)
        PlainHandler::characters(chars, length);
}

// ---- PlainUnderLineNotesHandler ------------------------------------------

void PlainUnderLineNotesHandler::startElement(const XMLCh* uri, const XMLCh* localname, const XMLCh*,
                                              const xercesc::Attributes& attributes) {
    flushText();
    bool wordprocessing = false;
    const Tag tag = classify(uri, localname, wordprocessing);
    if (tag == Tag::footnote || tag == Tag::endnote) {
        // Separator notes have ids below 1.
        if (const XMLCh* id = wordAttribute(attributes, u"id")) {
            // An id that is no number reads as 0, so such a note is skipped, as is one without an
            // id: inside_ stays false and its content is ignored.
            if (std::strtol(toUtf8(id).c_str(), nullptr, 10) >= 1) {
                inside_ = true;
                out_ += '\n';
                out_ += tag == Tag::footnote ? theFootnoteMark : theEndnoteMark;
            }
        }
        return;
    }
    // Unlike notes, comments are rendered whatever their id.
    if (tag == Tag::comment) {
        inside_ = true;
        out_ += '\n';
        out_ += theCommentMark;
        out_ += ' ';
        return;
    }
    if (inside_)
        start(tag, wordprocessing, attributes);
}

void PlainUnderLineNotesHandler::endElement(const XMLCh* uri, const XMLCh* localname, const XMLCh*) {
    flushText();
    bool wordprocessing = false;
    const Tag tag = classify(uri, localname, wordprocessing);
    // Also reached for a skipped note, where inside_ is already false.
    if (tag == Tag::footnote || tag == Tag::endnote || tag == Tag::comment) {
        inside_ = false;
        return;
    }
    if (inside_)
        end(tag);
}

void PlainUnderLineNotesHandler::characters(const XMLCh* chars, XMLSize_t length) {
    if (inside_)
        PlainHandler::characters(chars, length);
}

// ---- RelationshipsHandler ------------------------------------------------

void RelationshipsHandler::startElement(const XMLCh* uri, const XMLCh* localname, const XMLCh*,
                                        const xercesc::Attributes& attributes) {
    // Elements without a namespace are accepted too.
    const bool packageNamespace = sameText(uri, thePackageRelationshipsNamespace) || !uri || !*uri;
    if (!packageNamespace || !sameText(localname, u"Relationship"))
        return;
    const XMLCh* id = attributes.getValue(u"Id");
    if (!id)
        return;
    // A repeated id reuses its entry. All fields are assigned, a missing type or target as empty
    // text, so nothing of the earlier relationship remains.
    Relation& relation = relations_[PlainHandler::toUtf8(id)];
    relation.type = PlainHandler::toUtf8(attributes.getValue(u"Type"));
    relation.target = PlainHandler::toUtf8(attributes.getValue(u"Target"));
    // Only the exact word counts; a missing mode means a target inside the package.
    relation.external = sameText(attributes.getValue(u"TargetMode"), u"External");
}

} // namespace docx
