// How far a long piece of work has come, on standard error when that is a
// terminal: rows done of all and the percentage, on one line cleared at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "calc/schedule/schedule.h"

namespace hensai::cli {

class TerminalProgress {
public:
    // Shown only when `wanted` and standard error is a terminal, and only
    // once the work has run for half a second.
    explicit TerminalProgress(bool wanted);
    ~TerminalProgress();
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

private:
    void Show(std::int64_t done, std::int64_t all);

    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point shownAt_;
    bool drawn_ = false;
    std::optional<RowProgress> progress_;
};

}  // namespace hensai::cli
