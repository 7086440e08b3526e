#include "fuzz/ooxml_package.h"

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

#include <boost/make_shared.hpp>

#include <cstdio>

namespace fuzz {

namespace {

orvek::DictionarySPtr partDictionary(const orvek::ObjectSPtr& group) {
    if (!group || !orvek::ObjectFactory::isA(group, orvek::GroupPartial::staticInprocId()))
        return orvek::DictionarySPtr();
    orvek::ObjectSPtr found;
    if (qv::isError(orvek::GroupPartial::downcast(group)->findObject(
            ooxml::OoxmlDocument::desc::ooxmlPartDictionary, found)) ||
        !found) {
        qv::resetError();
        return orvek::DictionarySPtr();
    }
    return orvek::DictionaryPartial::downcast(found);
}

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

} // namespace

qv::ECode loadPackage(const ooxml::OoxmlDocumentSPtr& document, bool explainParts) {
    document->set_source(orvek::ObjectPartial::ESourceId::base());
    document->set_descriptorManager(boost::make_shared<orvek::DescriptorManager>());
    QV_TRY(document->setTimeAgency(boost::make_shared<orvek::TimeMergeAgency>()));
    orvek::ObjectSPtr whole;
    QV_TRY(document->getObject(whole));
    orvek::ObjectSPtr group;
    QV_TRY(document->explainObject(whole, group));
    const orvek::DictionarySPtr parts = partDictionary(group);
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
    const DeferredRelease release;
    const std::string path = writeScratch("package." + std::string(format.extension), data, size);
    if (qv::isError(loadPackage(format.open(path), true)))
        qv::resetError();
    return 0;
}

qv::ECode writePackage(const std::vector<std::pair<std::string, std::string>>& files, const std::string& path) {
    zip::ZipArchiveWriter writer;
    QV_TRY(writer.open(primitive::LocalPathFactory::create(path)));
    for (const auto& file : files)
        QV_TRY(writer.add(zip::ZipPathFactory::create(file.first), file.second));
    QV_TRY(writer.close());
    return qv::ok;
}

int mergePackages(const PackageFormat& format, const std::uint8_t* data, std::size_t size) {
    const DeferredRelease release;
    std::string parts[3];
    splitThree(data, size, parts);
    const std::size_t index = size % format.templateCount;
    const char* const names[3] = {"base.", "leg1.", "leg2."};
    std::string paths[3];
    std::string packages[3];
    for (int i = 0; i < 3; ++i) {
        paths[i] = writeScratch(names[i] + std::string(format.extension), "");
        check(!qv::isError(format.write(index, parts[i], paths[i])), "a seed package cannot be written");
        packages[i] = readFile(paths[i]);
    }
    const std::string result = writeScratch("result." + std::string(format.extension), "");
    std::remove(result.c_str());
    if (qv::isError(merge(format, paths, result))) {
        qv::resetError();
        return 0;
    }
    const std::string merged = readFile(result);
    if (packages[1] == packages[0])
        check(merged == packages[2], "with leg 1 unchanged the result is not leg 2");
    else if (packages[2] == packages[0])
        check(merged == packages[1], "with leg 2 unchanged the result is not leg 1");
    if (merged != packages[1] && merged != packages[2])
        check(!qv::isError(loadPackage(format.open(result), false)), "a merged package cannot be read again");
    return 0;
}

} // namespace fuzz
