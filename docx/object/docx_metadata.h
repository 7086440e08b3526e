#ifndef DOVETEL_DOCX_OBJECT_DOCX_METADATA_H
#define DOVETEL_DOCX_OBJECT_DOCX_METADATA_H

// Who last modified one input, when, and the revision label the caller gave
// for it: the author and date of the tracked-change marks that the merge
// writes for that input. Both legs' metadata merge as twins for changes
// that both legs made.

#include "docx/object/docx_metadata-partial.h"

#include <string>

namespace docx {

class DocxMetadata : public DocxMetadataPartial {
public:
    // A group without descriptor or source: the modified date (rule last),
    // the author and the revision label (rule description).
    [[nodiscard]] qv::ECode convertToGroup(orvek::GroupSPtr& out) override;
    // The metadata of a group in that form; qv::unrecognized for another form.
    [[nodiscard]] static qv::ECode convertFromGroup(const orvek::GroupSPtr& group, DocxMetadataSPtr& out);

    // This leg's metadata merged with the other leg's, value by value.
    [[nodiscard]] qv::ECode mergeTwins(const orvek::MergeObjectsSubjectSPtr& subject, const orvek::ObjectSPtr& other,
                                       orvek::ObjectSPtr& out) override;

    // The author of a mark: the author, then a blank and the revision label
    // when there is one.
    [[nodiscard]] virtual qv::ECode authorString(std::string& out) const;

    // The date of a mark: the modified date as YYYY-MM-DDTHH:MM:SS, with six
    // digits of fraction only when it is not zero, no zone; empty when the
    // date is not a real time.
    std::string markDate() const { return markDate(modifiedDate()); }
    static std::string markDate(const boost::posix_time::ptime& time);

    // The metadata of a merge source as the provider answers it; empty when
    // there is no provider or it answers nothing (sources all and multiple).
    [[nodiscard]] static qv::ECode obtain(const boost::shared_ptr<ProviderNotifier>& provider,
                                          const orvek::EMergeSource& source, DocxMetadataSPtr& out);

protected:
    friend class DocxMetadataPartial;
    friend class DocxMetadataPartial::Builder;

    DocxMetadata() = default;
    DocxMetadata(const DocxMetadata&) = default;
};

} // namespace docx

#endif
