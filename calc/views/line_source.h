// Lines made on demand, any number of them: the listing and the yearly
// table as the window shows, copies and searches them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace hensai {

using LineSink = std::function<void(std::string_view)>;

class LineSource {
public:
    virtual ~LineSource() = default;
    // The heading and the lines made so far.
    virtual std::int64_t LineCount() const = 0;
    // Hands lines first .. first + count - 1 (0 is the heading, all among
    // LineCount) to onLine, as code page 932 bytes.
    virtual void ForEachLine(std::int64_t first, std::int64_t count, const LineSink& onLine) const = 0;
    // The same lines as CSV records for spreadsheets (code page 932, no line
    // end): the heading's names for line 0; a line with no record gives none.
    virtual void ForEachRecord(std::int64_t first, std::int64_t count, const LineSink& onRecord) const = 0;
    // The fewest bytes any line but the heading has: a copy's size is
    // bounded below by it before any line is made.
    virtual std::int64_t ShortestLine() const = 0;
};

// The heading alone, as a view shows before anything is worked out.
class HeadingOnly : public LineSource {
public:
    HeadingOnly(std::string heading, std::string record) : heading_(std::move(heading)), record_(std::move(record)) {}
    std::int64_t LineCount() const override { return 1; }
    void ForEachLine(std::int64_t first, std::int64_t count, const LineSink& onLine) const override
    {
        if (first == 0 && count > 0)
            onLine(heading_);
    }
    void ForEachRecord(std::int64_t first, std::int64_t count, const LineSink& onRecord) const override
    {
        if (first == 0 && count > 0)
            onRecord(record_);
    }
    std::int64_t ShortestLine() const override { return static_cast<std::int64_t>(heading_.size()); }

private:
    std::string heading_;
    std::string record_;
};

}  // namespace hensai
