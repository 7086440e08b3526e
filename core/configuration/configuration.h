#ifndef DOVETEL_CORE_CONFIGURATION_CONFIGURATION_H
#define DOVETEL_CORE_CONFIGURATION_CONFIGURATION_H

#include <boost/program_options/options_description.hpp>
#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

namespace cfg {

// One module's option group: command-line and configuration-file options,
// each bound to a field of the group.
class Configuration {
public:
    virtual ~Configuration() = default;

    virtual std::string name() const = 0;
    // The option descriptions bind the group's fields, which the library
    // writes when the parsed values are notified.
    virtual boost::program_options::options_description commandLineOptions();
    virtual std::vector<std::string> commandLinePositionalOptions() const;
    virtual std::string commandLineExtraPositionalOptions() const;
    virtual boost::program_options::options_description configurationOptions();

    // Description with the library's default line length and half of it as
    // the minimum description width.
    static boost::program_options::options_description makeDescription(const std::string& caption);
};

typedef boost::shared_ptr<Configuration> ConfigurationSPtr;

} // namespace cfg

#endif
