#ifndef DOVETEL_PPTX_OBJECT_PPTX_METADATA_H
#define DOVETEL_PPTX_OBJECT_PPTX_METADATA_H

// Who last modified one presentation input, when, and the revision label
// the caller gave for it: the text of the conflict comments written for
// that input. Both legs' metadata merge as twins for slides that both legs
// changed.

#include "pptx/object/pptx_metadata-partial.h"

#include <string>

namespace pptx {

class PptxMetadata : public PptxMetadataPartial {
public:
    // A group without descriptor or source: the modified date (rule last),
    // the author and the revision label (rule description).
    [[nodiscard]] qv::ECode convertToGroup(orvek::GroupSPtr& out) override;
    // The metadata of a group in that form; qv::unexpected for another form.
    [[nodiscard]] static qv::ECode convertFromGroup(const orvek::GroupSPtr& group, PptxMetadataSPtr& out);

    // This leg's metadata merged with the other leg's, value by value: the
    // later date, differing texts joined by " / ", the smaller first.
    [[nodiscard]] qv::ECode mergeTwins(const orvek::MergeObjectsSubjectSPtr& subject, const orvek::ObjectSPtr& other,
                                       orvek::ObjectSPtr& out) override;

    // "R7 (modified by A on 2012-Jan-05 14:03:27)": revision, author and
    // the date in Boost's simple form ("not-a-date-time" when unset).
    [[nodiscard]] virtual qv::ECode authorString(std::string& out) const;

    // The metadata of a merge source as the provider answers it; empty when
    // there is no provider or it answers nothing (sources all and multiple).
    // qv::null for an answer that is no presentation metadata.
    [[nodiscard]] static qv::ECode obtain(const boost::shared_ptr<ProviderNotifier>& provider,
                                          const orvek::EMergeSource& source, PptxMetadataSPtr& out);

protected:
    friend class PptxMetadataPartial;
    friend class PptxMetadataPartial::Builder;

    PptxMetadata() = default;
    PptxMetadata(const PptxMetadata&) = default;
};

} // namespace pptx

#endif
