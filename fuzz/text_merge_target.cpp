// A three-way merge of plain text, as the "text-vessa-1.0" protocol runs
// it: the input holds base, leg 1 and leg 2 separated by the byte 0x1e
// (a missing part is empty). A merge with one leg unchanged gives the other
// leg's bytes.

#include "fuzz/targets.h"

#include "core/error/qverror.h"
#include "fuzz/deferred_release.h"
#include "orvek/document/output_document.h"
#include "orvek/merge_project.h"
#include "text/text_document.h"

#include <boost/make_shared.hpp>

#include <cstdio>

namespace fuzz {

namespace {

qv::ECode merge(const std::string& base, const std::string& leg1, const std::string& leg2,
                const std::string& result) {
    const orvek::MergeProjectSPtr project = boost::make_shared<orvek::MergeProject>();
    project->setBaseDocument(boost::make_shared<text::TextDocument>(primitive::LocalPathFactory::create(base)));
    project->setLeg1Document(boost::make_shared<text::TextDocument>(primitive::LocalPathFactory::create(leg1)));
    project->setLeg2Document(boost::make_shared<text::TextDocument>(primitive::LocalPathFactory::create(leg2)));
    orvek::OutputDocumentSPtr output;
    QV_TRY(project->execute(output));
    QV_TRY(output->save(primitive::LocalPathFactory::create(result)));
    return qv::ok;
}

} // namespace

int runTextMerge(const std::uint8_t* data, std::size_t size) {
    const DeferredRelease release;
    std::string parts[3];
    splitThree(data, size, parts);
    const std::string base = writeScratch("base.txt", parts[0]);
    const std::string leg1 = writeScratch("leg1.txt", parts[1]);
    const std::string leg2 = writeScratch("leg2.txt", parts[2]);
    const std::string result = writeScratch("result.txt", "");
    std::remove(result.c_str());
    if (qv::isError(merge(base, leg1, leg2, result))) {
        qv::resetError();
        return 0;
    }
    const std::string merged = readFile(result);
    if (parts[1] == parts[0])
        check(merged == parts[2], "with leg 1 unchanged the result is not leg 2");
    else if (parts[2] == parts[0])
        check(merged == parts[1], "with leg 2 unchanged the result is not leg 1");
    return 0;
}

} // namespace fuzz
