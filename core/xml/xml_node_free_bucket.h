#ifndef DOVETEL_CORE_XML_XML_NODE_FREE_BUCKET_H
#define DOVETEL_CORE_XML_XML_NODE_FREE_BUCKET_H

// Nodes cut out of a tree, freed together when the bucket is released: at
// once, or as one deferred release on a memory manager. The bucket keeps
// the document of the nodes alive until the last of them is freed.

#include "core/xml/xml_doc.h"

#include <set>

namespace xml {

class XmlNodeFreeBucket;
typedef boost::shared_ptr<XmlNodeFreeBucket> XmlNodeFreeBucketSPtr;

class XmlNodeFreeBucket {
public:
    // With a manager the release is queued on it; with an empty one it runs at once.
    static XmlNodeFreeBucketSPtr create(const XmlDocSPtr& doc, const mem::MemoryManagerSPtr& memoryManager);
    // No document, released at once.
    static XmlNodeFreeBucketSPtr create();

    // Unlinks the node from its tree and keeps it; a node already kept is
    // not added again.
    void insert(xmlNode* node);

    // Frees the kept nodes, leaves first, then the bucket; with a manager it
    // stops as soon as the manager is cancelled, leaving the rest unreleased.
    static void free(XmlNodeFreeBucket* bucket, const mem::MemoryManagerSPtr& memoryManager);

    XmlNodeFreeBucket(const XmlNodeFreeBucket&) = delete;
    XmlNodeFreeBucket& operator=(const XmlNodeFreeBucket&) = delete;

private:
    explicit XmlNodeFreeBucket(const XmlDocSPtr& doc);
    ~XmlNodeFreeBucket();

    std::set<xmlNode*> nodes;
    XmlDocSPtr doc;
};

} // namespace xml

#endif
