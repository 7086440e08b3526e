// Reading the parts of a package for its rendering, by the packaging rules:
// the main document is the package's office-document relationship, and
// must be a word-processing main document by its content type, a
// part's relationships live in "_rels/<name>.rels" next to it, and targets
// are resolved against the folder of the part that holds them.

#include "docx-plain/convertor.h"

#include "core/error/qverror.h"
#include "docx-plain/content_types.h"
#include "docx-plain/plain_handler.h"
#include "zip/archive/zip_archive_reader.h"

#include <boost/algorithm/string/predicate.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <vector>

namespace docx {

namespace {

const char* const theDefaultMainPart = "/word/document.xml";
const char* const theContentTypesPart = "/[Content_Types].xml";

// Replaces the pending report's code by qv::invalidDataFormat: a part the rendering needs
// cannot be read.
qv::ECode invalidPackage() {
    qv::ErrorSPtr report = qv::handleError();
    if (!report)
        return QV_FAIL(qv::invalidDataFormat, nullptr);
    report->set_code(qv::invalidDataFormat);
    qv::setError(*report);
    return qv::invalidDataFormat;
}

// "/a/b.xml" -> "/a/", "/x" -> "/".
std::string folderOf(const std::string& part) { return part.substr(0, part.rfind('/') + 1); }

// The part name that a target names from the folder of its source part:
// an absolute target stands as it is; "." and ".." are resolved, ".."
// never above the root.
std::string resolveTarget(const std::string& sourceFolder, const std::string& target) {
    const std::string joined = !target.empty() && target[0] == '/' ? target : sourceFolder + target;
    std::vector<std::string> names;
    std::string::size_type begin = 0;
    while (begin <= joined.size()) {
        std::string::size_type end = joined.find('/', begin);
        if (end == std::string::npos)
            end = joined.size();
        const std::string name = joined.substr(begin, end - begin);
        if (name == "..") {
            if (!names.empty())
                names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.push_back(name);
        }
        begin = end + 1;
    }
    std::string result;
    for (const std::string& name : names)
        result += "/" + name;
    return result.empty() ? "/" : result;
}

// The relationships part of a part: "/word/document.xml" ->
// "/word/_rels/document.xml.rels"; of the package ("/"): "/_rels/.rels".
std::string relationshipsPartOf(const std::string& part) {
    const std::string::size_type slash = part.rfind('/');
    return part.substr(0, slash + 1) + "_rels/" + part.substr(slash + 1) + ".rels";
}

std::string percentDecoded(const std::string& text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            result += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            result += text[i];
        }
    }
    return result;
}

// Reads a part; a name written with percent escapes is also looked up
// decoded. qv::endOf when the archive has neither.
qv::ECode readPart(zip::ZipArchiveReader& reader, const std::string& part, std::string& bytes) {
    const qv::ECode code = reader.uncompress(zip::ZipPathFactory::create(part), bytes);
    if (code == qv::endOf && part.find('%') != std::string::npos) {
        qv::ignoreError();
        QV_TRY(reader.uncompress(zip::ZipPathFactory::create(percentDecoded(part)), bytes));
        return qv::ok;
    }
    QV_TRY(code);
    return qv::ok;
}

// Reads a part the rendering cannot do without: a missing or unreadable part gives qv::invalidDataFormat.
qv::ECode readNeededPart(zip::ZipArchiveReader& reader, const std::string& part, std::string& bytes) {
    if (qv::isError(readPart(reader, part, bytes))) {
        QV_CONTEXT(nullptr);
        return invalidPackage();
    }
    return qv::ok;
}

// Loads a part's relationships; a part without a relationships part has none.
qv::ECode loadPartRelationships(Convertor& convertor, zip::ZipArchiveReader& reader, const std::string& part,
                                RelationMap& relations) {
    std::string xml;
    const qv::ECode code = readPart(reader, relationshipsPartOf(part), xml);
    if (code == qv::endOf) {
        qv::ignoreError();
        return qv::ok;
    }
    if (qv::isError(code)) {
        QV_CONTEXT(nullptr);
        return invalidPackage();
    }
    QV_TRY(convertor.loadRelationships(xml, relations));
    return qv::ok;
}

// The rendering of a header or footer part, or with notes of a footnotes,
// endnotes or comments part. Each part is read, with its relationships, and
// rendered once however many relationships name it: renderings keeps what
// was rendered.
qv::ECode renderPart(Convertor& convertor, zip::ZipArchiveReader& reader, const std::string& part, bool notes,
                     std::map<std::string, std::string>& renderings, const std::string*& rendering) {
    const std::string key = (notes ? "notes " : "story ") + part;
    auto found = renderings.find(key);
    if (found == renderings.end()) {
        std::string xml;
        QV_TRY(readNeededPart(reader, part, xml));
        RelationMap relations;
        QV_TRY(loadPartRelationships(convertor, reader, part, relations));
        std::string text;
        if (notes)
            QV_TRY(convertor.convertUnderLineNotesXml(xml, relations, text));
        else
            QV_TRY(convertor.convertDocumentXml(xml, relations, text));
        found = renderings.emplace(key, std::move(text)).first;
    }
    rendering = &found->second;
    return qv::ok;
}

// A package that is no word-processing document: qv::invalidDataFormat naming the file.
qv::ECode notWordprocessing(const primitive::LocalPathSPtr& path, const std::string& mainPart) {
    return QV_FAIL(qv::invalidDataFormat,
                   qv::withDetails("The file is not a word-processing document",
                                   {{"filename", path->value()}, {"main part", mainPart}})
                       .c_str());
}

// Reads the main part after checking that it is a word-processing main
// document: its content type says so, or the package says nothing of it
// and it has the usual name. A presentation, a workbook or an archive
// without a main part fails with qv::invalidDataFormat.
qv::ECode readMainPart(Convertor& convertor, zip::ZipArchiveReader& reader, const primitive::LocalPathSPtr& path,
                       const std::string& mainPart, std::string& xml) {
    ContentTypes types;
    std::string typesXml;
    const qv::ECode typesRead = readPart(reader, theContentTypesPart, typesXml);
    if (typesRead == qv::endOf) {
        qv::ignoreError();
    } else if (qv::isError(typesRead)) {
        QV_CONTEXT(nullptr);
        return invalidPackage();
    } else {
        QV_TRY(convertor.loadContentTypes(typesXml, types));
    }
    const std::string type = types.of(mainPart);
    const bool usual = ContentTypes::isUnspecific(type) && mainPart == theDefaultMainPart;
    if (!ContentTypes::isWordprocessingMain(type) && !usual)
        return notWordprocessing(path, mainPart);
    const qv::ECode read = readPart(reader, mainPart, xml);
    if (read == qv::endOf) {
        qv::ignoreError();
        return notWordprocessing(path, mainPart);
    }
    if (qv::isError(read)) {
        QV_CONTEXT(nullptr);
        return invalidPackage();
    }
    return qv::ok;
}

// Relationships in the order their parts are rendered: ids of the form
// "rId" and a number by that number, then every other id by its text.
std::vector<RelationMap::const_iterator> processingOrder(const RelationMap& relations) {
    auto key = [](const std::string& id) {
        if (id.size() > 3 && id.size() < 3 + 19 && id.compare(0, 3, "rId") == 0 &&
            std::all_of(id.begin() + 3, id.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::make_pair(0, std::strtoll(id.c_str() + 3, nullptr, 10));
        return std::make_pair(1, 0LL);
    };
    std::vector<RelationMap::const_iterator> order;
    for (auto relation = relations.begin(); relation != relations.end(); ++relation)
        order.push_back(relation);
    std::stable_sort(order.begin(), order.end(),
                     [&key](RelationMap::const_iterator a, RelationMap::const_iterator b) {
                         return key(a->first) < key(b->first);
                     });
    return order;
}

} // namespace

qv::ECode Convertor::convert(const primitive::LocalPathSPtr& path, std::string& text) {
    zip::ZipArchiveReader reader;
    QV_TRY(reader.open(path));

    // The main document: the package's office-document relationship.
    std::string mainPart = theDefaultMainPart;
    RelationMap packageRelations;
    QV_TRY(loadPartRelationships(*this, reader, "/", packageRelations));
    for (const auto& relation : processingOrder(packageRelations)) {
        if (!relation->second.external && boost::algorithm::ends_with(relation->second.type, "/officeDocument")) {
            mainPart = resolveTarget("/", relation->second.target);
            break;
        }
    }
    std::string mainXml;
    QV_TRY(readMainPart(*this, reader, path, mainPart, mainXml));
    RelationMap mainRelations;
    QV_TRY(loadPartRelationships(*this, reader, mainPart, mainRelations));

    std::map<std::string, std::string> renderings;
    std::string headers, footers, footnotes, endnotes, comments;
    int headerCount = 0, footerCount = 0;
    for (const auto& relation : processingOrder(mainRelations)) {
        const std::string& type = relation->second.type;
        if (relation->second.external)
            continue;
        const bool header = boost::algorithm::ends_with(type, "/header");
        const bool footer = boost::algorithm::ends_with(type, "/footer");
        std::string* notes = boost::algorithm::ends_with(type, "/footnotes")  ? &footnotes
                             : boost::algorithm::ends_with(type, "/endnotes") ? &endnotes
                             : boost::algorithm::ends_with(type, "/comments") ? &comments
                                                                              : nullptr;
        if (!header && !footer && !notes)
            continue;
        const std::string part = resolveTarget(folderOf(mainPart), relation->second.target);
        const std::string* rendering = nullptr;
        QV_TRY(renderPart(*this, reader, part, notes != nullptr, renderings, rendering));
        if (notes) {
            *notes += *rendering;
            continue;
        }
        // A header or footer that renders to nothing or to one empty
        // paragraph is neither written nor counted.
        if (rendering->empty() || *rendering == "\xC2\xB6\n")
            continue;
        std::string& block = header ? headers : footers;
        if (!block.empty())
            block += "\n" + PlainHandler::line(header ? "next header" : "next footer") + "\n";
        block += *rendering;
        ++(header ? headerCount : footerCount);
    }

    std::string body;
    QV_TRY(convertDocumentXml(mainXml, mainRelations, body));
    mainXml.clear();

    std::string result;
    if (!headers.empty()) {
        const std::string name = headerCount == 1 ? "header" : "headers";
        result += PlainHandler::line(name + " begin") + "\n" + headers + PlainHandler::line(name + " end") + "\n\n";
    }
    result += body;
    const std::pair<const std::string*, const char*> blocks[] = {
        {&comments, "comments"}, {&footnotes, "footnotes"}, {&endnotes, "endnotes"}};
    for (const auto& block : blocks) {
        if (block.first->empty())
            continue;
        result += "\n\n" + PlainHandler::line(std::string(block.second) + " begin") + "\n" + *block.first + "\n" +
                  PlainHandler::line(std::string(block.second) + " end");
    }
    if (!footers.empty()) {
        const std::string name = footerCount == 1 ? "footer" : "footers";
        result += "\n\n" + PlainHandler::line(name + " begin") + "\n" + footers + "\n" +
                  PlainHandler::line(name + " end") + "\n";
    }
    text.swap(result);
    return qv::ok;
}

} // namespace docx
