/*
 * Offers the memory profiling switch on the command line and hands the address of gMemoryConfig to
 * the configuration registry during static initialisation.
 */
#include "core/memory/memory_configuration.h"

#include "core/configuration/configuration_manager.h"

#include <boost/program_options/value_semantic.hpp>

namespace po = boost::program_options;

namespace mem {

MemoryConfigurationSPtr gMemoryConfig;

namespace {
[[maybe_unused]] const bool gRegistered = cfg::registerConfigurationPointer(&gMemoryConfig);
} // namespace

po::options_description MemoryConfiguration::commandLineOptions() {
    po::options_description description = makeDescription("Memory Manager options");
    // Notifying the parsed values writes into this object's field, so it must live until then;
    // without the option the field is set to false.
    description.add_options()
        ("memory.profiling", po::value<bool>(&profiling)->default_value(false),
         "true of this value will enforce the memory manager to free all the objects avoiding a profiler to be misleaded with a false memory leaks");
    return description;
}

} // namespace mem
