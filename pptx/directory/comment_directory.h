#ifndef DOVETEL_PPTX_DIRECTORY_COMMENT_DIRECTORY_H
#define DOVETEL_PPTX_DIRECTORY_COMMENT_DIRECTORY_H

// The slide comment parts ("/ppt/comments/"), merged as a set and named
// comment1.xml ... (offset pptx.debug.commentFilesIdOffset).

#include "pptx/directory/numbered_directory.h"

namespace pptx {

class CommentDirectory : public NumberedDirectory {
public:
    static const ooxml::PartPathSPtr directory;
    struct desc {
        static const orvek::DescriptorSPtr complex; // "comment complex"
        static const orvek::DescriptorSPtr set;     // "comment set"
    };

    CommentDirectory();
};

} // namespace pptx

#endif
