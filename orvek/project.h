#ifndef DOVETEL_ORVEK_PROJECT_H
#define DOVETEL_ORVEK_PROJECT_H

// What every project has: the descriptor manager that all documents of one
// merge share. A project is always owned by a shared pointer.

#include "orvek/descriptor/descriptor_manager.h"

#include <boost/enable_shared_from_this.hpp>

namespace orvek {

class Project : public boost::enable_shared_from_this<Project> {
public:
    // Throws std::bad_exception when the start-up of the path and XML
    // libraries has not run: a programming error, not an input error.
    Project();
    virtual ~Project();
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    const DescriptorManagerSPtr& descriptorManager() const { return descriptorManager_; }

private:
    DescriptorManagerSPtr descriptorManager_;
};

} // namespace orvek

#endif
