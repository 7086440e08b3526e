/*
 * Merges three versions of a single package part given as text and hands back the merged text, the
 * conflict count and any failure messages. mergePart wraps the base and the two legs in
 * PartDocuments, sets them on a MergeProject and executes it. Each document supplies its text as
 * one whole Part, and explaining that Part is passed to a handler made on first use. The merged
 * object comes back through createOutputDocument, which keeps it in the document's merged field;
 * mergePart reads the result from the base document's field once execute has succeeded.
 */
#include "open_xml/part/tests/part_merge_support.h"

#include "core/error/qverror.h"
#include "core/notifier/shared_notifier.h"
#include "open_xml/part/object_view.h"
#include "open_xml/part/part.h"
#include "open_xml/part/tests/part_test_support.h"
#include "orvek/algorithm/merge_objects_subject.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/document/output_document.h"
#include "orvek/merge_project.h"

#include <boost/make_shared.hpp>

namespace ooxmltest {

namespace {

// Shared by all three inputs. explainObject recognises the whole part by this descriptor, so an
// object with another descriptor, or a null object, gets the default explanation.
const orvek::DescriptorSPtr theWholePart = orvek::DescriptorFactory::create("test whole part");

// Satisfies the project's need for an output document; the result is taken from
// PartDocument::merged, so nothing has to be saved.
class NoOutput : public orvek::OutputDocument {
    qv::ECode save(const primitive::LocalPathSPtr&) override { return QV_FAIL(qv::notImplemented, nullptr); }
};

} // namespace

PartDocument::PartDocument(std::string path, std::string contentType, std::string text, MakeHandler make,
                           ExplainPart explain)
    : path_(std::move(path)), contentType_(std::move(contentType)), text_(std::move(text)), make_(std::move(make)),
      explain_(std::move(explain)) {}

qv::ECode PartDocument::getObject(orvek::ObjectSPtr& result) {
    const ooxml::PartSPtr part = ooxml::PartPartial::Builder()
                                     .set_path(ooxml::PartPathFactory::create(path_))
                                     .set_contentType(ooxml::ContentTypeFactory::create(contentType_))
                                     .set_source(source())
                                     .set_descriptor(theWholePart)
                                     .set_properties(orvek::BlobPartial::EProperties(0))
                                     .finalize();
    part->presetData(primitive::DataFactory::create(text_));
    result = part;
    return qv::ok;
}

// The inputs carry no metadata: changes are marked without author and date.
qv::ECode PartDocument::getMetadata(orvek::ObjectSPtr& result) {
    result.reset();
    return qv::ok;
}

qv::ECode PartDocument::explainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& result) {
    if (!object || object->descriptor() != theWholePart) {
        QV_TRY(orvek::Document::explainObject(object, result));
        return qv::ok;
    }
    ooxml::PartBaseSPtr handler;
    {
        // The lock covers both making and subscribing, so calls arriving together end up with one
        // handler. It is released before explain_ runs, which works on the local copy of the
        // pointer.
        std::lock_guard<std::mutex> lock(mutex_);
        if (!handler_) {
            handler_ = make_(shared_from_this());
            // A handler that subscribes itself (with its helpers) is in place.
            const qv::ECode code = notifier()->subscribe(handler_);
            if (code == qv::alreadyExists)
                qv::ignoreError();
            else
                QV_TRY(code);
        }
        handler = handler_;
    }
    QV_TRY(explain_(*handler, object, result));
    return qv::ok;
}

qv::ECode PartDocument::createOutputDocument(const orvek::ObjectSPtr& object, orvek::OutputDocumentSPtr& result) {
    merged = object;
    result = boost::make_shared<NoOutput>();
    return qv::ok;
}

PartMerge mergePart(const std::string& path, const std::string& contentType, const std::string (&texts)[3],
                    const MakeHandler& make, const ExplainPart& explain, const orvek::TimeMergeAgencySPtr& agency) {
    boost::shared_ptr<PartDocument> documents[3];
    for (int i = 0; i < 3; ++i)
        documents[i] = boost::make_shared<PartDocument>(path, contentType, texts[i], make, explain);
    const auto project = boost::make_shared<orvek::MergeProject>();
    project->setBaseDocument(documents[0]);
    project->setLeg1Document(documents[1]);
    project->setLeg2Document(documents[2]);
    PartMerge result;
    // The policy has to be in place before execute. A null agency skips this step.
    if (agency && qv::isError(project->subject()->subscribeMergePolicy(agency))) {
        result.code = qv::impossible;
        return result;
    }
    orvek::OutputDocumentSPtr output;
    result.code = project->execute(output);
    // Read before the code is checked, so a failed merge reports its conflict count too.
    result.conflicts = project->conflictCount();
    if (qv::isError(result.code)) {
        result.report = takeMessages();
        return result;
    }
    const ooxml::PartSPtr part = ooxml::viewAs<ooxml::PartPartial>(documents[0]->merged);
    primitive::DataSPtr bytes;
    if (!part || qv::isError(part->obtainData(bytes))) {
        result.code = qv::impossible;
        result.report = takeMessages();
        return result;
    }
    result.text = bytes->bytes();
    return result;
}

} // namespace ooxmltest
