/*
 * Implements the test format: getObject turns a path into one binary object, and
 * createOutputDocument wraps the merged binary for output. The atomic counters let a test see how
 * often the engine came by.
 */
#include "orvek/tests/whole_file_document.h"

#include "core/error/qverror.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/document/file_output_document.h"
#include "orvek/object/file_binary.h"
#include "orvek/object/object_factory.h"

#include <boost/make_shared.hpp>

#include <sys/stat.h>

namespace orvek_test {

const orvek::DescriptorSPtr WholeFileDocument::wholeFile = orvek::DescriptorFactory::create("whole file");

qv::ECode WholeFileDocument::getObject(orvek::ObjectSPtr& result) {
    // Counted before the file is looked up, so failed attempts are included.
    ++produced;
    struct stat status;
    if (::stat(path_.c_str(), &status) != 0) {
        const std::string message = "File not found: filename = " + path_;
        return QV_FAIL(qv::notFound, message.c_str());
    }
    orvek::FileBinaryPartial::Builder builder;
    builder.set_source(source()).set_descriptor(wholeFile).set_path(primitive::LocalPathFactory::create(path_));
    // The preprocess bit is added to the canonical ones, which stay set; it is what asks for the
    // call to preprocessObject.
    if (reject_)
        builder.set_properties(orvek::BlobPartial::EProperties(orvek::BlobPartial::EProperties::canonical().value() |
                                                               orvek::BlobPartial::EProperties::preprocess().value()));
    result = builder.finalize();
    return qv::ok;
}

qv::ECode WholeFileDocument::getMetadata(orvek::ObjectSPtr&) { return QV_FAIL(qv::unexpected, nullptr); }

qv::ECode WholeFileDocument::explainObject(const orvek::ObjectSPtr&, orvek::ObjectSPtr&) {
    ++explained;
    return qv::notInterested;
}

qv::ECode WholeFileDocument::preprocessObject(const orvek::ObjectSPtr&, orvek::ObjectSPtr&) {
    // Does not look at reject_, which acts earlier, through the property set in getObject.
    return QV_FAIL(qv::reject, "input rejected");
}

qv::ECode WholeFileDocument::createOutputDocument(const orvek::ObjectSPtr& merged,
                                                  orvek::OutputDocumentSPtr& result) {
    // The type check comes before the downcast and the counter, so outputs counts accepted objects
    // only.
    if (!orvek::ObjectFactory::isA(merged, orvek::BinaryPartial::staticInprocId()))
        return QV_FAIL(qv::unexpected, nullptr);
    ++outputs;
    result = boost::make_shared<orvek::FileOutputDocument>(orvek::BinaryPartial::downcast(merged));
    return qv::ok;
}

} // namespace orvek_test
