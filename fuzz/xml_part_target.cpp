// One XML part parsed as a package part is (parse, hoist the namespaces,
// normalise their prefixes by the part's content type), then written as a
// part is packed and read again: what the program writes it must read, and
// writing the re-read part gives the same text.

#include "fuzz/targets.h"

#include "core/error/qverror.h"
#include "core/primitive/data/data.h"
#include "core/xml/string_output_buffer.h"
#include "core/xml/xml_node.h"
#include "fuzz/deferred_release.h"
#include "open_xml/object/content_type.h"
#include "open_xml/object/part_path.h"
#include "open_xml/part/part_base.h"

#include <libxml/tree.h>

namespace fuzz {

namespace {

// Namespace tables of several kinds, and a content type without one.
const char* const theContentTypes[] = {
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
    "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml",
    "application/vnd.openxmlformats-officedocument.presentationml.slide+xml",
    "application/vnd.openxmlformats-package.relationships+xml",
    "application/vnd.openxmlformats-package.core-properties+xml",
    "application/xml",
};

qv::ECode parsePart(const std::string& text, const ooxml::ContentTypeSPtr& contentType, xml::XmlDocSPtr& doc) {
    static const ooxml::PartPathSPtr path = ooxml::PartPathFactory::create("/word/document.xml");
    QV_TRY(ooxml::PartBase::uncompress(path, primitive::DataFactory::create(std::string(text)), contentType, doc));
    return qv::ok;
}

} // namespace

int runXmlPart(const std::uint8_t* data, std::size_t size) {
    const DeferredRelease release;
    const std::size_t count = sizeof theContentTypes / sizeof *theContentTypes;
    const ooxml::ContentTypeSPtr contentType = ooxml::ContentTypeFactory::create(theContentTypes[size % count]);
    const std::string text(reinterpret_cast<const char*>(data), size);
    xml::XmlDocSPtr doc;
    if (qv::isError(parsePart(text, contentType, doc))) {
        qv::resetError();
        return 0;
    }
    unsigned long long checksum = 0;
    if (xmlNode* root = xmlDocGetRootElement(doc.get()))
        if (qv::isError(xml::XmlNode::getChecksum(root, checksum)))
            qv::resetError();

    std::string written;
    check(!qv::isError(xml::StringOutputBuffer::convert(doc, written)), "a parsed part cannot be written");
    xml::XmlDocSPtr reread;
    check(!qv::isError(parsePart(written, contentType, reread)), "a written part cannot be read again");
    std::string rewritten;
    check(!qv::isError(xml::StringOutputBuffer::convert(reread, rewritten)), "a re-read part cannot be written");
    check(written == rewritten, "writing a re-read part changes it");
    return 0;
}

} // namespace fuzz
