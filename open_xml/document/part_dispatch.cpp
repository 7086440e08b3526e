/*
 * Routes the objects of a merge to the code that can explain or pack them, first by descriptor and
 * then, for parts, by content type or path. The defaults for whole files and parts answer
 * qv::unable, which leaves it to a format to supply its own. Handlers for relationships parts are
 * kept in relationshipHandlers_ by path, and the handlers of other parts are given theirs from
 * there. A colliding relationships part therefore has to be explained before the part it belongs
 * to, or the lookup finds nothing.
 */
#include "open_xml/document/part_dispatch.h"

#include "core/notifier/shared_notifier.h"
#include "open_xml/directory/part_directory.h"
#include "open_xml/part/common/app_properties_part.h"
#include "open_xml/part/common/core_properties_part.h"
#include "open_xml/part/common/other_xml_part.h"
#include "open_xml/part/content_type_part.h"
#include "open_xml/part/handler_support.h"
#include "open_xml/part/object_view.h"
#include "open_xml/part/relationship_part.h"
#include "open_xml/part/relationship_part_mixin.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/document/sub_document.h"

#include <boost/make_shared.hpp>

namespace ooxml {

bool PartTest::matches(const PartSPtr& part) const {
    switch (kind) {
    case none:
        return true;
    case contentType:
        // A part without a content type does not match. The alternative counts only when it is not
        // empty, so a test with a single type cannot match a part whose type is an empty string.
        return part->contentType() && (part->contentType()->value() == value ||
                                       (!alternative.empty() && part->contentType()->value() == alternative));
    case path:
        return part->path() && part->path()->value() == value;
    }
    return false;
}

PartTest byType(const std::string& type, const std::string& alternative) {
    return PartTest{PartTest::contentType, type, alternative};
}

PartTest byPath(const std::string& path) { return PartTest{PartTest::path, path, std::string()}; }

PartTest noTest() { return PartTest{PartTest::none, std::string(), std::string()}; }

qv::ECode OoxmlDocument::explainPackageObject(const orvek::ObjectSPtr& object,
                                              std::initializer_list<orvek::DescriptorSPtr> leaves,
                                              orvek::ObjectSPtr& out) {
    // A null object gives a null descriptor. The comparisons below test for that first, so it is
    // not taken for equal to a descriptor that is itself null.
    const orvek::DescriptorSPtr descriptor = object ? object->descriptor() : orvek::DescriptorSPtr();
    if (descriptor && descriptor == zip::ZipDocument::desc::wholeZipFile) {
        QV_TRY(explainWholeFile(object, out));
        return qv::ok;
    }
    if (descriptor && descriptor == desc::part) {
        const PartSPtr part = viewAs<PartPartial>(object);
        if (!part)
            return QV_FAIL(qv::null, nullptr);
        const qv::ECode code = explainPart(part, out);
        // qv::notInterested is an answer and not a failure, so it gets no context. In either case
        // the code goes back to the caller unchanged.
        if (qv::isError(code) && code != qv::notInterested) {
            // The log names the part that failed.
            QV_CONTEXT(qv::withDetails("the part could not be merged",
                                       {{"path", part->path() ? part->path()->value() : std::string()}})
                           .c_str());
        }
        return code;
    }
    for (const PartDirectorySPtr& directory : directories_) {
        // Collections and their entries merge as collections and whole entries.
        if (directory->isCollectionDescriptor(descriptor) || directory->isEntryDescriptor(descriptor))
            return QV_FAIL(qv::unable, nullptr);
    }
    // The package's own containers and leaves: their members merge one by one.
    for (const orvek::DescriptorSPtr& leaf : {desc::ooxmlPartDictionary, desc::ooxmlDirectoryGroup, desc::thumbnail}) {
        if (descriptor && descriptor == leaf)
            return QV_FAIL(qv::unable, nullptr);
    }
    for (const orvek::DescriptorSPtr& leaf : leaves) {
        if (descriptor && descriptor == leaf)
            return QV_FAIL(qv::unable, nullptr);
    }
    QV_TRY(orvek::Document::explainObject(object, out));
    return qv::ok;
}

qv::ECode OoxmlDocument::explainWholeFile(const orvek::ObjectSPtr&, orvek::ObjectSPtr&) {
    return QV_FAIL(qv::unable, nullptr);
}

qv::ECode OoxmlDocument::explainPart(const PartSPtr&, orvek::ObjectSPtr&) { return QV_FAIL(qv::unable, nullptr); }

qv::ECode OoxmlDocument::packPackageObject(const orvek::ObjectSPtr& merged, const orvek::DescriptorSPtr& group,
                                           orvek::ObjectSPtr& out) {
    // Nothing merged is packed as nothing: out is emptied and the call succeeds.
    if (!merged) {
        out.reset();
        return qv::ok;
    }
    // group is the descriptor of the format's whole file; only an object that carries it goes to
    // packWholeFile, and the rest is packed by the base class.
    if (merged->descriptor() && merged->descriptor() == group) {
        QV_TRY(packWholeFile(merged, out));
        return qv::ok;
    }
    QV_TRY_MSG(orvek::Document::packObject(merged, out),
               qv::withDetails("unable to pack object", {{"descriptor", orvek::descriptorText(merged->descriptor())}})
                   .c_str());
    return qv::ok;
}

qv::ECode OoxmlDocument::packWholeFile(const orvek::ObjectSPtr&, orvek::ObjectSPtr&) {
    return QV_FAIL(qv::unable, nullptr);
}

// Checks the part against the test and, if asked, fills in call.relationships. That handler may
// still be null after qv::ok, namely when no relationships part was explained under the path.
qv::ECode OoxmlDocument::openPartCall(const PartTest& other, bool relationships, PartCall& call) {
    // A known kind anywhere else is no part of this format.
    if (!other.matches(call.part))
        return QV_FAIL(qv::unexpected, nullptr);
    if (relationships) {
        PartPathSPtr relsPath;
        QV_TRY(RelationshipPartMixin::getRelationshipPath(call.part->path(), relsPath));
        call.relationships = relationshipHandler(relsPath);
    }
    return qv::ok;
}

qv::ECode OoxmlDocument::otherPart(const PartSPtr& part, orvek::ObjectSPtr& out) {
    bool isXml = false;
    QV_TRY(ContentTypePart::isXmlPart(part->contentType(), isXml));
    PartPathSPtr relsPath;
    QV_TRY(RelationshipPartMixin::getRelationshipPath(part->path(), relsPath));
    const RelationshipPartSPtr& relationships = relationshipHandler(relsPath);
    // OtherXmlPart needs both an XML content type and a relationships handler. If either is
    // missing, the part counts as unknown: ignored when it comes from another input, qv::unable
    // when it is this document's own.
    if (!isXml || !relationships) {
        QV_TRY(unknownPart(part));
        return qv::ok;
    }
    // The third value is call.own: true only if the part comes from the same input as this
    // document.
    const PartCall call{part, relationships, part->source() == source(), out};
    QV_TRY(adopt(boost::make_shared<OtherXmlPart>(shared_from_this(), part->path(), part->contentType(), relationships),
                 call));
    return qv::ok;
}

qv::ECode OoxmlDocument::unknownPart(const PartSPtr& part) {
    // Another input's part of an unknown kind needs no handler here.
    if (part->source() != source())
        return qv::ok;
    const std::string type = part->contentType() ? part->contentType()->value() : std::string();
    const std::string message = "unknown open xml part: part->path()->value() = " + part->path()->value() +
                                ", part->contentType()->value().c_str() = " + type;
    const qv::ECode code = QV_FAIL(qv::unable, message.c_str());
    // Such a part is asked for only when its versions collide.
    QV_CONTEXT(collidingPartMessage(part->path()->value(), type).c_str());
    return code;
}

const RelationshipPartSPtr& OoxmlDocument::relationshipHandler(const PartPathSPtr& relsPath) const {
    // A part whose relationships did not collide keeps its ids.
    static const RelationshipPartSPtr none;
    // A reference is returned, so a miss needs the static null pointer to refer to. A hit refers
    // into the map and must be copied if it is to outlive a change there.
    const auto found = relationshipHandlers_.find(relsPath);
    return found == relationshipHandlers_.end() ? none : found->second;
}

qv::ECode OoxmlDocument::subscribe(const boost::shared_ptr<orvek::SubDocument>& handler) {
    QV_TRY(notifier()->subscribe(boost::static_pointer_cast<orvek::IDocumentObserver>(handler)));
    return qv::ok;
}

qv::ECode OoxmlDocument::explainAppProperties(const PartCall& call) {
    QV_TRY(adopt(boost::make_shared<AppPropertiesPart>(shared_from_this()), call));
    return qv::ok;
}

qv::ECode OoxmlDocument::explainCoreProperties(const PartCall& call) {
    // One handler for the three inputs' versions.
    if (!coreProperties_) {
        // Made by whichever version arrives first, so timeAgency_ must be set by then; later calls
        // reuse this handler and its agency. OoxmlMergeProject sets the agency before it starts
        // the engine.
        coreProperties_ = boost::make_shared<CorePropertiesPart>(shared_from_this(), timeAgency_);
        QV_TRY(subscribe(coreProperties_));
    }
    // The other inputs' versions only make sure that the handler exists and is subscribed; out is
    // filled for the own version alone.
    if (call.own)
        QV_TRY(coreProperties_->explain(call.part, call.out));
    return qv::ok;
}

qv::ECode OoxmlDocument::explainRelationships(const PartCall& call) {
    const RelationshipPartSPtr handler =
        boost::make_shared<RelationshipPart>(shared_from_this(), call.part->path(), packageContext());
    // Stored for every version, own or not, and before the handler is subscribed or explains
    // anything. A later call for the same path replaces the entry.
    relationshipHandlers_[call.part->path()] = handler;
    relationshipHandlerMade(handler);
    QV_TRY(subscribe(handler));
    if (call.own)
        QV_TRY(handler->explain(call.part, pathRemap(), relationshipTypeReplacements(), call.out));
    return qv::ok;
}

// Does nothing by default. It is called when the new handler can already be found by its path but
// is not yet subscribed.
void OoxmlDocument::relationshipHandlerMade(const RelationshipPartSPtr&) {}

} // namespace ooxml
