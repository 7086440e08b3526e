/*
 * Reads and merges packages made from fuzzed bytes, in the format a PackageFormat describes.
 * readPackage() stores the input as one file and loads it with its parts. mergePackages() cuts the
 * input in three, wraps the pieces in the same template, merges the files and compares the result
 * with the legs. Input that is refused ends the run quietly with the error cleared, while a broken
 * rule aborts through check().
 */
#include "fuzz/ooxml_package.h"

#include "core/primitive/data/byte_reader.h"
#include "core/primitive/data/data.h"
#include "fuzz/deferred_release.h"
#include "fuzz/targets.h"
#include "open_xml/document/ooxml_document.h"
#include "open_xml/document/ooxml_merge_project.h"
#include "orvek/agency/time_merge_agency.h"
#include "orvek/descriptor/descriptor_manager.h"
#include "orvek/document/output_document.h"
#include "orvek/object/dictionary.h"
#include "orvek/object/group.h"
#include "orvek/object/object_factory.h"
#include "zip/archive/zip_archive_writer.h"
#include "zip/archive/zip_path.h"

#include <boost/make_shared.hpp>

#include <cstdio>
#include <map>

namespace fuzz {

namespace {

// Gives null if the object is no group or holds no part dictionary. The type is asked for first
// because the downcast relies on it.
orvek::DictionarySPtr partDictionary(const orvek::ObjectSPtr& group) {
    if (!group || !orvek::ObjectFactory::isA(group, orvek::GroupPartial::staticInprocId()))
        return orvek::DictionarySPtr();
    orvek::ObjectSPtr found;
    if (qv::isError(orvek::GroupPartial::downcast(group)->findObject(
            ooxml::OoxmlDocument::desc::ooxmlPartDictionary, found)) ||
        !found) {
        // A failed lookup and a missing dictionary end alike, so no error may be left behind for
        // the caller.
        qv::resetError();
        return orvek::DictionarySPtr();
    }
    return orvek::DictionaryPartial::downcast(found);
}

// The inputs are base, leg 1 and leg 2, in this order. The first step that fails ends the merge,
// so result is saved only after execute() succeeded.
qv::ECode merge(const PackageFormat& format, const std::string (&inputs)[3], const std::string& result) {
    ooxml::OoxmlDocumentSPtr documents[3];
    for (int i = 0; i < 3; ++i) {
        documents[i] = format.open(inputs[i]);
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

// An entry deflated as the archive writer deflates it.
struct DeflatedFile {
    zip::ZipPathSPtr path;
    zip::DeflatedEntry entry;
};

qv::ECode deflateBytes(const std::string& bytes, zip::DeflatedEntry& entry) {
    const primitive::ByteReaderUPtr reader = primitive::readerOf(primitive::DataFactory::create(bytes));
    QV_TRY(zip::deflateEntry(*reader, entry));
    return qv::ok;
}

// The entries of a template, deflated once per process (the fuzzed part
// first, left empty): deflating them for every input cost as much as a
// small merge.
const std::vector<DeflatedFile>& templateFiles(const PackageFormat& format, std::size_t index) {
    static std::map<std::pair<const PackageFormat*, std::size_t>, std::vector<DeflatedFile>> theTemplates;
    // The first use of a key makes an empty list, and empty means not yet built, so files() has to
    // return at least one entry. References into a map stay valid when other keys are added, so
    // callers may hold the one returned.
    std::vector<DeflatedFile>& files = theTemplates[{&format, index}];
    if (!files.empty())
        return files;
    // The document is empty because only the path of the first entry is used: writePackage() puts
    // the fuzzed part in its place.
    const PackageFiles entries = format.files(index, "");
    files.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        files[i].path = zip::ZipPathFactory::create(entries[i].first);
        if (i > 0)
            check(!qv::isError(deflateBytes(entries[i].second, files[i].entry)), "a template entry cannot be deflated");
    }
    return files;
}

// Writes the template's entries with part as the fuzzed one to path: the
// archive add would write, byte for byte.
qv::ECode writePackage(const std::vector<DeflatedFile>& files, const zip::DeflatedEntry& part, const std::string& path) {
    zip::ZipArchiveWriter writer;
    QV_TRY(writer.open(primitive::LocalPathFactory::create(path)));
    // Paths, order and entry time are the same for the three packages, so they differ only by the
    // fuzzed part. The byte comparisons in mergePackages() rest on this.
    for (std::size_t i = 0; i < files.size(); ++i)
        QV_TRY(writer.addDeflated(files[i].path, zip::ZipArchiveWriter::theFixedEntryTime(),
                                  i == 0 ? part : files[i].entry));
    QV_TRY(writer.close());
    return qv::ok;
}

} // namespace

qv::ECode loadPackage(const ooxml::OoxmlDocumentSPtr& document, bool explainParts) {
    document->set_source(orvek::ObjectPartial::ESourceId::base());
    // A new descriptor manager and a new time agency for each load, so that two loads do not share
    // them.
    document->set_descriptorManager(boost::make_shared<orvek::DescriptorManager>());
    QV_TRY(document->setTimeAgency(boost::make_shared<orvek::TimeMergeAgency>()));
    orvek::ObjectSPtr whole;
    QV_TRY(document->getObject(whole));
    orvek::ObjectSPtr group;
    QV_TRY(document->explainObject(whole, group));
    const orvek::DictionarySPtr parts = partDictionary(group);
    // A package without a part dictionary counts as loaded too: the whole and its group were
    // explained.
    if (!explainParts || !parts)
        return qv::ok;
    // A part refused is as much a result as a part explained: each is
    // tried on its own.
    for (const orvek::DictionaryPairSPtr& pair : parts->pairs()) {
        orvek::ObjectSPtr explained;
        if (qv::isError(document->explainObject(pair->value(), explained)))
            qv::resetError();
    }
    return qv::ok;
}

int readPackage(const PackageFormat& format, const std::uint8_t* data, std::size_t size) {
    // Declared first and so destroyed last, after the other locals have let go of what they hold.
    const DeferredRelease release;
    const std::string path = writeScratch("package." + std::string(format.extension), data, size);
    if (qv::isError(loadPackage(format.open(path), true)))
        qv::resetError();
    return 0;
}

int mergePackages(const PackageFormat& format, const std::uint8_t* data, std::size_t size) {
    const DeferredRelease release;
    std::string parts[3];
    splitThree(data, size, parts);
    // The input's size picks the template: of two, even sizes take index 0 and odd sizes index 1.
    // The same input thus meets the same template on every run.
    const std::vector<DeflatedFile>& files = templateFiles(format, size % format.templateCount);
    const char* const names[3] = {"base.", "leg1.", "leg2."};
    std::string paths[3];
    std::string packages[3];
    for (int i = 0; i < 3; ++i) {
        const std::string name = names[i] + std::string(format.extension);
        // A part equal to an earlier one gives the same package: copied.
        const int same = parts[i] == parts[0] ? 0 : parts[i] == parts[1] ? 1 : i;
        // same is the index of the earliest equal part: "a", "b", "b" give 0, 1, 1, so leg 2 is
        // copied from leg 1. For the base it is 0, which is not below i, so the base is built.
        if (same < i) {
            packages[i] = packages[same];
            paths[i] = writeScratch(name, packages[i]);
            continue;
        }
        paths[i] = writeScratch(name, "");
        zip::DeflatedEntry part;
        // The fuzzed part is only bytes to deflate here, so a failure is not the input's doing and
        // aborts.
        check(!qv::isError(deflateBytes(parts[i], part)) && !qv::isError(writePackage(files, part, paths[i])),
              "a seed package cannot be written");
        packages[i] = readFile(paths[i]);
    }
    const std::string result = writeScratch("result." + std::string(format.extension), "");
    // Only the path was wanted. If a merge reported success without saving, readFile() below would
    // give empty bytes.
    std::remove(result.c_str());
    if (qv::isError(merge(format, paths, result))) {
        qv::resetError();
        return 0;
    }
    const std::string merged = readFile(result);
    // If all three are equal this branch is taken, and the result has to equal leg 2, which is
    // then the base as well.
    if (packages[1] == packages[0])
        check(merged == packages[2], "with leg 1 unchanged the result is not leg 2");
    else if (packages[2] == packages[0])
        check(merged == packages[1], "with leg 2 unchanged the result is not leg 1");
    // A result equal to a leg is left out: its main document is raw input, which the reader may
    // rightly refuse. What the merge wrote itself has to load, though its parts are not explained
    // one by one.
    if (merged != packages[1] && merged != packages[2])
        check(!qv::isError(loadPackage(format.open(result), false)), "a merged package cannot be read again");
    return 0;
}

} // namespace fuzz
