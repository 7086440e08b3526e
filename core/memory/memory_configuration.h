/*
 * Holds the switch that makes MemoryManager run its queued releases even once it is canceled, when
 * it would otherwise drop them.
 */
#ifndef DOVETEL_CORE_MEMORY_MEMORY_CONFIGURATION_H
#define DOVETEL_CORE_MEMORY_MEMORY_CONFIGURATION_H

#include "core/configuration/configuration.h"

#include <cstdint>

namespace mem {

// Command-line only: "memory.profiling" is refused in the configuration file.
class MemoryConfiguration : public cfg::Configuration {
public:
    static const std::int32_t theOrderingKey = 20;

    std::string name() const override { return "Memory"; }
    boost::program_options::options_description commandLineOptions() override;

    bool profiling = false;
};

typedef boost::shared_ptr<MemoryConfiguration> MemoryConfigurationSPtr;
// MemoryManager tests this pointer before reading it and takes null as profiling switched off.
extern MemoryConfigurationSPtr gMemoryConfig;

} // namespace mem

#endif
