#include "apps/dovetel/merge_app.h"

#include "apps/dovetel/app_configuration.h"
#include "apps/dovetel/failure_report.h"
#include "apps/dovetel/revision.h"
#include "core/configuration/configuration_manager.h"
#include "core/error/exception_report.h"
#include "core/error/qverror.h"
#include "core/logger/logger.h"
#include "core/primitive/system/result_file.h"
#include "core/primitive/system/temp_local_file.h"
#include "core/xml/xml_doc.h"
#include "docx/configuration/docx_merge_configuration.h"
#include "docx/docx_document.h"
#include "open_xml/configuration/ooxml_merge_configuration.h"
#include "open_xml/document/ooxml_document.h"
#include "open_xml/document/ooxml_merge_project.h"
#include "orvek/algorithm/merge_objects_subject.h"
#include "orvek/configuration/orvek_merge_configuration.h"
#include "orvek/document/output_document.h"
#include "orvek/merge_project.h"
#include "orvek/system/global_memory_manager.h"
#include "orvek/system/global_thread_pool.h"
#include "pptx/configuration/pptx_merge_configuration.h"
#include "pptx/pptx_document.h"
#include "text/shared_lines.h"
#include "text/text_document.h"
#include "zip/archive/shared_paths.h"
#include "zip/archive/zip_archive_reader.h"
#include "zip/zip_document.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <vector>
#include <memory>

#include <sys/stat.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

int MergeApp::errorLevel_ = 0;

namespace {

// Bytes of the files; one that cannot be looked at counts nothing (its
// production reports why).
std::uint64_t totalBytes(std::initializer_list<const primitive::LocalPathSPtr*> paths) {
    std::uint64_t total = 0;
    for (const primitive::LocalPathSPtr* path : paths) {
        struct stat status;
        if (::stat((*path)->value().c_str(), &status) == 0 && status.st_size > 0)
            total += static_cast<std::uint64_t>(status.st_size);
    }
    return total;
}

// Whether the two files hold the same bytes; one that cannot be read holds
// none (its production reports why).
bool sameBytes(const primitive::LocalPathSPtr& a, const primitive::LocalPathSPtr& b) {
    struct stat statusA, statusB;
    if (::stat(a->value().c_str(), &statusA) != 0 || ::stat(b->value().c_str(), &statusB) != 0 ||
        statusA.st_size != statusB.st_size)
        return false;
    std::ifstream streamA(a->value(), std::ios::binary), streamB(b->value(), std::ios::binary);
    std::vector<char> bufferA(1 << 16), bufferB(1 << 16);
    while (streamA && streamB) {
        streamA.read(bufferA.data(), static_cast<std::streamsize>(bufferA.size()));
        streamB.read(bufferB.data(), static_cast<std::streamsize>(bufferB.size()));
        if (streamA.gcount() != streamB.gcount() ||
            !std::equal(bufferA.begin(), bufferA.begin() + streamA.gcount(), bufferB.begin()))
            return false;
    }
    return streamA.eof() && streamB.eof();
}

} // namespace

MergeApp::Options MergeApp::parsedOptions() {
    // The groups exist from start-up on; one missing leaves its defaults.
    Options options;
    if (orvek::gMergeConfig)
        options.text = orvek::gMergeConfig->options;
    if (ooxml::gMergeConfig)
        options.package = ooxml::gMergeConfig->options();
    if (docx::gMergeConfig)
        options.docx = docx::gMergeConfig->options();
    if (pptx::gMergeConfig)
        options.pptx = pptx::gMergeConfig->options();
    options.package.revision = revisionText();
    return options;
}

int MergeApp::main() {
    const boost::program_options::variables_map options = cfg::gManager->variablesMap();
    for (const char* name : {"base_file", "leg1_file", "leg2_file", "result_file"}) {
        if (!options.count(name)) {
            LGR_LOG(lgr::Error) << "missing required parameter: " << name;
            return 2;
        }
    }
    qv::ECode code = primitive::startTemporaries();
    qv::ErrorSPtr caught;
    if (!qv::isError(code)) {
        // Every task of the merge has ended when an exception gets here.
        try {
            code = merge(gAppConfig->protocol_, gAppConfig->baseFile_, gAppConfig->leg1File_, gAppConfig->leg2File_,
                         gAppConfig->resultFile_, parsedOptions());
        } catch (...) {
            caught = QV_CAUGHT_REPORT();
            code = caught->code();
        }
        primitive::endTemporaries();
    }
    if (qv::isError(code)) {
        logFailure(code, caught);
        return 2;
    }
    return errorLevel_;
}

qv::ECode MergeApp::merge(const std::string& protocol, const std::string& baseFile, const std::string& leg1File,
                          const std::string& leg2File, const std::string& resultFile, const Options& options) {
    const primitive::LocalPathSPtr base = primitive::LocalPathFactory::create(baseFile);
    const primitive::LocalPathSPtr leg1 = primitive::LocalPathFactory::create(leg1File);
    const primitive::LocalPathSPtr leg2 = primitive::LocalPathFactory::create(leg2File);
    const primitive::LocalPathSPtr result = primitive::LocalPathFactory::create(resultFile);
    if (protocol == "zip-vessa-1.0") {
        QV_TRY(mergeZip(base, leg1, leg2, result, options));
        return qv::ok;
    }
    if (protocol == "text-vessa-1.0") {
        QV_TRY(mergeText(base, leg1, leg2, result, options));
        return qv::ok;
    }
    if (protocol == "docx-vessa-1.0") {
        QV_TRY_MSG(mergeDocx(base, leg1, leg2, result, options), "The files could not be merged.");
        return qv::ok;
    }
    if (protocol == "pptx-vessa-1.0") {
        QV_TRY_MSG(mergePptx(base, leg1, leg2, result, options), "The files could not be merged.");
        return qv::ok;
    }
    return QV_FAIL(qv::unknown, qv::withDetails("unknown format", {{"format", protocol}}).c_str());
}

qv::ECode MergeApp::mergeZip(const primitive::LocalPathSPtr& base, const primitive::LocalPathSPtr& leg1,
                             const primitive::LocalPathSPtr& leg2, const primitive::LocalPathSPtr& result,
                             const Options& options) {
    // What the three archives inflate counts against one limit.
    const zip::InflationBudgetSPtr budget =
        std::make_shared<zip::InflationBudget>(zip::ZipArchiveReader::theDefaultMaxTotalSize);
    const zip::ZipDocumentSPtr documents[3] = {boost::make_shared<zip::ZipDocument>(base, budget),
                                               boost::make_shared<zip::ZipDocument>(leg1, budget),
                                               boost::make_shared<zip::ZipDocument>(leg2, budget)};
    {
        // Entry names the versions have in common are held once; only the
        // documents keep the table, until each has listed its archive.
        const zip::SharedPathsSPtr paths = std::make_shared<zip::SharedPaths>();
        for (const zip::ZipDocumentSPtr& document : documents)
            document->sharePaths(paths);
    }
    QV_TRY(merge(documents[0], documents[1], documents[2], result, options));
    return qv::ok;
}

qv::ECode MergeApp::mergeText(const primitive::LocalPathSPtr& base, const primitive::LocalPathSPtr& leg1,
                              const primitive::LocalPathSPtr& leg2, const primitive::LocalPathSPtr& result,
                              const Options& options) {
#ifdef __GLIBC__
    // The lines are millions of small objects, made and freed on several
    // pool threads: a heap per thread keeps what its thread freed out of
    // the others' reach. One heap for all, set before the pool threads
    // take theirs, keeps the peak down; the merge takes as long, though
    // its threads spend some CPU waiting on the one heap's lock.
    mallopt(M_ARENA_MAX, 1);
#endif
    // Texts this small are merged sooner, and on far less CPU, than workers
    // start and hand them round: the pool's tasks run on the threads that
    // wait for them.
    std::unique_ptr<tpool::WorkerlessScope> workerless;
    if (totalBytes({&base, &leg1, &leg2}) <= theWorkerlessTextBytes)
        workerless = std::make_unique<tpool::WorkerlessScope>(orvek::gThreadPool);
    const text::TextDocumentSPtr documents[3] = {boost::make_shared<text::TextDocument>(base),
                                                 boost::make_shared<text::TextDocument>(leg1),
                                                 boost::make_shared<text::TextDocument>(leg2)};
    {
        // Lines the versions have in common are held once; only the documents
        // keep the table, until each has explained its file.
        const text::SharedLinesSPtr lines = boost::make_shared<text::SharedLines>();
        for (const text::TextDocumentSPtr& document : documents)
            document->shareLines(lines);
    }
    const orvek::MergeProjectSPtr project = boost::make_shared<orvek::MergeProject>();
    QV_TRY(run(project, documents[0], documents[1], documents[2], result, options));
    // A text merge leaves no files behind: its tree, one object per line,
    // need not be freed on this thread before the program ends.
    orvek::releaseLater(project);
    return qv::ok;
}

qv::ECode MergeApp::mergeDocx(const primitive::LocalPathSPtr& base, const primitive::LocalPathSPtr& leg1,
                              const primitive::LocalPathSPtr& leg2, const primitive::LocalPathSPtr& result,
                              const Options& options) {
    const docx::DocxDocumentSPtr baseDocument =
        boost::make_shared<docx::DocxDocument>(base, options.docx, options.package);
    QV_TRY(baseDocument->setDocumentRevision(gAppConfig->baseDocumentRevision_));
    const docx::DocxDocumentSPtr leg1Document =
        boost::make_shared<docx::DocxDocument>(leg1, options.docx, options.package);
    QV_TRY(leg1Document->setDocumentRevision(gAppConfig->leg1DocumentRevision_));
    const docx::DocxDocumentSPtr leg2Document =
        boost::make_shared<docx::DocxDocument>(leg2, options.docx, options.package);
    QV_TRY(leg2Document->setDocumentRevision(gAppConfig->leg2DocumentRevision_));
    QV_TRY(mergeOoxml(baseDocument, leg1Document, leg2Document, result, options, true));
    return qv::ok;
}

qv::ECode MergeApp::mergePptx(const primitive::LocalPathSPtr& base, const primitive::LocalPathSPtr& leg1,
                              const primitive::LocalPathSPtr& leg2, const primitive::LocalPathSPtr& result,
                              const Options& options) {
    const pptx::PptxDocumentSPtr baseDocument =
        boost::make_shared<pptx::PptxDocument>(base, options.pptx, options.package);
    QV_TRY(baseDocument->setDocumentRevision(gAppConfig->baseDocumentRevision_));
    const pptx::PptxDocumentSPtr leg1Document =
        boost::make_shared<pptx::PptxDocument>(leg1, options.pptx, options.package);
    QV_TRY(leg1Document->setDocumentRevision(gAppConfig->leg1DocumentRevision_));
    const pptx::PptxDocumentSPtr leg2Document =
        boost::make_shared<pptx::PptxDocument>(leg2, options.pptx, options.package);
    QV_TRY(leg2Document->setDocumentRevision(gAppConfig->leg2DocumentRevision_));
    QV_TRY(mergeOoxml(baseDocument, leg1Document, leg2Document, result, options, false));
    return qv::ok;
}

qv::ECode MergeApp::merge(const orvek::DocumentSPtr& base, const orvek::DocumentSPtr& leg1,
                          const orvek::DocumentSPtr& leg2, const primitive::LocalPathSPtr& result,
                          const Options& options) {
    QV_TRY(run(boost::make_shared<orvek::MergeProject>(), base, leg1, leg2, result, options));
    return qv::ok;
}

qv::ECode MergeApp::mergeOoxml(const ooxml::OoxmlDocumentSPtr& base, const ooxml::OoxmlDocumentSPtr& leg1,
                               const ooxml::OoxmlDocumentSPtr& leg2, const primitive::LocalPathSPtr& result,
                               const Options& options, bool smallPartsWithoutWorkers) {
    // Each part is bounded on its own; this bounds them together.
    xml::RunElementBudget elements(options.package.elementLimits);
    // What the packages alone decide is refused before the merge builds a
    // tree; when two inputs are the same file the merge takes one whole and
    // builds none.
    const primitive::LocalPathSPtr& basePath = base->filePath();
    const primitive::LocalPathSPtr& leg1Path = leg1->filePath();
    const primitive::LocalPathSPtr& leg2Path = leg2->filePath();
    std::unique_ptr<tpool::WorkerlessScope> workerless;
    if (!sameBytes(basePath, leg1Path) && !sameBytes(basePath, leg2Path) && !sameBytes(leg1Path, leg2Path)) {
        std::size_t counted = 0, parts = 0;
        for (const ooxml::OoxmlDocumentSPtr& document : {base, leg1, leg2})
            QV_TRY(document->checkBeforeMerge(counted, parts));
        LGR_LOG(lgr::Analyze) << "XML elements of the inputs: " << counted << " in " << parts << " parts";
        elements.restart();
        // Each part is explained and merged by tasks of its own: when the
        // parts are many and small, handing those tasks to the workers
        // costs more than running them where they are waited for.
        if (smallPartsWithoutWorkers && parts >= theWorkerlessParts &&
            counted <= parts * theWorkerlessPartElements) {
            LGR_LOG(lgr::Analyze) << "many small parts: merged without pool workers";
            workerless = std::make_unique<tpool::WorkerlessScope>(orvek::gThreadPool);
        }
    }
    QV_TRY(run(boost::make_shared<ooxml::OoxmlMergeProject>(), base, leg1, leg2, result, options));
    return qv::ok;
}

qv::ECode MergeApp::run(const orvek::MergeProjectSPtr& project, const orvek::DocumentSPtr& base,
                        const orvek::DocumentSPtr& leg1, const orvek::DocumentSPtr& leg2,
                        const primitive::LocalPathSPtr& result, const Options& options) {
    project->subject()->setTextOptions(options.text);
    project->setBaseDocument(base);
    project->setLeg1Document(leg1);
    project->setLeg2Document(leg2);
    // A result link that would not be followed is refused before the merge.
    QV_TRY(primitive::checkResultLinks(result->value()));
    orvek::OutputDocumentSPtr output;
    QV_TRY(project->execute(output));
    errorLevel_ = project->hasConflicts() ? 1 : 0;
    QV_TRY(output->save(result));
    return qv::ok;
}
