#pragma once
// `vellinor-cli stamp`: loads each input, stamps it as the main window would
// with the settings given on the command line, and saves it. Several inputs
// are processed by one worker per core, each with its own view.

#include <string>
#include <vector>

namespace vellinor {

// args: everything after "stamp". Exit status: 0 all written, 1 some file
// failed (each named on standard error), 2 bad arguments.
int RunStampCommand(const std::vector<std::string>& args);

struct TStampOptions;
// Stamps the files of options (output folders are created); the exit status
// as above.
int StampFiles(const TStampOptions& options);

} // namespace vellinor
