/*
 * Draws a progress line on standard error while long work runs. The constructor fills progress_
 * with a callback into Show only for a wanted terminal. Show drops calls that come too early or
 * too close together, and the destructor clears the line if one was drawn.
 */
#include "cli/progress.h"

#include <unistd.h>

#include <string>

#include "calc/terms/separators.h"
#include "calc/text/cp932.h"
#include "calc/text/listing.h"

namespace hensai::cli {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kQuietFor = std::chrono::milliseconds(500);
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

// Moves to the line's start and clears it.
constexpr char kClearLine[] = "\r\033[K";

void WriteToTerminal(const std::string& text)
{
    // A terminal that takes nothing more loses the progress, not the work.
    for (std::size_t at = 0; at < text.size();) {
        const ssize_t written = ::write(STDERR_FILENO, text.data() + at, text.size() - at);
        // An interrupted write also ends here, without a retry; a short one goes round again with
        // the rest.
        if (written <= 0)
            return;
        at += static_cast<std::size_t>(written);
    }
}

}  // namespace

TerminalProgress::TerminalProgress(bool wanted) : started_(Clock::now())
{
    if (wanted && ::isatty(STDERR_FILENO) == 1)
        progress_.emplace([this](std::int64_t done, std::int64_t all) { Show(done, all); });
}

TerminalProgress::~TerminalProgress()
{
    if (drawn_)
        WriteToTerminal(kClearLine);
}

void TerminalProgress::Show(std::int64_t done, std::int64_t all)
{
    const Clock::time_point now = Clock::now();
    // A total of zero must leave here, as the percentage below divides by it. shownAt_ counts only
    // once drawn_ is set.
    if (all <= 0 || now - started_ < kQuietFor || (drawn_ && now - shownAt_ < kRedrawEvery))
        return;
    shownAt_ = now;
    drawn_ = true;
    const auto grouped = [](std::int64_t count) {
        return Cp932ToUtf8(FormatAmount(static_cast<double>(count), CurrentSeparators()));
    };
    WriteToTerminal(std::string("\r") + grouped(done) + " / " + grouped(all) + " 行 (" + std::to_string(done * 100 / all) +
                    " %)\033[K");
}

}  // namespace hensai::cli
