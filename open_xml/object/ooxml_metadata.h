#ifndef DOVETEL_OPEN_XML_OBJECT_OOXML_METADATA_H
#define DOVETEL_OPEN_XML_OBJECT_OOXML_METADATA_H

// Metadata of one package input. The word-processing and presentation
// documents derive their metadata from it and say how it merges as a group.

#include "open_xml/object/ooxml_metadata-partial.h"

namespace nfr {
template <class IListener> class LightWeakNotifier;
} // namespace nfr

namespace orvek {
class Group;
class IMetadataProvider;
class EMergeSource;
class MergeObjectsSubject;
typedef boost::shared_ptr<Group> GroupSPtr;
typedef boost::shared_ptr<MergeObjectsSubject> MergeObjectsSubjectSPtr;
} // namespace orvek

namespace ooxml {

class OoxmlMetadata : public OoxmlMetadataPartial {
public:
    typedef nfr::LightWeakNotifier<orvek::IMetadataProvider> ProviderNotifier;

    // The metadata as a merge group.
    [[nodiscard]] virtual qv::ECode convertToGroup(orvek::GroupSPtr& group) = 0;

protected:
    friend class OoxmlMetadataPartial;
    friend class OoxmlMetadataPartial::Builder;

    OoxmlMetadata() = default;
    OoxmlMetadata(const OoxmlMetadata&) = default;

    // The group form both formats use: a group without descriptor or source
    // of the modified date (rule last), the author and the revision label
    // (rule description).
    orvek::GroupSPtr metadataGroup() const;
    // Fills the three fields from a group of that form; false (nothing set)
    // for a null group or a group of another form.
    static bool readMetadataGroup(const orvek::GroupSPtr& group, OoxmlMetadataPartial::Builder& builder);
    // This metadata's group and the other's (any package metadata) merged
    // as twins, value by value. qv::null when other is no package metadata.
    [[nodiscard]] qv::ECode mergeTwinGroups(const orvek::MergeObjectsSubjectSPtr& subject,
                                            const orvek::ObjectSPtr& other, orvek::GroupSPtr& merged);
    // The metadata of a merge source as the provider answers it; empty when
    // there is no provider or it answers nothing (sources all and multiple).
    // qv::null for an answer that is no package metadata.
    [[nodiscard]] static qv::ECode obtainMetadata(const boost::shared_ptr<ProviderNotifier>& provider,
                                                  const orvek::EMergeSource& source, OoxmlMetadataSPtr& out);
};

} // namespace ooxml

#endif
