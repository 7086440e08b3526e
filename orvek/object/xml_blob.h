#ifndef DOVETEL_ORVEK_OBJECT_XML_BLOB_H
#define DOVETEL_ORVEK_OBJECT_XML_BLOB_H

// One piece of XML as a blob: an element with its subtree, or a single
// attribute. Equality is decided by the element's subtree checksum first and
// confirmed by a deep comparison, since the checksum leaves element names out.

#include "orvek/object/xml_blob-partial.h"

#include <cstdint>

namespace orvek {

class XmlBlob : public XmlBlobPartial {
public:
    // Builds XML blobs with their checksum: the subtree checksum of the
    // element, when there is one.
    class Builder : public XmlBlobPartial::Builder {
    public:
        Builder() = default;
        explicit Builder(const XmlBlob& from) : XmlBlobPartial::Builder(from) {}

        // Sets the checksum, then hands the blob out; on failure (the
        // checksum failed) nothing is handed out.
        [[nodiscard]] qv::ECode finalize(XmlBlobSPtr& out);
        [[nodiscard]] qv::ECode finalize(ObjectSPtr& out);
        // Sets the checksum, then copies every field of the blob under
        // construction into `target`.
        [[nodiscard]] qv::ECode build(XmlBlob& target);

    private:
        qv::ECode computeChecksum();
    };

    // The blob test; then the elements (or, for attribute blobs, the
    // attributes) compared in depth.
    [[nodiscard]] qv::ECode isEqual(const BlobSPtr& other, bool& equal) const override;
    // A hash of the element's subtree, as far as the deep comparison reads
    // it: blobs whose elements compare equal share it. 0 without element.
    std::uint64_t contentHash() const;
    // "Xml blob:", a line feed and the indented markup.
    [[nodiscard]] qv::ECode dump(std::ostream& out) const override;

    XmlBlob(const XmlBlob&) = default;
    XmlBlob& operator=(const XmlBlob&) = default;

protected:
    friend class XmlBlobPartial;
    friend class XmlBlobPartial::Builder;

    XmlBlob() = default;
};

} // namespace orvek

#endif
