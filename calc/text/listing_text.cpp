/*
 * Produces a whole listing as a series of text pieces in one of four formats, without holding all
 * of it in memory. Each call of Next resumes the schedule from state_, writes rows and events into
 * one reused buffer until it is full, and returns a view of it. Events that don't fit go to
 * overflow_, which the following call hands out before any further row, so the order is kept. What
 * the CSV columns are is settled in the constructor, because the header goes out before the first
 * event is known.
 */
#include "calc/text/listing_text.h"

#include <algorithm>
#include <cstring>

#include "calc/text/cp932.h"
#include "calc/text/event_lines.h"
#include "calc/text/records.h"

namespace hensai {

namespace {
// A mark, not a limit: no new row is started once the text has reached it.
constexpr std::size_t kPieceSize = 1 << 16;
// A row may start just below the mark, so the buffer runs on past it by the longer of a row line
// and a record, two bytes of line end and the slack its writer may touch.
constexpr std::size_t kPieceRoom = kPieceSize + std::max(kMaxRowLineSize, kMaxRecordSize) + 2 + kRowLineSlack;

bool IsAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

// Allocates a string for each call, so rows take this way only when a separator isn't ASCII.
char* PutUtf8(char* out, std::string_view cp932)
{
    const std::string utf8 = Cp932ToUtf8(cp932);
    std::memcpy(out, utf8.data(), utf8.size());
    return out + utf8.size();
}
}  // namespace

// An ASCII byte is the same in code page 932 and UTF-8, so with ASCII separators a row needs no
// conversion. unpaidColumn_ is fixed here for the whole listing; header, rows and events all read
// it and so agree on the number of columns.
ListingText::ListingText(const ScheduleStepper& stepper, std::int64_t rows, const Separators& separators,
                         ListingFormat format)
    : stepper_(stepper),
      state_(Start(stepper)),
      end_(rows + 1),
      separators_(separators),
      format_(format),
      // Rows hold nothing but ASCII and the separators.
      asciiRows_(IsAscii(separators.group) && IsAscii(separators.decimal)),
      withEvents_(HasEvents(stepper)),
      withBonus_(BonusOf(stepper) != nullptr),
      unpaidColumn_(format == ListingFormat::Csv && RateChangeApplies(stepper)),
      piece_(new char[kPieceRoom])
{
}

// Code page 932 text and CSV end their lines with CR LF, the other two formats with LF alone.
char* ListingText::PutEnd(char* out) const
{
    if (format_ == ListingFormat::TextCp932 || format_ == ListingFormat::Csv)
        *out++ = '\r';
    *out++ = '\n';
    return out;
}

char* ListingText::PutHeader(char* out) const
{
    switch (format_) {
    case ListingFormat::TextCp932:
        out = std::copy(MakeHeaderLine().begin(), MakeHeaderLine().end(), out);
        break;
    case ListingFormat::TextUtf8:
        out = std::copy(HeaderLineUtf8().begin(), HeaderLineUtf8().end(), out);
        break;
    case ListingFormat::Csv: {
        // The unpaid column is tested first because its header already includes the kind.
        const std::string_view header = unpaidColumn_                ? CsvHeaderWithUnpaid()
                                        : withEvents_ || withBonus_ ? CsvHeaderWithKind()
                                                                    : CsvHeaderLine();
        out = std::copy(header.begin(), header.end(), out);
        break;
    }
    case ListingFormat::JsonLines:
        // Returns before PutEnd, as an empty line would not be a JSON object.
        return out;  // no header object
    }
    return PutEnd(out);
}

char* ListingText::PutRow(char* out, const ListingRow& row) const
{
    switch (format_) {
    case ListingFormat::TextCp932:
        return PutEnd(PutRowLine(out, row, separators_));
    case ListingFormat::TextUtf8:
        return PutEnd(asciiRows_ ? PutRowLine(out, row, separators_)
                                 : PutUtf8(out, MakeRowLine(row, separators_).view()));
    case ListingFormat::Csv:
        out = PutCsvRecord(out, row);
        // Under the 5-year rules a plain row has nothing unpaid.
        if (unpaidColumn_)
            out = std::copy_n(",0", 2, out);
        // Must match the header: a plain row gets a kind just when withEvents_ is set.
        if (withEvents_)
            out = std::copy(CsvRowKind().begin(), CsvRowKind().end(), out);
        return PutEnd(out);
    case ListingFormat::JsonLines:
        return PutEnd(PutJsonRecord(out, row));
    }
    return out;
}

char* ListingText::PutRow(char* out, const BonusListingRow& row) const
{
    switch (format_) {
    case ListingFormat::Csv: {
        // The kind is written without testing withEvents_, because a listing with a bonus has the
        // kind column in any case.
        const std::string_view kind = row.inBonusMonth ? CsvBonusRowKind() : CsvRowKind();
        return PutEnd(std::copy(kind.begin(), kind.end(), PutCsvRecord(out, row)));
    }
    case ListingFormat::JsonLines:
        return PutEnd(row.inBonusMonth ? PutJsonBonusRecord(out, row, row.bonus) : PutJsonRecord(out, row));
    default:
        // The text formats show a bonus row like any other; the cast picks the plain overload,
        // where the bare row would call this one again.
        return PutRow(out, static_cast<const ListingRow&>(row));
    }
}

char* ListingText::PutRow(char* out, const RulesListingRow& row) const
{
    switch (format_) {
    case ListingFormat::TextCp932:
    case ListingFormat::TextUtf8: {
        out = PutRow(out, static_cast<const ListingRow&>(row));
        if (!row.unpaidShown)
            return out;
        // PutUnpaidLine copies separators as they are, so one outside ASCII needs the code page
        // 932 line and a conversion.
        if (format_ == ListingFormat::TextUtf8 && !asciiRows_)
            return PutEnd(PutUtf8(out, UnpaidLine(row.unpaid, separators_)));
        return PutEnd(PutUnpaidLine(out, row.unpaid, separators_, format_ == ListingFormat::TextUtf8));
    }
    case ListingFormat::Csv:
        out = PutCsvRecord(out, row);
        if (unpaidColumn_) {
            *out++ = ',';
            out = PutPlainAmount(out, row.unpaid);
        }
        if (withEvents_)
            out = std::copy(CsvRowKind().begin(), CsvRowKind().end(), out);
        return PutEnd(out);
    case ListingFormat::JsonLines:
        out = PutJsonRecord(out, row);
        if (row.unpaidShown) {
            static constexpr std::string_view kKey = ",\"unpaid\":";
            // Starting at out - 1 overwrites the record's closing brace with the new key's comma;
            // the brace is put back after the amount. This relies on PutJsonRecord ending in that
            // brace.
            out = PutPlainAmount(std::copy(kKey.begin(), kKey.end(), out - 1), row.unpaid);
            *out++ = '}';
        }
        return PutEnd(out);
    }
    return out;
}

std::string ListingText::EventText(const EventOutcome& outcome) const
{
    const RepaymentMethod method = MethodOf(stepper_);
    std::string text;
    switch (format_) {
    case ListingFormat::TextCp932:
        text = EventLine(outcome, method, separators_);
        if (outcome.unpaidShown) {
            text += "\r\n";
            text += UnpaidLine(outcome.unpaid, separators_);
        }
        // Only the CR is added here; the LF comes from the common return below.
        text += "\r";
        break;
    case ListingFormat::TextUtf8:
        text = Cp932ToUtf8(EventLine(outcome, method, separators_));
        if (outcome.unpaidShown) {
            text += '\n';
            text += Cp932ToUtf8(UnpaidLine(outcome.unpaid, separators_));
        }
        break;
    case ListingFormat::Csv:
        text = EventCsvRecord(outcome, unpaidColumn_);
        // A skipped event has no CSV record, and a line end alone would leave a blank line.
        if (text.empty())
            return text;
        text += '\r';
        break;
    case ListingFormat::JsonLines:
        text = EventJsonRecord(outcome);
        break;
    }
    return text + '\n';
}

// The returned view lasts until the next call, which reuses piece_ or replaces served_.
std::string_view ListingText::Next()
{
    if (!overflow_.empty()) {
        // Moving the text to served_ keeps it alive for the caller while overflow_ is emptied for
        // new events. The clear is needed because a moved-from string may hold anything.
        served_ = std::move(overflow_);
        overflow_.clear();
        return served_;
    }
    char* const begin = piece_.get();
    char* out = begin;
    if (!headerMade_) {
        headerMade_ = true;
        out = PutHeader(out);
    }
    char* const full = begin + kPieceSize;
    if (!error_) {
        const auto putEvent = [&](const EventOutcome& outcome) {
            const std::string text = EventText(outcome);
            // Once one event has gone to overflow_, later ones must follow it there even if they
            // would fit, or they would overtake it.
            if (overflow_.empty() && text.size() <= static_cast<std::size_t>(begin + kPieceRoom - out))
                out = std::copy(text.begin(), text.end(), out);
            else
                overflow_ += text;
        };
        const auto room = [&] { return out < full && overflow_.empty(); };
        try {
            RunRowsWhile(stepper_, state_, end_, room, [&](const auto& row) { out = PutRow(out, row); }, putEvent);
            // Ended: the events left, as many as fit.
            if (state_.next > state_.last && room()) {
                // Created once and kept between calls, so a later piece goes on with the events
                // still left instead of starting over.
                if (!left_)
                    left_ = EventsLeft(stepper_, state_);
                // room() is asked before Next(): the other way round, an outcome could be taken
                // and then lost when the piece is full.
                for (const EventOutcome* outcome; room() && (outcome = left_->Next()) != nullptr;)
                    putEvent(*outcome);
            }
        } catch (...) {
            // The exception is kept, not passed on, so the text already written is still returned;
            // later calls run no more rows.
            error_ = std::current_exception();
        }
    }
    return {begin, static_cast<std::size_t>(out - begin)};
}

}  // namespace hensai
