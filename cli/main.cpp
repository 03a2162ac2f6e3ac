// hensai-cli: the repayment listing on the command line, from the same input
// texts the window takes.

#include <exception>
#include <string>

#include "calc/number/errors.h"
#include "calc/terms/separators.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/output.h"
#include "save/listing_file.h"

using namespace hensai;
using namespace hensai::cli;

// Ends with 0 once WriteReport returns, 1 after an exception, or the status ParseArguments settled
// on, such as 2 for a usage error.
int main(int argc, char** argv)
{
    try {
        ReadLocaleSeparators();
        RemoveSaveFilesOnSignals();
        Options options;
        // A status of 0 also ends the run here: --help and --version have printed their text and
        // want no listing.
        if (const auto status = ParseArguments(argc, argv, options))
            return *status;
        WriteReport(options);
    } catch (const Error& error) {
        Report(WithFullStop(error.what()));
        return 1;
    } catch (const std::exception& error) {
        Report(std::string("unexpected error: ") + error.what());
        return 1;
    } catch (...) {
        Report("unexpected error");
        return 1;
    }
    return 0;
}
