#ifndef DOVETEL_APPS_DOVETEL_APP_CONFIGURATION_H
#define DOVETEL_APPS_DOVETEL_APP_CONFIGURATION_H

#include "core/configuration/configuration.h"

#include <cstdint>

// The application's own options; the drivers read the parsed values here.
class AppConfiguration : public cfg::Configuration {
public:
    static const std::int32_t theOrderingKey = 0;

    std::string name() const override { return "Dovetel"; }
    boost::program_options::options_description commandLineOptions() override;
    boost::program_options::options_description configurationOptions() override;

    std::string configFile_;
    std::string protocol_;
    std::string baseFile_;
    std::string leg1File_;
    std::string leg2File_;
    std::string baseDocumentRevision_;
    std::string leg1DocumentRevision_;
    std::string leg2DocumentRevision_;
    std::string resultFile_;
};

typedef boost::shared_ptr<AppConfiguration> AppConfigurationSPtr;
extern AppConfigurationSPtr gAppConfig;

// The exit status of a run whose start-up failed: 1 when the command line
// asks for compare mode alone (compare mode ends with 1 on any failure),
// else 2 (merge mode, which wins over compare, or no mode).
int startupFailureStatus(int argc, const char** argv);

// A Warning naming each command-line option that no module declares: the
// option is ignored, which a misspelt name would otherwise hide.
void warnOfIgnoredOptions();

#endif
