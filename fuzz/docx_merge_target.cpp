// A three-way merge of word-processing packages, as the "docx-vessa-1.0"
// protocol runs it: the input holds the main documents of base, leg 1 and
// leg 2 separated by the byte 0x1e, each put into the same small package
// (chosen by the input's size). A merge with one leg unchanged gives the
// other leg's file; a package the merge writes reads again.

#include "fuzz/targets.h"

#include "fuzz/deferred_release.h"
#include "fuzz/docx_package.h"
#include "docx/docx_document.h"
#include "open_xml/document/ooxml_merge_project.h"
#include "orvek/document/output_document.h"

#include <boost/make_shared.hpp>

#include <cstdio>

namespace fuzz {

namespace {

qv::ECode merge(const std::string (&inputs)[3], const std::string& result) {
    docx::DocxDocumentSPtr documents[3];
    for (int i = 0; i < 3; ++i) {
        documents[i] = boost::make_shared<docx::DocxDocument>(primitive::LocalPathFactory::create(inputs[i]));
        QV_TRY(documents[i]->setDocumentRevision(""));
    }
    const orvek::MergeProjectSPtr project = boost::make_shared<ooxml::OoxmlMergeProject>();
    project->setBaseDocument(documents[0]);
    project->setLeg1Document(documents[1]);
    project->setLeg2Document(documents[2]);
    orvek::OutputDocumentSPtr output;
    QV_TRY(project->execute(output));
    QV_TRY(output->save(primitive::LocalPathFactory::create(result)));
    return qv::ok;
}

} // namespace

int runDocxMerge(const std::uint8_t* data, std::size_t size) {
    const DeferredRelease release;
    std::string documents[3];
    splitThree(data, size, documents);
    const std::size_t index = size % docxTemplateCount();
    const char* const names[3] = {"base.docx", "leg1.docx", "leg2.docx"};
    std::string paths[3];
    std::string packages[3];
    for (int i = 0; i < 3; ++i) {
        paths[i] = writeScratch(names[i], "");
        check(!qv::isError(writeDocx(index, documents[i], paths[i])), "a seed package cannot be written");
        packages[i] = readFile(paths[i]);
    }
    const std::string result = writeScratch("result.docx", "");
    std::remove(result.c_str());
    if (qv::isError(merge(paths, result))) {
        qv::resetError();
        return 0;
    }
    const std::string merged = readFile(result);
    if (packages[1] == packages[0])
        check(merged == packages[2], "with leg 1 unchanged the result is not leg 2");
    else if (packages[2] == packages[0])
        check(merged == packages[1], "with leg 2 unchanged the result is not leg 1");
    if (merged != packages[1] && merged != packages[2])
        check(!qv::isError(loadDocx(result, false)), "a merged package cannot be read again");
    return 0;
}

} // namespace fuzz
