#ifndef DOVETEL_OPEN_XML_DIRECTORY_COMMON_DIRECTORIES_H
#define DOVETEL_OPEN_XML_DIRECTORY_COMMON_DIRECTORIES_H

// The numbered part folders that word-processing and presentation packages
// share: media, embeddings, ActiveX controls, themes, drawings, charts,
// custom XML and diagrams. Each document makes all of them for one input,
// with its root folder ("word", "ppt"), and lists them in the order below,
// which is the claim order. The entries of a merged folder are named by
// their position: number offset + index + 1, where offset is the folder's
// ooxml.debug option (themes + 2; the main theme is always theme1.xml).

#include "open_xml/configuration/ooxml_merge_options.h"
#include "open_xml/directory/part_directory.h"
#include "open_xml/object/relationship_type.h"

#include <cstdint>
#include <string>

namespace ooxml {

// The output name of the main theme.
extern const char theFilename[];

// The catalogue's common ground: its constants and one output-name rule.
class NumberedPartDirectory : public PartDirectory {
public:
    qv::ECode itemPathForIndex(const PartPathSPtr& path, std::size_t index, PartPathSPtr& out) override;

protected:
    typedef std::int64_t MergeOptions::*Offset;
    // Either a fixed stem or, when stem is empty, the old name with its
    // trailing digits replaced by the number.
    struct Naming {
        const char* stem;
        Offset offset;
    };

    // folder is "/" + root + the literal, or the literal alone without root.
    NumberedPartDirectory(const PartPathSPtr& root, const char* folder, const Naming& naming,
                          const ContentTypeSPtr& contentType, const orvek::DescriptorSPtr& complex,
                          const orvek::DescriptorSPtr& item, const orvek::DescriptorSPtr& set,
                          CollectionType type = CollectionType::set());

    // The number of the entry at index 0, before the offset is added.
    std::uint64_t firstIndex_ = 1;

private:
    Naming naming_;
};

class EmbeddingsDirectory : public NumberedPartDirectory {
public:
    struct desc {
        static const orvek::DescriptorSPtr item;
        static const orvek::DescriptorSPtr set;
    };
    explicit EmbeddingsDirectory(const PartPathSPtr& root);
};

class MediaDirectory : public NumberedPartDirectory {
public:
    struct desc {
        static const orvek::DescriptorSPtr item;
        static const orvek::DescriptorSPtr set;
    };
    explicit MediaDirectory(const PartPathSPtr& root);
};

class ActiveXBinDirectory : public NumberedPartDirectory {
public:
    static const ContentTypeSPtr contentType;
    struct desc {
        static const orvek::DescriptorSPtr item;
        static const orvek::DescriptorSPtr set;
    };
    explicit ActiveXBinDirectory(const PartPathSPtr& root);
};

// The constants of a directory that claims one content type.
#define DOVETEL_DIRECTORY_CONSTANTS                 \
public:                                             \
    static const ContentTypeSPtr contentType;       \
    struct desc {                                   \
        static const orvek::DescriptorSPtr complex; \
        static const orvek::DescriptorSPtr item;    \
        static const orvek::DescriptorSPtr set;     \
    };

class ActiveXDirectory : public NumberedPartDirectory {
    DOVETEL_DIRECTORY_CONSTANTS
    explicit ActiveXDirectory(const PartPathSPtr& root);
};

// The one theme that the main part refers to, written as theme1.xml.
class ThemeMainDirectory : public PartDirectory {
public:
    struct desc {
        static const orvek::DescriptorSPtr complex;
        static const orvek::DescriptorSPtr item;
        static const orvek::DescriptorSPtr set;
    };
    ThemeMainDirectory(const PartPathSPtr& root, OoxmlDocumentContextSPtr context);

    // The part at the context's main theme path; nothing while it has none.
    bool isEntryPart(const PartSPtr& part) const override;
    // The main theme may lie in any folder.
    bool entriesLieInFolder() const override { return false; }
    qv::ECode itemPathForIndex(const PartPathSPtr& path, std::size_t index, PartPathSPtr& out) override;

private:
    OoxmlDocumentContextSPtr context_;
};

// The other themes, numbered from 2.
class ThemeDirectory : public NumberedPartDirectory {
public:
    struct desc {
        static const orvek::DescriptorSPtr themeComplex;
        static const orvek::DescriptorSPtr themeSet;
    };
    explicit ThemeDirectory(const PartPathSPtr& root);

    // Puts the main theme of a one-pair singleton collection in front of the
    // theme set, empties the singleton and numbers the themes from 1.
    // qv::unexpected for collections of another kind or descriptor.
    qv::ECode addEntryFromSingleton(orvek::ObjectSPtr& singleton, orvek::ObjectSPtr& collection) override;
};

// Every part of the drawings folder that is neither a VML nor a chart-shapes drawing.
class DrawingBinaryDirectory : public NumberedPartDirectory {
public:
    struct desc {
        static const orvek::DescriptorSPtr drawingComplex;
        static const orvek::DescriptorSPtr drawingSet;
    };
    explicit DrawingBinaryDirectory(const PartPathSPtr& root);

    bool isEntryPart(const PartSPtr& part) const override;
};

class DrawingVmlDirectory : public NumberedPartDirectory {
    DOVETEL_DIRECTORY_CONSTANTS
    explicit DrawingVmlDirectory(const PartPathSPtr& root);
};

class DrawingXmlDirectory : public NumberedPartDirectory {
    DOVETEL_DIRECTORY_CONSTANTS
    explicit DrawingXmlDirectory(const PartPathSPtr& root);
};

class ChartColorsDirectory : public NumberedPartDirectory {
    DOVETEL_DIRECTORY_CONSTANTS
    explicit ChartColorsDirectory(const PartPathSPtr& root);
};

class ChartStyleDirectory : public NumberedPartDirectory {
    DOVETEL_DIRECTORY_CONSTANTS
    explicit ChartStyleDirectory(const PartPathSPtr& root);
};

// Charts are cleaned when loaded; the written chart keeps its date system.
class ChartChartDirectory : public NumberedPartDirectory {
    DOVETEL_DIRECTORY_CONSTANTS
    explicit ChartChartDirectory(const PartPathSPtr& root);

    qv::ECode loadXmlPartEntryPreprocess(const PartSPtr& part, const PartMap& parts,
                                         xml::XmlElementSPtr root) override;
    qv::ECode saveXmlPartRelEntryPostprocess(const PartPathSPtr& outputPath,
                                             std::vector<RelationshipSPtr>& relationships,
                                             OoxmlDocumentContextSPtr context, xml::XmlElementSPtr root) override;
};

// The custom XML folder lies at the package root in both formats.
class CustomXmlPropsDirectory : public NumberedPartDirectory {
    DOVETEL_DIRECTORY_CONSTANTS
    CustomXmlPropsDirectory();
};

class CustomXmlDirectory : public NumberedPartDirectory {
    DOVETEL_DIRECTORY_CONSTANTS
    CustomXmlDirectory();
};

class DiagramsColorsDirectory : public NumberedPartDirectory {
    DOVETEL_DIRECTORY_CONSTANTS
    static const RelationshipTypeSPtr theRelationshipType;
    explicit DiagramsColorsDirectory(const PartPathSPtr& root);
};

class DiagramsDataDirectory : public NumberedPartDirectory {
    DOVETEL_DIRECTORY_CONSTANTS
    static const RelationshipTypeSPtr theRelationshipType;
    explicit DiagramsDataDirectory(const PartPathSPtr& root);
};

class DiagramsDrawingDirectory : public NumberedPartDirectory {
    DOVETEL_DIRECTORY_CONSTANTS
    static const RelationshipTypeSPtr theRelationshipType;
    explicit DiagramsDrawingDirectory(const PartPathSPtr& root);
};

class DiagramsLayoutDirectory : public NumberedPartDirectory {
    DOVETEL_DIRECTORY_CONSTANTS
    static const RelationshipTypeSPtr theRelationshipType;
    explicit DiagramsLayoutDirectory(const PartPathSPtr& root);
};

class DiagramsQuickstyleDirectory : public NumberedPartDirectory {
    DOVETEL_DIRECTORY_CONSTANTS
    static const RelationshipTypeSPtr theRelationshipType;
    explicit DiagramsQuickstyleDirectory(const PartPathSPtr& root);
};

#undef DOVETEL_DIRECTORY_CONSTANTS

} // namespace ooxml

#endif
