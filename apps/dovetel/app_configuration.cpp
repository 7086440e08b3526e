/*
 * Declares the program's own options, ties their values to the fields of one shared configuration
 * object, and answers two questions about the command line for the start-up code. The option
 * descriptions hold pointers into that object, so it must outlive the parsing that fills the
 * fields. The two free functions ask the configuration manager instead and cope with its absence.
 */
#include "apps/dovetel/app_configuration.h"

#include "core/configuration/configuration_manager.h"
#include "core/logger/logger.h"

#include <boost/program_options/value_semantic.hpp>

#include <set>
#include <string>

namespace po = boost::program_options;

AppConfigurationSPtr gAppConfig;

namespace {
// Runs during static initialization and passes the address of the pointer, not an object.
// gAppConfig is defined above it because initialization within a file follows that order.
[[maybe_unused]] const bool gRegistered = cfg::registerConfigurationPointer(&gAppConfig);
} // namespace

po::options_description AppConfiguration::commandLineOptions() {
    po::options_description description = makeDescription("Application options");
    // Only protocol and config have defaults, so count() finds them even when the user names
    // neither; the mode switches count only when given.
    description.add_options()
        ("help,h", "print this help")
        ("version,V", "print application version")
        ("merge,m", "operate in 'merge' mode")
        ("compare,c", "operate in 'compare' mode")
        ("protocol,p", po::value<std::string>(&protocol_)->default_value("docx-vessa-1.0"), "protocol format version")
        ("base_file,b", po::value<std::string>(&baseFile_), "base file (merge-only)")
        ("leg1_file,1", po::value<std::string>(&leg1File_), "new file version #1")
        ("leg2_file,2", po::value<std::string>(&leg2File_), "new file version #2")
        ("base_document_revision", po::value<std::string>(&baseDocumentRevision_), "base document revision (merge-only)")
        ("leg1_document_revision", po::value<std::string>(&leg1DocumentRevision_), "leg1 document revision (merge-only)")
        ("leg2_document_revision", po::value<std::string>(&leg2DocumentRevision_), "leg2 document revision (merge-only)")
        ("result_file,r", po::value<std::string>(&resultFile_), "result file")
        ("config,x", po::value<std::string>(&configFile_)->default_value("config.ini"),
         "specify the file used to define configuration parameters");
    return description;
}

po::options_description AppConfiguration::configurationOptions() {
    po::options_description description = makeDescription("Application Configuration");
    // These write to the same fields as their command-line namesakes. The default for protocol is
    // set in commandLineOptions alone.
    description.add_options()
        ("protocol,p", po::value<std::string>(&protocol_), "protocol format version")
        ("result_file,r", po::value<std::string>(&resultFile_), "result file");
    return description;
}

int startupFailureStatus(int argc, const char** argv) {
    // Without a manager the arguments are not examined, so even a compare run ends with 2.
    if (!cfg::gManager)
        return 2;
    const std::set<std::string> named = cfg::gManager->namedOptions(argc, argv);
    return named.count("compare") && !named.count("merge") ? 1 : 2;
}

void warnOfIgnoredOptions() {
    if (!cfg::gManager)
        return;
    for (const std::string& option : cfg::gManager->ignoredOptions())
        LGR_LOG(lgr::Warning) << "unknown option " << option << " ignored (dovetel-files -h lists the options)";
}
