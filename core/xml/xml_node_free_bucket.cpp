/*
 * Collects nodes cut from a tree and frees them once the last shared pointer to the bucket goes.
 * The deleter chosen at creation either runs free on the spot or queues it on the memory manager.
 * Free works through the set before deleting the bucket, since the bucket's document reference
 * must outlast the nodes.
 */
#include "core/xml/xml_node_free_bucket.h"

#include "core/memory/memory_manager.h"
#include "core/xml/libxml2_private.h"

namespace xml {

namespace {

// The release action of a bucket made with a memory manager.
void unlinkAndQueueForDeletion(XmlNodeFreeBucket* bucket, const mem::MemoryManagerSPtr& memoryManager) {
    // The shared pointer has already let go of the bucket here, so the queued action alone is left
    // to delete it.
    memoryManager->queue(
        [bucket](const mem::MemoryManagerSPtr& manager) { XmlNodeFreeBucket::free(bucket, manager); });
}

} // namespace

XmlNodeFreeBucket::XmlNodeFreeBucket(const XmlDocSPtr& doc) : doc(doc) {}

XmlNodeFreeBucket::~XmlNodeFreeBucket() = default;

XmlNodeFreeBucketSPtr XmlNodeFreeBucket::create(const XmlDocSPtr& doc, const mem::MemoryManagerSPtr& memoryManager) {
    XmlNodeFreeBucket* bucket = new XmlNodeFreeBucket(doc);
    if (memoryManager)
        return XmlNodeFreeBucketSPtr(
            bucket, [memoryManager](XmlNodeFreeBucket* b) { unlinkAndQueueForDeletion(b, memoryManager); });
    return XmlNodeFreeBucketSPtr(bucket, [](XmlNodeFreeBucket* b) { free(b, mem::nullMemoryManager); });
}

XmlNodeFreeBucketSPtr XmlNodeFreeBucket::create() { return create(XmlDocSPtr(), mem::nullMemoryManager); }

void XmlNodeFreeBucket::insert(xmlNode* node) {
    if (!node)
        return;
    xmlUnlinkNode(node);
    nodes.insert(node);
}

void XmlNodeFreeBucket::free(XmlNodeFreeBucket* bucket, const mem::MemoryManagerSPtr& memoryManager) {
    if (!bucket)
        return;
    while (!bucket->nodes.empty()) {
        // Looked up afresh on each pass: freeLeavesFirst is given the set itself, so an iterator
        // held across the call could dangle.
        xmlNode* top = *bucket->nodes.begin();
        if (!top) {
            bucket->nodes.erase(bucket->nodes.begin());
            continue;
        }
        if (!detail::freeLeavesFirst(top, memoryManager.get(), &bucket->nodes))
            return;
    }
    // Drops the document reference after the last of its nodes.
    delete bucket;
}

} // namespace xml
