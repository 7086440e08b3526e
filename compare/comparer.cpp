#include "compare/comparer.h"

#include "core/error/qverror.h"
#include "core/i18n/utf_conversion.h"
#include "orvek/algorithm/dtl_ex/dtl_ex.h"

#include <istream>
#include <unordered_map>

namespace comp {

namespace {

// Both diffs run over numbers: code points are numbers already, and lines
// are numbered so that equal lines get equal numbers.
typedef orvek::Diff<std::uint32_t> NumberDiff;
typedef NumberDiff::SesElemVec Script;

// The memory the diffs of a comparison may take, and what one element of
// the two compared sequences costs a diff: its arrays and edit scripts, and
// for a line also its place among the lines and in the numbering (the
// line's text not counted).
const std::uint64_t theDiffMemoryLimit = std::uint64_t(512) << 20;
const std::uint64_t theBytesPerCodePoint = 160;
const std::uint64_t theBytesPerLine = 256;

std::string memoryLimitMessage(const char* text) {
    return qv::withDetails(text, {{"limit", std::to_string(theDiffMemoryLimit >> 20) + " MiB"}});
}

// Reads the lines of in; false when there are more than most.
bool readLines(std::istream& in, std::vector<std::string>& lines, std::size_t most) {
    std::string line;
    while (std::getline(in, line)) {
        if (lines.size() == most)
            return false;
        lines.push_back(line);
    }
    return true;
}

bool isChange(const Script& script, std::size_t position) {
    return position < script.size() && script[position].second.type != orvek::sesCommon;
}

// The lines of both texts and their line script.
struct LineScript {
    std::vector<std::string> first;
    std::vector<std::string> second;
    Script script;

    const std::string& line(std::size_t position) const {
        const auto& entry = script[position];
        const std::vector<std::string>& side = entry.second.type == orvek::sesAdd ? second : first;
        return side[static_cast<std::size_t>(entry.second.beforeIdx) - 1];
    }
};

// Takes the run of changed lines at position: when it both deletes and adds,
// compares the deleted lines with the added ones character by character and
// on success leaves position on the run's last entry. qv::notInterested for a one-sided run.
qv::ECode lineChanges(Comparer& comparer, const LineScript& lines, std::size_t& position,
                      IFormatterSPtr& formatter) {
    std::string deleted, inserted;
    bool anyDeleted = false, anyInserted = false;
    std::size_t end = position;
    for (; isChange(lines.script, end); ++end) {
        const std::string& line = lines.line(end);
        if (lines.script[end].second.type == orvek::sesAdd) {
            if (anyInserted)
                inserted += '\n';
            inserted += line;
            anyInserted = true;
        } else {
            if (anyDeleted)
                deleted += '\n';
            deleted += line;
            anyDeleted = true;
        }
    }
    if (!anyDeleted || !anyInserted)
        return qv::notInterested;
    const qv::ECode code = comparer.compare(deleted, inserted, formatter);
    if (code == qv::notInterested)
        return code;
    QV_TRY(code);
    position = end - 1;
    return qv::ok;
}

// Gathers one change from position: its deleted and inserted code points,
// with unchanged stretches of at most holeSize code points between changes
// taken into both. The common tail of the two goes to same. Leaves position
// on the last entry taken.
void combine(const NumberDiff::SesElemVec& script, std::size_t& position, std::int64_t holeSize,
             DeleteText& deleted, InsertText& inserted, SameText& same) {
    std::vector<std::uint32_t> deletedPoints, insertedPoints, samePoints;
    const std::size_t size = script.size();
    std::size_t i = position;
    for (; i < size; ++i) {
        const auto& entry = script[i];
        if (entry.second.type == orvek::sesDelete) {
            deletedPoints.push_back(entry.first);
        } else if (entry.second.type == orvek::sesAdd) {
            insertedPoints.push_back(entry.first);
        } else {
            std::int64_t hole = 0;
            std::size_t next = i;
            while (next < size && script[next].second.type == orvek::sesCommon && hole <= holeSize) {
                ++hole;
                ++next;
            }
            if (hole > holeSize || next == size)
                break;
            deletedPoints.push_back(entry.first);
            insertedPoints.push_back(entry.first);
        }
    }
    position = i - 1;
    Comparer::sharedSuffix(deletedPoints, insertedPoints, samePoints);
    (void)i18n::convertFromUTF32(deletedPoints, deleted);
    (void)i18n::convertFromUTF32(insertedPoints, inserted);
    (void)i18n::convertFromUTF32(samePoints, same);
}

} // namespace

Comparer::Comparer(int holeSize, int changedPercentage)
    : holeSize_(holeSize), changedPercentage_(changedPercentage) {}

qv::ECode Comparer::compare(std::istream& first, std::istream& second, IFormatterSPtr& formatter) {
    LineScript lines;
    const std::size_t mostLines = static_cast<std::size_t>(theDiffMemoryLimit / theBytesPerLine);
    if (!readLines(first, lines.first, mostLines) || !readLines(second, lines.second, mostLines - lines.first.size()))
        return QV_FAIL(qv::unable,
                       memoryLimitMessage("The documents have too many paragraphs to compare within the memory limit")
                           .c_str());

    std::unordered_map<std::string, std::uint32_t> numbers;
    auto numberLines = [&numbers](const std::vector<std::string>& text) {
        std::vector<std::uint32_t> result;
        result.reserve(text.size());
        for (const std::string& line : text)
            result.push_back(numbers.emplace(line, static_cast<std::uint32_t>(numbers.size())).first->second);
        return result;
    };
    {
        NumberDiff diff(numberLines(lines.first), numberLines(lines.second));
        QV_TRY_MSG(orvek::compose(diff), orvek::diffLimitMessage().c_str());
        lines.script = diff.getSes();
    }

    std::string heldLine;
    bool afterChange = false;
    bool paragraphWise = false;
    for (std::size_t i = 0; i < lines.script.size(); ++i) {
        const std::string& line = lines.line(i);
        const int type = lines.script[i].second.type;
        if (type == orvek::sesCommon) {
            if (afterChange) {
                // The line just after a change.
                *formatter << ContextParagraph(line);
                afterChange = paragraphWise = false;
            } else {
                if (!heldLine.empty())
                    *formatter << SameParagraph(heldLine);
                heldLine = line;
                paragraphWise = false;
            }
            continue;
        }
        // The line just before a change.
        if (!heldLine.empty()) {
            *formatter << ContextParagraph(heldLine);
            heldLine.clear();
        }
        if (!paragraphWise) {
            IFormatterSPtr fresh = formatter->clone();
            std::size_t position = i;
            if (lineChanges(*this, lines, position, fresh) == qv::ok) {
                formatter->finishSection();
                *formatter << fresh;
                afterChange = true;
                i = position;
                continue;
            }
            // Too large, one-sided or stopped: the run is written line by line.
            qv::ignoreError();
        }
        if (type == orvek::sesAdd)
            *formatter << InsertParagraph(line);
        else
            *formatter << DeleteParagraph(line);
        afterChange = paragraphWise = true;
    }
    if (!heldLine.empty())
        *formatter << ContextParagraph(heldLine);
    formatter->finishSection();
    return qv::ok;
}

qv::ECode Comparer::compare(const std::string& first, const std::string& second, IFormatterSPtr& formatter) {
    // A text has no more code points than bytes.
    if ((first.size() + second.size()) * theBytesPerCodePoint > theDiffMemoryLimit)
        return QV_FAIL(qv::unable, memoryLimitMessage("The change is too large to compare character by character "
                                                      "within the memory limit")
                                       .c_str());
    std::vector<std::uint32_t> firstPoints, secondPoints;
    (void)i18n::convertToUTF32(first, firstPoints);
    (void)i18n::convertToUTF32(second, secondPoints);
    NumberDiff diff(firstPoints, secondPoints);
    QV_TRY(orvek::compose(diff));
    const NumberDiff::SesElemVec& script = diff.getSes();

    std::string same;
    std::uint64_t total = 0, changed = 0, runs = 0;
    for (std::size_t position = 0; position < script.size(); ++position) {
        const auto& entry = script[position];
        if (entry.second.type == orvek::sesCommon) {
            i18n::appendUTF32(entry.first, same);
            continue;
        }
        if (!same.empty()) {
            total += same.size();
            *formatter << SameText(same);
            same.clear();
        }
        DeleteText deleted;
        InsertText inserted;
        SameText tail;
        combine(script, position, holeSize_, deleted, inserted, tail);
        if (!deleted.empty()) {
            ++runs;
            total += deleted.size();
            changed += deleted.size();
            *formatter << deleted;
        }
        if (!inserted.empty()) {
            ++runs;
            total += inserted.size();
            changed += inserted.size();
            *formatter << inserted;
        }
        same = tail;
    }
    if (!same.empty()) {
        total += same.size();
        *formatter << LastSameText(same);
    }

    // The fewer the pieces, the larger the share of change still shown piece by piece.
    std::uint64_t limit = static_cast<std::uint64_t>(changedPercentage_);
    if (runs <= 9)
        limit += (10 - runs) * static_cast<std::uint64_t>(changedPercentage_) / 10;
    if (total == 0 || limit < changed * 100 / total)
        return qv::notInterested;
    formatter->finishParagraph();
    formatter->finishSection();
    return qv::ok;
}

void Comparer::sharedSuffix(std::vector<std::uint32_t>& first, std::vector<std::uint32_t>& second,
                            std::vector<std::uint32_t>& tail) {
    std::size_t common = 0;
    while (common < first.size() && common < second.size() &&
           first[first.size() - 1 - common] == second[second.size() - 1 - common])
        ++common;
    tail.insert(tail.begin(), first.end() - static_cast<std::ptrdiff_t>(common), first.end());
    first.resize(first.size() - common);
    second.resize(second.size() - common);
}

} // namespace comp
