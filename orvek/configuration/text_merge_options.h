#ifndef DOVETEL_ORVEK_CONFIGURATION_TEXT_MERGE_OPTIONS_H
#define DOVETEL_ORVEK_CONFIGURATION_TEXT_MERGE_OPTIONS_H

// The values of the word-level text merge, as a merge uses them: its
// subject carries a copy taken when the merge starts.

namespace orvek {

struct TextMergeOptions {
    // Below this many blocks of changes, the allowed share of changes grows.
    unsigned long maxLessChangesBonus = 10;
    // Largest share of changed items, in percent, merged word by word.
    unsigned long maxChangedPercentage = 50;
    // Changes closer than this many unchanged items form one block.
    unsigned long minSizeOfChangesHole = 4;
};

} // namespace orvek

#endif
