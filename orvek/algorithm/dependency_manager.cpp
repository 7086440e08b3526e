/*
 * Keeps every link in two maps, one per direction, so that lookups from either end need no scan.
 * Adding and removing update both maps together, and a set that becomes empty is erased with its
 * key. The two searches walk only the depender map, with their own stacks and visited marks, and
 * change nothing in the manager.
 */
#include "orvek/algorithm/dependency_manager.h"

#include "core/error/qverror.h"

#include <utility>
#include <vector>

namespace orvek {

DependencyManager::DependencyManager() {
    dependers_.max_load_factor(1.0f);
    dependees_.max_load_factor(1.0f);
}

qv::ECode DependencyManager::addDependency(const ObjectSPtr& depender, const ObjectSPtr& dependee) {
    if (!depender)
        return QV_FAIL(qv::null, "no depender for the dependency");
    if (!dependee)
        return QV_FAIL(qv::null, "no dependee for the dependency");
    // Both null checks come first, so a refused call leaves neither map with a half-entered link.
    // Inserting into sets makes a repeated link harmless.
    dependers_[depender].insert(dependee);
    dependees_[dependee].insert(depender);
    return qv::ok;
}

qv::ECode DependencyManager::removeDependency(const ObjectSPtr& depender, const ObjectSPtr& dependee) {
    if (!depender)
        return QV_FAIL(qv::null, "no depender for the dependency");
    if (!dependee)
        return QV_FAIL(qv::null, "no dependee for the dependency");
    const LinkMap::iterator forward = dependers_.find(depender);
    if (forward == dependers_.end())
        return QV_FAIL(qv::notFound, nullptr);
    if (forward->second.erase(dependee) == 0)
        return QV_FAIL(qv::notFound, nullptr);
    // Empty sets must go in both maps: isDependee tests only whether the key exists, so a leftover
    // empty set would still count as a dependee.
    if (forward->second.empty())
        dependers_.erase(forward);
    // Both directions always hold the same links.
    const LinkMap::iterator reverse = dependees_.find(dependee);
    if (reverse != dependees_.end()) {
        reverse->second.erase(depender);
        if (reverse->second.empty())
            dependees_.erase(reverse);
    }
    return qv::ok;
}

qv::ECode DependencyManager::removeAllDependenciesForObject(const ObjectSPtr& object) {
    if (!object)
        return QV_FAIL(qv::null, "no object to remove the dependencies of");
    // Copies: removing links changes the sets being walked.
    const LinkMap::const_iterator forward = dependers_.find(object);
    if (forward != dependers_.end()) {
        const ObjectSet dependees = forward->second;
        for (const ObjectSPtr& dependee : dependees)
            QV_TRY(removeDependency(object, dependee));
    }
    // Looked up only after the forward links are gone. A self link is removed by the first pass,
    // and a set copied earlier would still list it, making its second removal fail with
    // qv::notFound.
    const LinkMap::const_iterator reverse = dependees_.find(object);
    if (reverse != dependees_.end()) {
        const ObjectSet dependers = reverse->second;
        for (const ObjectSPtr& depender : dependers)
            QV_TRY(removeDependency(depender, object));
    }
    return qv::ok;
}

bool DependencyManager::isDependee(const ObjectSPtr& object) const {
    return dependees_.count(object) != 0;
}

bool DependencyManager::hasRecursiveDependency(const ObjectSPtr& from, const ObjectSPtr& to) const {
    // Follows the dependee links; each object is visited once.
    std::unordered_set<const Object*> seen;
    // Holds pointers to the caller's object and to elements inside the link sets; they stay valid
    // because the search changes no set.
    std::vector<const ObjectSPtr*> frontier{&from};
    while (!frontier.empty()) {
        const ObjectSPtr& current = *frontier.back();
        frontier.pop_back();
        const LinkMap::const_iterator links = dependers_.find(current);
        if (links == dependers_.end())
            continue;
        for (const ObjectSPtr& dependee : links->second) {
            // Tested on links, not on the start itself, so asking about an object and itself is
            // true only when a cycle leads back to it.
            if (dependee == to)
                return true;
            if (seen.insert(dependee.get()).second)
                frontier.push_back(&dependee);
        }
    }
    return false;
}

bool DependencyManager::hasCircular() const {
    // Depth-first search with three states: a link back to an object still
    // on the path closes a cycle. Iterative, so long chains cannot overflow
    // the stack; every object and link is visited once.
    enum State { onPath = 1, done = 2 };
    std::unordered_map<const Object*, State> state;
    state.reserve(dependers_.size());
    typedef std::pair<LinkMap::const_iterator, ObjectSet::const_iterator> Frame;
    std::vector<Frame> path;
    for (LinkMap::const_iterator root = dependers_.begin(); root != dependers_.end(); ++root) {
        if (state.count(root->first.get()))
            continue;
        state[root->first.get()] = onPath;
        path.emplace_back(root, root->second.begin());
        while (!path.empty()) {
            Frame& frame = path.back();
            if (frame.second == frame.first->second.end()) {
                state[frame.first->first.get()] = done;
                path.pop_back();
                continue;
            }
            // The iterator advances before anything is pushed, so this frame resumes at its next
            // link later. Pushing may also move the frames, after which the frame reference must
            // not be used.
            const ObjectSPtr& next = *frame.second++;
            const auto known = state.find(next.get());
            if (known != state.end()) {
                // With A to B, B to C and C to A, the last link finds A still on the path. If two
                // branches merely share a dependee, the second finds it done and moves on.
                if (known->second == onPath)
                    return true;
                continue;
            }
            const LinkMap::const_iterator links = dependers_.find(next);
            // An object that depends on nothing cannot be part of a cycle, so it is done without a
            // frame.
            if (links == dependers_.end()) {
                state[next.get()] = done;
                continue;
            }
            state[next.get()] = onPath;
            path.emplace_back(links, links->second.begin());
        }
    }
    return false;
}

} // namespace orvek
