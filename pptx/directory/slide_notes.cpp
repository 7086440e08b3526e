/*
 * Decides which merged notes slide a kept slide links to, once slides and notes slides have been
 * merged separately. Kept notes values are numbered as classes, the base and leg versions of a
 * slide are translated into those classes, and a three-way choice between them goes into the
 * context's notesOfSlide map. The slides' save hook reads that map, so the choice must be made
 * after both merges and before the slides are written.
 */
#include "pptx/directory/slide_notes.h"

#include "core/error/qverror.h"
#include "open_xml/object/relationship.h"
#include "open_xml/object/relationships_blob.h"
#include "orvek/object/complex_blob.h"
#include "orvek/object/object_factory.h"
#include "pptx/configuration/pptx_document_context.h"
#include "pptx/part/notes_slide_part.h"

#include <map>
#include <string>
#include <utility>

namespace pptx {

namespace {

typedef ooxml::PartDirectory::MergedValue MergedValue;
typedef orvek::ObjectPartial::ESourceId ESourceId;

// Versions by place: base, leg 1, leg 2.
const std::size_t theBase = 0;
const std::size_t theLeg1 = 1;
const std::size_t theLeg2 = 2;

// A notes class (the index of a kept value of the merged notes), or one of these.
const long theNone = -1;    // the version has no notes
const long theUnknown = -2; // the version is not known

// Returns false for a null entry or any other source and then leaves the place untouched, so a
// caller can set a default beforehand.
bool placeOf(const orvek::BlobSPtr& entry, std::size_t& place) {
    if (!entry)
        return false;
    const ESourceId& source = entry->source();
    if (source == ESourceId::base())
        place = theBase;
    else if (source == ESourceId::leg1())
        place = theLeg1;
    else if (source == ESourceId::leg2())
        place = theLeg2;
    else
        return false;
    return true;
}

// The input versions of one merged slide, indexed by place; a null slot means that no version is
// known.
struct Versions {
    orvek::BlobSPtr of[3];
};

Versions versionsOf(const MergedValue& value) {
    Versions versions;
    for (const orvek::BlobSPtr& source : value.sources) {
        std::size_t place = 0;
        // The first source for a place wins, and later ones for the same place are ignored.
        if (placeOf(source, place) && !versions.of[place])
            versions.of[place] = source;
    }
    return versions;
}

// A leg's change replaces base slides with the leg's: within a run of
// changed values, the kept values of a leg without a base version take in
// order the base slides (and their other-leg versions) of the removed
// values, when the counts agree.
void pairReplacements(const std::vector<MergedValue>& values, std::vector<Versions>& versions) {
    std::size_t start = 0;
    while (start < values.size()) {
        if (!values[start].changed) {
            ++start;
            continue;
        }
        // The run ends at the first unchanged value, so slides on either side of an unchanged one
        // are not paired with each other.
        std::size_t end = start;
        while (end < values.size() && values[end].changed)
            ++end;
        std::vector<std::size_t> removed;
        // Sized to be indexed by place; the base slot stays empty.
        std::vector<std::size_t> kept[3];
        for (std::size_t i = start; i < end; ++i) {
            const Versions& v = versions[i];
            if (values[i].removed) {
                // A removed value without a base version has no base slide to hand on, so it does
                // not count towards the pairing.
                if (v.of[theBase])
                    removed.push_back(i);
                continue;
            }
            if (v.of[theBase])
                continue;
            for (std::size_t leg : {theLeg1, theLeg2}) {
                if (v.of[leg])
                    kept[leg].push_back(i);
            }
        }
        for (std::size_t leg : {theLeg1, theLeg2}) {
            // Pairing goes purely by order and needs equal counts: with values 2 and 3 removed and
            // 4 and 5 kept from leg 1, 4 takes over from 2 and 5 from 3. If only 4 were kept,
            // nothing would tell which slide it replaced.
            if (kept[leg].empty() || kept[leg].size() != removed.size())
                continue;
            for (std::size_t k = 0; k < removed.size(); ++k) {
                const Versions& replaced = versions[removed[k]];
                Versions& taker = versions[kept[leg][k]];
                for (std::size_t place : {theBase, theLeg1, theLeg2}) {
                    // Filling empty slots alone lets the taker keep its own leg's version while it
                    // gains the base and, if there is one, the other leg's.
                    if (!taker.of[place])
                        taker.of[place] = replaced.of[place];
                }
            }
        }
        start = end;
    }
}

} // namespace

// Reads the relationships from the entry's second member and returns the target of its notes link.
// An entry of another kind, a missing member or a missing link gives an empty string, which the
// caller takes as no notes.
std::string notesTarget(const orvek::BlobSPtr& entry) {
    if (!entry || !orvek::ObjectFactory::isA(entry, orvek::ComplexBlobPartial::staticInprocId()))
        return std::string();
    const std::vector<orvek::BlobSPtr>& members = orvek::ComplexBlobPartial::downcast(entry)->blobs();
    if (members.size() < 2 || !members[1] ||
        !orvek::ObjectFactory::isA(members[1], ooxml::RelationshipsBlobPartial::staticInprocId()))
        return std::string();
    const ooxml::RelationshipSPtr notes = ooxml::RelationshipManager::findRelationship(
        ooxml::RelationshipsBlobPartial::downcast(members[1])->relationships(), NotesSlidePart::theRelationshipType);
    return notes && notes->targetPath() ? notes->targetPath()->value() : std::string();
}

qv::ECode chooseSlideNotes(ooxml::PartDirectory& slides, const orvek::ObjectSPtr& mergedSlides,
                           ooxml::PartDirectory& notes, const orvek::ObjectSPtr& mergedNotes,
                           const SlideArbiter& arbiter, PptxDocumentContext& context,
                           std::vector<ooxml::PartPathSPtr>& conflicted) {
    // The notes class of every input notes slide, by place and input path.
    std::vector<MergedValue> notesValues;
    QV_TRY(notes.mergedValuesOfCollection(mergedNotes, notesValues));
    std::vector<ooxml::PartPathSPtr> notesPaths;
    QV_TRY(notes.pathsOfCollection(mergedNotes, notesPaths));
    std::map<std::pair<std::size_t, std::string>, long> classes;
    long kept = 0;
    for (const MergedValue& value : notesValues) {
        // A removed value does not use up a number: of three values with the second removed, the
        // first is class 0 and the third is class 1.
        if (value.removed)
            continue;
        for (const orvek::BlobSPtr& source : value.sources) {
            std::size_t place = 0;
            if (!placeOf(source, place) || !orvek::ObjectFactory::isA(source, orvek::ComplexBlobPartial::staticInprocId()))
                continue;
            const std::vector<orvek::BlobSPtr>& members = orvek::ComplexBlobPartial::downcast(source)->blobs();
            ooxml::PartPathSPtr path;
            QV_TRY(ooxml::PartDirectory::pathOfEntry(members.empty() ? orvek::BlobSPtr() : members.front(), path));
            // The place is part of the key because the same path can name different notes slides
            // in the base and in the legs.
            classes.emplace(std::make_pair(place, path->value()), kept);
        }
        ++kept;
    }
    // Classes are used as indexes into the output paths, so a differing count would give slides
    // the wrong notes or read past the end.
    if (static_cast<std::size_t>(kept) != notesPaths.size())
        return QV_FAIL(qv::impossible, nullptr);

    std::vector<MergedValue> slideValues;
    QV_TRY(slides.mergedValuesOfCollection(mergedSlides, slideValues));
    std::vector<ooxml::PartPathSPtr> slidePaths;
    QV_TRY(slides.pathsOfCollection(mergedSlides, slidePaths));
    std::vector<Versions> versions;
    versions.reserve(slideValues.size());
    for (const MergedValue& value : slideValues)
        versions.push_back(versionsOf(value));
    // This has to precede the choice below, since a slide that replaced another would otherwise
    // have no base to compare with.
    pairReplacements(slideValues, versions);

    // No notes is a definite answer and takes part in the choice. Unknown means a missing version,
    // or a link to a notes slide that is not among the kept ones.
    const auto classOf = [&classes](std::size_t place, const orvek::BlobSPtr& slide) {
        if (!slide)
            return theUnknown;
        const std::string target = notesTarget(slide);
        if (target.empty())
            return theNone;
        const auto found = classes.find(std::make_pair(place, target));
        return found == classes.end() ? theUnknown : found->second;
    };
    std::size_t output = 0;
    for (std::size_t i = 0; i < slideValues.size(); ++i) {
        if (slideValues[i].removed)
            continue;
        if (output >= slidePaths.size())
            return QV_FAIL(qv::impossible, nullptr);
        const ooxml::PartPathSPtr& slidePath = slidePaths[output++];
        const Versions& v = versions[i];
        std::size_t own = theBase;
        placeOf(slideValues[i].entry, own);
        // The notes of the merged entry itself are the default, and they stand when the base class
        // is unknown.
        long chosen = classOf(own, slideValues[i].entry);
        const long base = classOf(theBase, v.of[theBase]);
        if (base != theUnknown) {
            long leg1 = classOf(theLeg1, v.of[theLeg1]);
            long leg2 = classOf(theLeg2, v.of[theLeg2]);
            // An unknown leg counts as unchanged, so it cannot override the other leg.
            leg1 = leg1 == theUnknown ? base : leg1;
            leg2 = leg2 == theUnknown ? base : leg2;
            // With base 0, legs 0 and 2 give 2, legs 1 and 0 give 1, legs 3 and 3 give 3, and legs
            // 1 and 2 are a conflict.
            if (leg1 == base || leg1 == leg2) {
                chosen = leg2;
            } else if (leg2 == base) {
                chosen = leg1;
            } else {
                // Leg 1 wins unless an arbiter says otherwise, and the slide is reported as
                // conflicted in both cases.
                bool first = true;
                if (arbiter)
                    QV_TRY(arbiter(v.of[theLeg1], v.of[theLeg2], first));
                chosen = first ? leg1 : leg2;
                conflicted.push_back(slidePath);
            }
        }
        // Without a record in the map, the save hook leaves the slide's notes link alone.
        if (chosen == theUnknown)
            continue;
        // A null path is stored on purpose for no notes: it makes the save hook drop the link,
        // which a missing record would not do.
        context.notesOfSlide()[slidePath] =
            chosen == theNone ? ooxml::PartPathSPtr() : notesPaths[static_cast<std::size_t>(chosen)];
    }
    return qv::ok;
}

} // namespace pptx
