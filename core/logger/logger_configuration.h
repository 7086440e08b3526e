/*
 * Holds the logger settings as plain fields that option parsing overwrites, and offers the numeric
 * level as a severity for the filter.
 */
#ifndef DOVETEL_CORE_LOGGER_LOGGER_CONFIGURATION_H
#define DOVETEL_CORE_LOGGER_LOGGER_CONFIGURATION_H

#include "core/configuration/configuration.h"
#include "core/logger/logger.h"

#include <cstdint>

namespace lgr {

class LoggerConfiguration : public cfg::Configuration {
public:
    static const std::int32_t theOrderingKey = 20;

    std::string name() const override { return "Logger"; }
    boost::program_options::options_description commandLineOptions() override;
    boost::program_options::options_description configurationOptions() override;

    // The cast checks no range: a level of 8 gives a severity above Critical, which none of the
    // named ones reaches.
    severity_level severityFilter() const { return static_cast<severity_level>(level); }

    std::string directory = "../intermediate/";
    // In kilobytes, as FileLogger::rotationBytes takes them; 0 stands for 100 MiB there.
    std::uint32_t maxsize = 0;
    std::uint32_t level = 0;
    bool obfuscated = false;

private:
    void addCommonOptions(boost::program_options::options_description& description);
};

typedef boost::shared_ptr<LoggerConfiguration> LoggerConfigurationSPtr;
extern LoggerConfigurationSPtr gLoggerConfig;

} // namespace lgr

#endif
