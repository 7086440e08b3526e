#ifndef DOVETEL_APPS_DOVETEL_MERGE_APP_H
#define DOVETEL_APPS_DOVETEL_MERGE_APP_H

#include "core/error/object/error.h"
#include "core/primitive/system/local_path.h"
#include "docx/configuration/docx_merge_options.h"
#include "open_xml/configuration/ooxml_merge_options.h"
#include "orvek/configuration/text_merge_options.h"
#include "orvek/document/document.h"
#include "pptx/configuration/pptx_merge_options.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvek {
class MergeProject;
typedef boost::shared_ptr<MergeProject> MergeProjectSPtr;
} // namespace orvek

namespace ooxml {
class OoxmlDocument;
typedef boost::shared_ptr<OoxmlDocument> OoxmlDocumentSPtr;
} // namespace ooxml

// The merge mode: merges base, leg 1 and leg 2 in the format the protocol
// names and saves the result.
class MergeApp {
public:
    // 0 for a clean merge, 1 when conflicts remain (the result is written
    // either way), 2 for a missing option or any failure, which is logged;
    // a failed run writes no result file.
    static int main();

    // The status of the last successful merge: 1 with conflicts, else 0.
    static int errorLevel_;

    // The options of a merge, copied from the parsed option groups when it
    // starts; the merge hands them to its project and documents.
    struct Options {
        orvek::TextMergeOptions text;
        ooxml::MergeOptions package;
        docx::MergeOptions docx;
        pptx::MergeOptions pptx;
    };
    // The values of the option groups now, with the program's revision text.
    static Options parsedOptions();

    // Three texts of at most this many bytes together are merged on the
    // thread that runs the merge, without pool workers.
    static constexpr std::uint64_t theWorkerlessTextBytes = 256 * 1024;
    // Word-processing packages of at least this many XML parts together, of
    // at most this many elements per part on average, are merged on that
    // thread too. Presentations are not: many slides merged so took as
    // long and peaked higher.
    static constexpr std::size_t theWorkerlessParts = 1500;
    static constexpr std::size_t theWorkerlessPartElements = 64;

private:
    friend class MergeAppTest;
    friend class MergeDeterminismTest;

    [[nodiscard]] static qv::ECode merge(const std::string& protocol, const std::string& baseFile,
                                         const std::string& leg1File, const std::string& leg2File,
                                         const std::string& resultFile, const Options& options);
    [[nodiscard]] static qv::ECode mergeZip(const primitive::LocalPathSPtr& base,
                                            const primitive::LocalPathSPtr& leg1,
                                            const primitive::LocalPathSPtr& leg2,
                                            const primitive::LocalPathSPtr& result, const Options& options);
    [[nodiscard]] static qv::ECode mergeText(const primitive::LocalPathSPtr& base,
                                             const primitive::LocalPathSPtr& leg1,
                                             const primitive::LocalPathSPtr& leg2,
                                             const primitive::LocalPathSPtr& result, const Options& options);
    // Three word-processing documents, each with its revision label.
    [[nodiscard]] static qv::ECode mergeDocx(const primitive::LocalPathSPtr& base,
                                             const primitive::LocalPathSPtr& leg1,
                                             const primitive::LocalPathSPtr& leg2,
                                             const primitive::LocalPathSPtr& result, const Options& options);
    // Three presentations, each with its revision label.
    [[nodiscard]] static qv::ECode mergePptx(const primitive::LocalPathSPtr& base,
                                             const primitive::LocalPathSPtr& leg1,
                                             const primitive::LocalPathSPtr& leg2,
                                             const primitive::LocalPathSPtr& result, const Options& options);
    [[nodiscard]] static qv::ECode merge(const orvek::DocumentSPtr& base, const orvek::DocumentSPtr& leg1,
                                         const orvek::DocumentSPtr& leg2, const primitive::LocalPathSPtr& result,
                                         const Options& options);
    // The same through the merge project of packages, which puts the time
    // policy in place for the three package documents.
    // With smallPartsWithoutWorkers, many small parts are merged on this
    // thread (see theWorkerlessParts).
    [[nodiscard]] static qv::ECode mergeOoxml(const ooxml::OoxmlDocumentSPtr& base,
                                              const ooxml::OoxmlDocumentSPtr& leg1,
                                              const ooxml::OoxmlDocumentSPtr& leg2,
                                              const primitive::LocalPathSPtr& result, const Options& options,
                                              bool smallPartsWithoutWorkers);
    // Runs the project over the documents, with the options' text-merge
    // values, and saves its output.
    [[nodiscard]] static qv::ECode run(const orvek::MergeProjectSPtr& project, const orvek::DocumentSPtr& base,
                                       const orvek::DocumentSPtr& leg1, const orvek::DocumentSPtr& leg2,
                                       const primitive::LocalPathSPtr& result, const Options& options);
};

#endif
