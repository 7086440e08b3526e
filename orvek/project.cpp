/*
 * Creates the descriptor manager along with the project, and refuses construction unless both the
 * path and the XML start-up flags are set.
 */
#include "orvek/project.h"

#include "core/global/global_object_manager.h"
#include "core/xml/libxml2_parser_init.h"

#include <boost/make_shared.hpp>

#include <exception>

namespace orvek {

Project::Project() : descriptorManager_(boost::make_shared<DescriptorManager>()) {
    if (!glb::BoostFilesystemPathInit::initialized || !LibXML2ParserInit::initialized)
        throw std::bad_exception();
}

Project::~Project() = default;

} // namespace orvek
