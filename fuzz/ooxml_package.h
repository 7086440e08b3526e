#ifndef DOVETEL_FUZZ_OOXML_PACKAGE_H
#define DOVETEL_FUZZ_OOXML_PACKAGE_H

// What the package targets of both formats share: reading a package as the
// merge reads an input, writing small packages, and the three-way merge of
// packages that differ in one part.

#include "core/error/qverror.h"

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ooxml {
class OoxmlDocument;
typedef boost::shared_ptr<OoxmlDocument> OoxmlDocumentSPtr;
} // namespace ooxml

namespace fuzz {

// The entries of a package (absolute entry names, bytes) in archive order.
typedef std::vector<std::pair<std::string, std::string>> PackageFiles;

// A package format as the targets use it.
struct PackageFormat {
    const char* extension; // "docx"
    // The input document of the package at path.
    ooxml::OoxmlDocumentSPtr (*open)(const std::string& path);
    // How many package templates files knows.
    std::size_t templateCount;
    // The entries of template number index with the bytes as the fuzzed
    // part, which comes first; the other entries depend on index only.
    PackageFiles (*files)(std::size_t index, const std::string& part);
};

// Reads the package as the merge reads an input: the whole file into the
// document group and, with explainParts, every part of the part dictionary
// through its handler.
[[nodiscard]] qv::ECode loadPackage(const ooxml::OoxmlDocumentSPtr& document, bool explainParts);

// Reads the input as a package of the format, every part included.
int readPackage(const PackageFormat& format, const std::uint8_t* data, std::size_t size);

// Merges three packages whose fuzzed part is split from the input three
// ways (the template chosen by the input's size). A merge with one leg
// unchanged gives the other leg's file; a package the merge writes reads
// again.
int mergePackages(const PackageFormat& format, const std::uint8_t* data, std::size_t size);

} // namespace fuzz

#endif
