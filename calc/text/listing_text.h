// The bytes of a listing, made a piece at a time so that a listing of any
// length can be written out in bounded memory.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "calc/schedule/schedule.h"
#include "calc/terms/separators.h"

namespace hensai {

enum class ListingFormat {
    TextCp932,  // the listing as the window saves it: code page 932, CR LF after every line
    TextUtf8,   // the listing for terminals: UTF-8, LF
    Csv,        // a header record and a record per row: code page 932, CR LF
    JsonLines,  // an object per row: UTF-8, LF
};

class ListingText {
public:
    // The header and the rows from 1 up to `rows` (fewer when an error ends them).
    ListingText(const ScheduleStepper& stepper, std::int64_t rows, const Separators& separators,
                ListingFormat format);

    // The next piece, up to about 64 KiB of whole lines, valid until the
    // next call; empty once everything has been given.
    std::string_view Next();

    // The error that ended the rows early, if one did; it is kept, not raised.
    std::exception_ptr Error() const { return error_; }

    std::int64_t RowsMade() const { return state_.next - 1; }

private:
    char* PutHeader(char* out) const;
    char* PutRow(char* out, const ListingRow& row) const;
    // With a bonus part: CSV says which rows are bonus rows, JSON gives the
    // bonus part's own figures on them.
    char* PutRow(char* out, const BonusListingRow& row) const;
    // Under the 5-year rules: the unpaid interest after the row, as a line
    // of its own, a CSV column or a JSON key.
    char* PutRow(char* out, const RulesListingRow& row) const;
    char* PutEnd(char* out) const;
    // The event's line with its end; empty for none (a skipped event in CSV).
    std::string EventText(const EventOutcome& outcome) const;

    ScheduleStepper stepper_;
    ScheduleState state_;
    std::int64_t end_;
    Separators separators_;
    ListingFormat format_;
    bool asciiRows_;
    bool withEvents_;
    bool withBonus_;
    bool unpaidColumn_;
    bool headerMade_ = false;
    // Once the rows have ended, the events left still to write.
    std::optional<EventsLeft> left_;
    // Event lines that did not fit the piece, given as the next one.
    std::string overflow_;
    std::string served_;
    std::exception_ptr error_;
    std::unique_ptr<char[]> piece_;
};

}  // namespace hensai
