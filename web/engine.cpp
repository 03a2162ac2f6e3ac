// The page's engine: calc in WebAssembly, run in the page's worker. A plan
// comes in as plan-file text (the address's options); the listing is worked
// out a few chunks at a time between the worker's messages, kept as
// checkpoints as the window keeps it, and any line is made again when the
// page shows it. Everything the page shows is calc's own text: the lines as
// hensai-cli prints them, the summary and the yearly table as it writes
// them. Answers go back as JSON.
#include <emscripten/emscripten.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "calc/number/errors.h"
#include "calc/schedule/deduction.h"
#include "calc/schedule/events.h"
#include "calc/schedule/scenario.h"
#include "calc/schedule/solve.h"
#include "calc/terms/parse.h"
#include "calc/text/cp932.h"
#include "calc/text/event_lines.h"
#include "calc/text/listing.h"
#include "calc/text/listing_text.h"
#include "calc/text/plan_file.h"
#include "calc/text/report.h"
#include "calc/text/summary_text.h"
#include "calc/text/yearly_text.h"
#include "calc/views/chart_samples.h"
#include "calc/views/computed_listing.h"
#include "calc/views/yearly_lines.h"

using namespace hensai;

namespace {

const Separators kSeparators{',', '.'};

struct Session {
    Plan plan;
    LoanTerms terms;
    ScenarioInput scenario;
    std::optional<ScheduleStepper> stepper;
    std::optional<DeductionPlan> deduction;
    BudgetInput budget;  // an income makes 概要 show the burden ratio
    std::shared_ptr<ComputedListing> listing;
    std::optional<ListingText> download;
    std::optional<YearlyText> yearlyDownload;
};

std::unique_ptr<Session> session = std::make_unique<Session>();
std::string answer;  // what the last call returns, valid until the next

const char* Answer(std::string text)
{
    answer = std::move(text);
    return answer.c_str();
}

// The box a conversion error of the terms is about: the first, in the order
// the terms are read, whose text does not read.
std::string BoxOf(const LoanInputs& inputs)
{
    const std::pair<const char*, const std::string*> integers[] = {
        {"payments", &inputs.Kaisuu},        {"borrow-year", &inputs.KariireNen}, {"borrow-month", &inputs.KariireTsuki},
        {"borrow-day", &inputs.KariireHi},   {"first-year", &inputs.SyokaiNen},   {"first-month", &inputs.SyokaiTsuki},
        {"first-day", &inputs.SyokaiHi}};
    try {
        ParseInteger(inputs.Gankin);
    } catch (const Error&) {
        return "principal";
    }
    try {
        ParseReal(inputs.Riritsu);
    } catch (const Error&) {
        return "rate";
    }
    for (const auto& [name, text] : integers) {
        try {
            ParseInteger(*text);
        } catch (const Error&) {
            return name;
        }
    }
    return "rate";  // the rate's overflow
}

std::string Refusal(const std::string& box, const Error& error)
{
    return "{\"ok\":false,\"box\":" + JsonString(box) + ",\"message\":" + JsonString(WithFullStop(error.what())) + "}";
}

std::string Outcome(const ComputedListing& listing)
{
    switch (listing.GetOutcome()) {
    case ComputedListing::Outcome::Running:
        return "running";
    case ComputedListing::Outcome::Completed:
        return "completed";
    case ComputedListing::Outcome::Stopped:
        return "stopped";
    case ComputedListing::Outcome::Failed:
        break;
    }
    return "failed";
}

std::string ErrorOf(const ComputedListing& listing)
{
    if (!listing.Error())
        return {};
    try {
        std::rethrow_exception(listing.Error());
    } catch (const std::exception& error) {
        return WithFullStop(error.what());
    }
}

std::string Padded(const std::string& text, std::size_t width)
{
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// A row's cells, whose text joined is its line as hensai-cli prints it.
std::string RowCells(const ListingRow& row)
{
    std::string cells = "[" + JsonString(Padded(std::to_string(row.number), 3)) + "," +
                        JsonString(" (" + Padded(std::to_string(row.year), 4) + "/" + Padded(std::to_string(row.month), 2) + ")");
    const double amounts[] = {row.payment, row.interest, row.principal, row.total, row.balance};
    const std::size_t widths[] = {10, 10, 10, 12, 12};
    for (int i = 0; i < 5; ++i)
        cells += "," + JsonString(Cp932ToUtf8(Padded(FormatAmount(amounts[i], kSeparators), widths[i])));
    return cells + "]";
}

}  // namespace

extern "C" {

// Reads the plan (plan-file text) and starts its listing with `method` (1
// equal principal, 2 level); what fails before the first row is refused
// with the box it concerns.
EMSCRIPTEN_KEEPALIVE const char* hw_press(const char* planText, int method, const char* budget, const char* income,
                                          const char* burden, const char* otherRepayments)
{
    session = std::make_unique<Session>();
    session->budget = {budget, income, burden, otherRepayments};
    try {
        const std::vector<Plan> plans = ReadPlans(planText);
        session->plan = plans.empty() ? Plan{"A"} : plans.front();
    } catch (const Error& error) {
        return Answer(Refusal("plan", error));
    }
    session->plan.method = method == 2 ? RepaymentMethod::LevelPayment : RepaymentMethod::EqualPrincipal;
    try {
        ReadInput(session->plan.inputs, session->terms);
    } catch (const Error& error) {
        return Answer(Refusal(BoxOf(session->plan.inputs), error));
    }
    session->scenario = session->plan.scenario;
    // The rules are for level payments: an equal-principal press leaves them out.
    session->scenario.fiveYearRule =
        session->scenario.fiveYearRule && session->plan.method == RepaymentMethod::LevelPayment;
    try {
        session->stepper = MakeScenario(session->plan.method, session->terms, session->scenario);
    } catch (const Error& error) {
        // The events' and the bonus's own refusals; what else fails here is
        // the terms' arithmetic, shown under the buttons.
        const std::string message = error.what();
        const bool aboutEvents = dynamic_cast<const EEventError*>(&error) || dynamic_cast<const EConvertError*>(&error);
        return Answer(Refusal(message.starts_with("ボーナス") ? "bonus" : aboutEvents ? "events" : "terms", error));
    }
    try {
        if (session->plan.deduction)
            session->deduction = ReadDeduction(*session->plan.deduction, session->terms,
                                              ParseInteger(session->plan.inputs.KariireNen));
    } catch (const Error& error) {
        return Answer(Refusal("deduction", error));
    }
    session->listing = std::make_shared<ComputedListing>(*session->stepper, kSeparators, session->deduction);
    return Answer("{\"ok\":true,\"rows\":" + std::to_string(RowCount(*session->stepper)) + "}");
}

// 借入可能額 (`question` 1) or 返済期間 (2) for the plan's terms and what can
// be paid: {"ok":true,"text":…,"answer":{…}} as hensai-cli --solve writes
// them, or a refusal with the box it concerns.
EMSCRIPTEN_KEEPALIVE const char* hw_solve(const char* planText, int question, const char* budget, const char* income,
                                          const char* burden, const char* otherRepayments, const char* step)
{
    Plan plan{"A"};
    LoanTerms terms;
    try {
        const std::vector<Plan> plans = ReadPlans(planText);
        if (!plans.empty())
            plan = plans.front();
    } catch (const Error& error) {
        return Answer(Refusal("plan", error));
    }
    try {
        ReadInput(plan.inputs, terms);
    } catch (const Error& error) {
        return Answer(Refusal(BoxOf(plan.inputs), error));
    }
    try {
        CheckSolvable(RepaymentMethod::LevelPayment, terms, plan.scenario);
        const Budget read = ReadBudget({budget, income, burden, otherRepayments});
        const bool principal = question == 1;
        const std::string text = SolveReport(principal, step, terms, read, ListingFormat::TextUtf8, kSeparators);
        std::string json = SolveReport(principal, step, terms, read, ListingFormat::JsonLines, kSeparators);
        while (!json.empty() && json.back() == '\n')
            json.pop_back();
        return Answer("{\"ok\":true,\"text\":" + JsonString(text) + ",\"answer\":" + json + "}");
    } catch (const Error& error) {
        return Answer(Refusal("solve", error));
    }
}

// Works out `chunks` more chunks of rows; where the listing stands.
EMSCRIPTEN_KEEPALIVE const char* hw_compute(int chunks)
{
    if (!session->listing)
        return Answer("{}");
    ComputedListing& listing = *session->listing;
    listing.ComputeMore(chunks);
    return Answer("{\"rows\":" + std::to_string(listing.RowsDone()) + ",\"lines\":" +
                  std::to_string(listing.LineCount()) + ",\"outcome\":\"" + Outcome(listing) +
                  "\",\"error\":" + JsonString(ErrorOf(listing)) + "}");
}

EMSCRIPTEN_KEEPALIVE void hw_stop()
{
    if (session->listing)
        session->listing->StopComputing();
}

// Lines first .. first + count - 1 of the listing (0 the header): a row as
// its cells, whose text joined is its line as hensai-cli prints it; an
// event's line or the unpaid interest's as its text.
EMSCRIPTEN_KEEPALIVE const char* hw_lines(double first, int count)
{
    if (!session->listing)
        return Answer("[]");
    const ComputedListing& listing = *session->listing;
    auto line = static_cast<std::int64_t>(first);
    std::vector<std::string> items;
    if (line == 0 && count > 0) {
        items.push_back(R"json({"header":[" 回"," (  年/月)","    返済額","    利息分","    元金分","    返済総額","        残額"]})json");
        ++line;
        --count;
    }
    // A row's line starts with its number; the others with "    *".
    std::vector<std::pair<std::size_t, std::int64_t>> rows;  // item, row number
    if (count > 0) {
        listing.ForEachLine(line, count, [&](std::string_view cp932) {
            const std::string text = Cp932ToUtf8(cp932);
            if (!text.starts_with("    *"))
                rows.emplace_back(items.size(), std::stoll(text));
            items.push_back("{\"text\":" + JsonString(text) + "}");
        });
    }
    if (!rows.empty()) {
        std::size_t next = 0;
        listing.ForEachRow(rows.front().second, rows.back().second - rows.front().second + 1,
                           [&](const ListingRow& row) {
                               if (next < rows.size() && rows[next].second == row.number)
                                   items[rows[next++].first] = "{\"cells\":" + RowCells(row) + "}";
                           });
    }
    std::string json = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        json += (i ? "," : "") + items[i];
    return Answer(json + "]");
}

// The summary as hensai-cli --summary writes it: the plan's, complete; the
// figures so far while it is being worked out.
EMSCRIPTEN_KEEPALIVE const char* hw_summary()
{
    if (!session->listing)
        return Answer("");
    const ComputedListing& listing = *session->listing;
    const ScheduleSummary shown = listing.SummarySoFar();
    try {
        if (listing.GetOutcome() == ComputedListing::Outcome::Completed)
            return Answer(SummaryReport(session->plan.method, session->terms, session->scenario, *session->stepper,
                                        session->deduction, session->budget, {}, ListingFormat::TextUtf8, kSeparators, &shown));
        return Answer(SummaryText(shown, nullptr, session->terms.KubunTsuki, ListingFormat::TextUtf8, kSeparators));
    } catch (const Error& error) {
        return Answer(WithFullStop(error.what()) + "\n");
    }
}

// Lines first .. first + count - 1 of the yearly table (0 its heading), and how many it has.
EMSCRIPTEN_KEEPALIVE const char* hw_yearly(double first, int count)
{
    if (!session->listing)
        return Answer("{\"count\":0,\"lines\":[]}");
    const YearlyLines years(session->listing);
    std::string lines = "{\"count\":" + std::to_string(years.LineCount()) + ",\"lines\":[";
    bool any = false;
    years.ForEachLine(static_cast<std::int64_t>(first), count, [&](std::string_view cp932) {
        lines += (any ? "," : "") + JsonString(Cp932ToUtf8(cp932));
        any = true;
    });
    return Answer(lines + "]}");
}

// What the chart draws: the balance sampled, and the years' interest and principal.
EMSCRIPTEN_KEEPALIVE const char* hw_chart()
{
    if (!session->listing || session->listing->RowsDone() == 0)
        return Answer("{\"balance\":[],\"years\":[]}");
    std::string chart = "{\"balance\":[";
    bool any = false;
    for (const BalancePoint& point : SampleBalance(*session->listing, 200)) {
        chart += (any ? "," : "") + std::string("[") + std::to_string(point.row) + "," + PlainAmount(point.balance) + "]";
        any = true;
    }
    chart += "],\"years\":[";
    any = false;
    const YearlyLines years(session->listing);
    for (const YearRecord& year : SampleYears(years, 60)) {
        chart += (any ? "," : "") + std::string("[") + std::to_string(year.year) + "," + PlainAmount(year.interest) + "," +
                 PlainAmount(year.principal) + "," + PlainAmount(year.prepaid) + "]";
        any = true;
    }
    return Answer(chart + "]}");
}

// A download: the listing (0 text in code page 932 with CR LF, as the
// window saves it; 1 CSV; 2 JSON Lines) or the yearly table as CSV (3), of
// the rows done; then its bytes a piece at a time.
EMSCRIPTEN_KEEPALIVE int hw_download_start(int kind)
{
    if (!session->listing)
        return 0;
    session->download.reset();
    session->yearlyDownload.reset();
    const ListingFormat formats[] = {ListingFormat::TextCp932, ListingFormat::Csv, ListingFormat::JsonLines};
    if (kind == 3)
        session->yearlyDownload.emplace(*session->stepper, session->listing->RowsToWrite(), ListingFormat::Csv, kSeparators,
                                       session->deduction);
    else
        session->download.emplace(session->listing->Text(formats[kind]));
    return 1;
}

std::size_t pieceLength = 0;

EMSCRIPTEN_KEEPALIVE const char* hw_download_next()
{
    try {
        const std::string_view piece = session->download ? session->download->Next() : session->yearlyDownload->Next();
        answer.assign(piece);
    } catch (const Error&) {
        answer.clear();  // a failed listing: the rows before the failure are all there is
    }
    pieceLength = answer.size();
    return answer.data();
}

EMSCRIPTEN_KEEPALIVE int hw_download_length() { return static_cast<int>(pieceLength); }

}  // extern "C"
