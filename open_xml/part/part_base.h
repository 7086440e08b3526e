#ifndef DOVETEL_OPEN_XML_PART_PART_BASE_H
#define DOVETEL_OPEN_XML_PART_PART_BASE_H

// Base of every handler of an XML part of a package: a sub-document of its
// package document that reads parts into canonical XML, builds the part's
// output document and wraps it as a package part.
//
// libxml2 trees are not safe for concurrent node creation or freeing. Every
// change to the output document (adding or removing nodes, attributes or
// declarations) is made while holding lockPackXmlDoc(); the lock is
// recursive, so getPackXmlDoc, getNamespace and packAsPart may be called
// while holding it.

#include "core/error/object/error.h"
#include "core/primitive/data/data.h"
#include "core/xml/primitive/element_name.h"
#include "core/xml/primitive/namespace_href.h"
#include "core/xml/primitive/namespace_name.h"
#include "core/xml/xml_doc.h"
#include "open_xml/object/content_type.h"
#include "open_xml/object/part_path.h"
#include "orvek/document/sub_document.h"

#include <boost/date_time/posix_time/ptime.hpp>

#include <map>
#include <mutex>
#include <string>

namespace zip {
class ZipArchiveReader;
typedef boost::shared_ptr<ZipArchiveReader> ZipArchiveReaderSPtr;
} // namespace zip

namespace ooxml {

class Part;
typedef boost::shared_ptr<Part> PartSPtr;

// The one form of the date-time texts of packages: W3C date-time in UTC with
// whole seconds. Written as is; read more leniently (convertDate).
inline constexpr char format[] = "%Y-%m-%dT%H:%M:%SZ";

class PartBase : public orvek::SubDocument {
public:
    typedef std::unique_lock<std::recursive_mutex> PackLock;

    explicit PartBase(const orvek::DocumentSPtr& document);
    ~PartBase() override;

    // Boost's bad_weak_ptr when no shared pointer owns the handler.
    boost::shared_ptr<PartBase> shared_from_this();

    // The handled part's name and content type.
    virtual PartPathSPtr path() const = 0;
    virtual ContentTypeSPtr contentType() const = 0;

    // Reconciles the namespace declarations of the document onto its root,
    // then renames prefixes to the canonical ones of the content type's
    // namespace table (none for a content type without a table), and the
    // prefix lists of the root's mc: attributes with them.
    [[nodiscard]] static qv::ECode prepare(const ContentTypeSPtr& contentType, xml::XmlDocSPtr& doc);

    // The entry at path() of the archive, parsed and prepared for contentType().
    [[nodiscard]] qv::ECode uncompress(const zip::ZipArchiveReaderSPtr& reader, xml::XmlDocSPtr& out) const;
    // The bytes parsed (named after the path, released on the engine's memory
    // manager; qv::invalidDataFormat when not well-formed XML) and prepared.
    [[nodiscard]] static qv::ECode uncompress(const PartPathSPtr& path, const primitive::DataSPtr& bytes,
                                              const ContentTypeSPtr& contentType, xml::XmlDocSPtr& out);
    // The same, released on the given memory manager (at once on the empty one).
    [[nodiscard]] static qv::ECode uncompress(const PartPathSPtr& path, const primitive::DataSPtr& bytes,
                                              const ContentTypeSPtr& contentType,
                                              const mem::MemoryManagerSPtr& memoryManager, xml::XmlDocSPtr& out);
    // The part's bytes, parsed and prepared for its content type.
    [[nodiscard]] static qv::ECode uncompress(const PartSPtr& part, xml::XmlDocSPtr& out);

    // Holds the output document's lock while it lives.
    PackLock lockPackXmlDoc() const { return PackLock(mutex_); }

    // The output document, made on the first call: standalone, with a root
    // element of the handler's root name in its root namespace. The same
    // document afterwards; empty when none can be made.
    xml::XmlDocSPtr getPackXmlDoc();
    // The output document and its root element, for a pack that holds the
    // lock; qv::null with the message (none when null) when there is no root.
    [[nodiscard]] qv::ECode packRoot(xml::XmlDocSPtr& doc, xmlNode*& root, const char* message = nullptr);
    // The declaration of the prefix on the output root: recorded, found in
    // scope, or declared from the content type's namespace table. Null
    // without an output document or when the table lacks the prefix. Make
    // the output document first.
    xmlNs* getNamespace(const xml::NamespaceName& prefix);

    // The document serialised (indented UTF-8) as a part with path() and
    // contentType() and nothing else set; its bytes are preset. qv::unexpected when
    // serialisation fails.
    [[nodiscard]] qv::ECode packAsPart(xml::XmlDocSPtr& doc, PartSPtr& out) const;

    // A W3C date-time text as UTC: a date alone (year, year-month or full
    // date), or a date with hh:mm, hh:mm:ss or hh:mm:ss and a fraction,
    // followed by "Z", a +hh:mm or -hh:mm offset (converted to UTC) or
    // nothing (read as UTC). qv::invalidDataFormat without a message for anything else.
    [[nodiscard]] static qv::ECode convertDate(const std::string& text, boost::posix_time::ptime& time);
    // The time written with `format`; a special time as its name. Always qv::ok.
    [[nodiscard]] static qv::ECode convertDate(const boost::posix_time::ptime& time, std::string& text);

protected:
    // Set by each handler's constructor. A nil prefix puts the root in the
    // namespace `href`; otherwise the table's namespace of the prefix is used.
    void setRootElement(const xml::NamespaceName& prefix, const xml::NamespaceHref& href,
                        const xml::ElementName& name);

private:
    // What prepare does after the declarations are on the root.
    [[nodiscard]] static qv::ECode normalizePrefixes(const ContentTypeSPtr& contentType, xml::XmlDocSPtr& doc,
                                                     xmlNode* root);
    // The table's URI of the prefix for contentType(); nil when none.
    xml::NamespaceHref tableNamespace(const xml::NamespaceName& prefix) const;

    mutable std::recursive_mutex mutex_;
    xml::NamespaceName rootPrefix_;
    xml::NamespaceHref rootNamespace_;
    xml::ElementName rootElementName_;
    std::map<xml::NamespaceName, xmlNs*> namespaces_;
    xml::XmlDocSPtr packXmlDoc_;
};

typedef boost::shared_ptr<PartBase> PartBaseSPtr;

} // namespace ooxml

#endif
