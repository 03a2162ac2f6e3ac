// Working out what the options ask for and writing it where they say.
#pragma once

#include "cli/options.h"

namespace hensai::cli {

// The listing, the summary or the yearly table; raises the calculation's
// and the file's errors.
void WriteReport(const Options& options);

}  // namespace hensai::cli
