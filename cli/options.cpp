/*
 * Turns the command line into Options, or into an exit status when the run ends here. The
 * arguments are read twice: ReadPlanOption looks only for a plan and lays its values down as a
 * starting point, then the loop in ParseArguments puts the given options over them. What depends
 * on other options, such as the deduction's figures or --fixed, waits in locals and is settled
 * after the loop, so its order does not matter. getopt keeps its place in globals, so the two
 * passes must follow one another, with optind reset between them.
 */
#include "cli/options.h"

#include <getopt.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "calc/number/errors.h"
#include "calc/terms/loan_terms.h"
#include "calc/terms/parse.h"
#include "calc/text/plan_file.h"
#include "cli/messages.h"

namespace hensai::cli {

namespace {

// Kept in step with kLongOptions by hand. The text "(2.375)" must stay in it, and first at --rate,
// because Usage searches for it to put the locale's default there.
constexpr std::string_view kUsage =
    "usage: hensai-cli [options]\n"
    "\n"
    "Prints the repayment listing for the loan's terms. Each value is taken as\n"
    "the raw text of the window's input box, and defaults to its starting text.\n"
    "\n"
    "  --principal TEXT      borrowed amount in yen (10000000)\n"
    "  --rate TEXT           annual interest rate in percent (2.375)\n"
    "  --payments TEXT       number of payments (120)\n"
    "  --borrow-year TEXT    borrowing date (2005 8 30)\n"
    "  --borrow-month TEXT\n"
    "  --borrow-day TEXT\n"
    "  --first-year TEXT     first payment date (2005 9 25)\n"
    "  --first-month TEXT\n"
    "  --first-day TEXT\n"
    "  --interval monthly|twice-yearly            (monthly)\n"
    "  --method equal|level  equal principal (元金均等返済) or level payments\n"
    "                        (元利均等返済) (equal)\n"
    "  --format text|csv|jsonl                    (text)\n"
    "                        text: the listing, UTF-8 with LF;\n"
    "                        csv: a header record and a record per row, code\n"
    "                        page 932 with CR LF, as the window saves it;\n"
    "                        jsonl: a JSON object per row, UTF-8 with LF. Amounts\n"
    "                        are whole yen; beyond 2^53 (9,007,199,254,740,992)\n"
    "                        they lose precision in JavaScript's numbers\n"
    "  --cp932               text in code page 932 with CR LF, as the window saves\n"
    "  --encoding cp932|utf-8                     (cp932)\n"
    "                        of CSV: utf-8 writes UTF-8 with a byte-order mark,\n"
    "                        which spreadsheets take as UTF-8\n"
    "  --prepay Y/M:AMOUNT[:shorten|reduce|keep]\n"
    "                        a prepayment (繰上返済) after the payment of year Y,\n"
    "                        month M: shorten the term (期間短縮型, the default),\n"
    "                        reduce the payment (返済額軽減型), or keep the\n"
    "                        payment as banks do, dropping the rows whose\n"
    "                        principal it covers (期間短縮型（返済額据置）: what\n"
    "                        would not cover one more row is not prepaid);\n"
    "                        repeatable\n"
    "  --rate-change Y/M:PERCENT\n"
    "                        a new annual rate (金利変更) after that payment;\n"
    "                        repeatable. AMOUNT and PERCENT read as the window's\n"
    "                        boxes read an integer and the rate\n"
    "  --refinance Y/M:PERCENT[:ROWS[:COST[:cash|loan]]]\n"
    "                        借り換え after the payment of Y/M: a new loan at\n"
    "                        PERCENT a year over ROWS payments (the rows still to\n"
    "                        come), its costs COST yen (0) paid in cash or added\n"
    "                        to the new loan (cash); an empty field keeps its\n"
    "                        default; repeatable. --summary compares the scenario\n"
    "                        without its refinances: the saving after the costs\n"
    "                        and the break-even payment (損益分岐)\n"
    "  --rate-path Y/M:STEP:EVERY:COUNT[:LIMIT]\n"
    "                        金利上昇: COUNT rate changes, the first after the\n"
    "                        payment of Y/M, the later ones EVERY months apart\n"
    "                        (a multiple of the months between payments), each\n"
    "                        the rate in force plus STEP per cent (below 0 for a\n"
    "                        fall), written as a decimal (0.75 + 0.25 is 1.00)\n"
    "                        and held at LIMIT (a ceiling, or a floor for a\n"
    "                        fall); the path ends where the rate no longer moves\n"
    "                        STEP's way, or past the last payment; repeatable,\n"
    "                        among the events\n"
    "  --bonus AMOUNT:MONTH  ボーナス併用払い: AMOUNT yen of the loan repaid in the\n"
    "                        bonus months, MONTH (1 to 12) and the month six\n"
    "                        away; monthly repayment only, no events beside it\n"
    "  --five-year-rule      5年ルール・125%ルール (level payments): a rate change\n"
    "                        keeps the payment, reviewed every five years and\n"
    "                        raised by at most a quarter; interest it cannot\n"
    "                        cover is carried as 未払利息 and settled last\n"
    "  --deduction KIND:GRADE\n"
    "                        住宅ローン控除 with --summary and --yearly: KIND new\n"
    "                        (新築), resale (買取再販) or existing (既存); GRADE\n"
    "                        certified (認定), zeh (ZEH水準), energy (省エネ基準適合)\n"
    "                        or other (その他); the cap and period from the law's\n"
    "                        table for move-ins from 2022 to 2030. With it:\n"
    "  --move-in YEAR        入居年 (the borrowing year)\n"
    "  --family              子育て・若者夫婦世帯\n"
    "  --price YEN           取得対価, a cap on the base\n"
    "  --deduction-cap YEN   the cap, instead of the table's\n"
    "  --deduction-years N   the period in years, instead of the table's\n"
    "  --deduction-rate PERCENT\n"
    "                        the rate, at most one decimal (0.7)\n"
    "  --income-tax YEN      所得税額 and 課税総所得金額等, given together: what\n"
    "  --taxable-income YEN  income tax and resident tax can take of it\n"
    "  --fee YEN|PERCENT%[:cash|loan]\n"
    "                        事務手数料 in yen, or a per cent of the principal\n"
    "                        (2.2%, three decimals at most), paid in cash on the\n"
    "                        borrowing date or added to the loan (cash); costs\n"
    "                        added to the loan enlarge the principal of every\n"
    "                        row, the borrower receiving --principal\n"
    "  --guarantee YEN[:cash|loan]\n"
    "                        保証料 paid up front, the same way\n"
    "  --other-costs YEN[:cash|loan]\n"
    "                        その他 (stamp duty, registration, the scrivener)\n"
    "                        With costs --summary adds the 諸費用 block:\n"
    "                        総支払額 (the total paid and every cash cost) and\n"
    "                        実質金利, the yearly rate of the money received\n"
    "                        against every payment\n"
    "  --effective-rate      the 諸費用 block with --summary without costs\n"
    "  --birth Y/M           the borrower's birth year and month: --summary adds\n"
    "                        the ages at borrowing, at the first and the last\n"
    "                        payment (完済時年齢, a warning from 80) and the\n"
    "                        balances on turning 60 and 65; --yearly the age in\n"
    "                        each December (年齢)\n"
    "  --plan FILE           the terms, method and events of a plan from a plan\n"
    "                        file the window saves (its first plan, or the one\n"
    "                        --plan-name NAME names); the other options go over\n"
    "                        them\n"
    "  --solve principal|payments\n"
    "                        借入可能額: the largest principal, in steps of --step\n"
    "                        YEN (10000), whose level payment over --payments is\n"
    "                        within the budget; 返済期間: the fewest payments, at\n"
    "                        most --payments, whose payment for --principal is\n"
    "                        (level payments, monthly, nothing added)\n"
    "  --budget YEN          the monthly budget, or from the yearly income:\n"
    "  --income YEN          年収, with --burden PERCENT (30 below 4,000,000 yen,\n"
    "                        else 35; one decimal at most) and\n"
    "  --other-repayments YEN  other loans' yearly repayments (0); with --summary\n"
    "                        the plan's 返済負担率\n"
    "  --stress Y/M[:D1,D2,…]\n"
    "                        金利上昇の比較: instead of the listing, a table of\n"
    "                        the scenario and of the scenario with each rise D\n"
    "                        (per cent, below 0 a fall; 0.25,0.5,1,1.5,2,3) of\n"
    "                        the rate in force after the payment of Y/M: the\n"
    "                        rate, the next payment and the largest after it,\n"
    "                        the term and the totals (under the 5-year rules\n"
    "                        also the first payment that leaves interest unpaid,\n"
    "                        the most unpaid and the last payment); where the\n"
    "                        decimal separator is a comma, the rises are parted\n"
    "                        by \";\"\n"
    "  --fixed PERCENT       with --stress: how far the rate must rise at Y/M\n"
    "                        for a fixed rate of PERCENT (the prepayments kept,\n"
    "                        no other event, no 5-year rules) to be the cheaper\n"
    "                        loan, in thousandths of a per cent up to 20\n"
    "  --summary             the totals instead of the listing; with events also\n"
    "                        the schedule without them and what the events save\n"
    "  --yearly              a line per calendar year instead of the listing;\n"
    "                        --summary and --yearly exclude each other\n"
    "  -o FILE               write to FILE instead (text then in code page 932);\n"
    "                        a file gets the whole listing or is left as it was;\n"
    "                        - is standard output\n"
    "  -h, --help            this help\n"
    "  -V, --version         the version\n"
    "\n"
    "The rate is read with the locale's decimal separator (LC_ALL, LC_NUMERIC,\n"
    "LANG), as the window reads it; the default is 2.375 written with it.\n";

// The usage with the default rate as the locale writes it: the text that
// --rate takes there.
std::string Usage()
{
    std::string usage(kUsage);
    const std::string_view written = "(2.375)";
    // Replaces the first occurrence only. Were the text missing, find would give npos and replace
    // would throw std::out_of_range.
    usage.replace(usage.find(written), written.size(), "(" + DefaultRate() + ")");
    return usage;
}

// The codes start at 256, above every single character, so they cannot clash with 'h', 'o', 'V',
// ':' or '?' in the switch, and OptionProblem can tell them from letters. Parts of the order
// matter too, because ParseArguments computes array indexes from some of the codes.
enum OptionCode : int {
    // kPrincipal to kFirstDay run in the order of `texts` in ParseArguments, which is indexed by
    // code - kPrincipal: kBorrowYear is 259, so index 3, the borrowing year. An enumerator put
    // between them would shift the ones after it onto the wrong input.
    kPrincipal = 256,
    kRate,
    kPayments,
    kBorrowYear,
    kBorrowMonth,
    kBorrowDay,
    kFirstYear,
    kFirstMonth,
    kFirstDay,
    kInterval,
    kMethod,
    kFormat,
    kCp932,
    kEncoding,
    kPrepay,
    kRateChange,
    kRefinance,
    kRatePath,
    kStress,
    kFixed,
    kSummary,
    kYearly,
    kBonus,
    kFiveYearRule,
    kDeduction,
    kFamily,
    // From here to kTaxableIncome the order is that of `figures` in ParseArguments, indexed by
    // code - kMoveIn: kDeductionRate is 4 further on and picks the fifth pointer, the rate.
    // kFamily stays outside the run because it takes no value.
    kMoveIn,
    kPrice,
    kDeductionCap,
    kDeductionYears,
    kDeductionRate,
    kIncomeTax,
    kTaxableIncome,
    kPlan,
    kPlanName,
    kSolve,
    kBudget,
    kIncome,
    kBurden,
    kOtherRepayments,
    kStep,
    // kFee, kGuarantee and kOtherCosts index `costs` in ParseArguments as 0, 1 and 2, so they have
    // to stay together and in this order.
    kFee,
    kGuarantee,
    kOtherCosts,
    kEffectiveRate,
    kBirth,
};

// With a null flag field getopt_long returns the last field, which is the code the switch tests;
// help and version return their letters and so share the cases of -h and -V. The entry of nulls at
// the end stops getopt as well as the loops in NameOf and OptionProblem. A new entry needs a case
// in ParseArguments too.
constexpr option kLongOptions[] = {
    {"principal", required_argument, nullptr, kPrincipal},
    {"rate", required_argument, nullptr, kRate},
    {"payments", required_argument, nullptr, kPayments},
    {"borrow-year", required_argument, nullptr, kBorrowYear},
    {"borrow-month", required_argument, nullptr, kBorrowMonth},
    {"borrow-day", required_argument, nullptr, kBorrowDay},
    {"first-year", required_argument, nullptr, kFirstYear},
    {"first-month", required_argument, nullptr, kFirstMonth},
    {"first-day", required_argument, nullptr, kFirstDay},
    {"interval", required_argument, nullptr, kInterval},
    {"method", required_argument, nullptr, kMethod},
    {"format", required_argument, nullptr, kFormat},
    {"cp932", no_argument, nullptr, kCp932},
    {"encoding", required_argument, nullptr, kEncoding},
    {"prepay", required_argument, nullptr, kPrepay},
    {"rate-change", required_argument, nullptr, kRateChange},
    {"refinance", required_argument, nullptr, kRefinance},
    {"rate-path", required_argument, nullptr, kRatePath},
    {"stress", required_argument, nullptr, kStress},
    {"fixed", required_argument, nullptr, kFixed},
    {"summary", no_argument, nullptr, kSummary},
    {"yearly", no_argument, nullptr, kYearly},
    {"bonus", required_argument, nullptr, kBonus},
    {"five-year-rule", no_argument, nullptr, kFiveYearRule},
    {"deduction", required_argument, nullptr, kDeduction},
    {"move-in", required_argument, nullptr, kMoveIn},
    {"family", no_argument, nullptr, kFamily},
    {"price", required_argument, nullptr, kPrice},
    {"deduction-cap", required_argument, nullptr, kDeductionCap},
    {"deduction-years", required_argument, nullptr, kDeductionYears},
    {"deduction-rate", required_argument, nullptr, kDeductionRate},
    {"income-tax", required_argument, nullptr, kIncomeTax},
    {"taxable-income", required_argument, nullptr, kTaxableIncome},
    {"plan", required_argument, nullptr, kPlan},
    {"plan-name", required_argument, nullptr, kPlanName},
    {"solve", required_argument, nullptr, kSolve},
    {"budget", required_argument, nullptr, kBudget},
    {"income", required_argument, nullptr, kIncome},
    {"burden", required_argument, nullptr, kBurden},
    {"other-repayments", required_argument, nullptr, kOtherRepayments},
    {"step", required_argument, nullptr, kStep},
    {"fee", required_argument, nullptr, kFee},
    {"guarantee", required_argument, nullptr, kGuarantee},
    {"other-costs", required_argument, nullptr, kOtherCosts},
    {"effective-rate", no_argument, nullptr, kEffectiveRate},
    {"birth", required_argument, nullptr, kBirth},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// The long option of a code.
std::string_view NameOf(int code)
{
    // Used to name an option in a message when several share a case. A code that is not in the
    // table gives an empty name.
    for (const option* known = kLongOptions; known->name != nullptr; ++known)
        if (known->val == code)
            return known->name;
    return {};
}

// --plan FILE and --plan-name NAME, wherever they stand: the plan's terms,
// method and events become the options' starting values, its method as
// though chosen. An exit status when there is no such plan.
std::optional<int> ReadPlanOption(int argc, std::vector<char*> arguments, Options& options, bool& methodChosen)
{
    // `arguments` is a copy of the caller's vector because getopt may move the pointers about
    // while it scans; the main pass then starts from the order that was typed.
    std::optional<std::string> path;
    std::optional<std::string> name;
    optind = 1;
    // The same option strings as in the main pass, so that both agree on what is a value: in
    // "--step --plan", the second word is the value of --step in each. Errors are passed over
    // here, as their codes match neither test; the main pass meets them again and reports them.
    for (int code; (code = ::getopt_long(argc, arguments.data(), ":ho:V", kLongOptions, nullptr)) != -1;) {
        if (code == kPlan)
            path = optarg;
        else if (code == kPlanName)
            name = optarg;
    }
    optind = 0;  // the next run of getopt starts afresh
    // A name alone is a usage error; with neither option, the options stay as they were.
    if (!path)
        return name ? std::optional(UsageError("--plan-name goes with --plan")) : std::nullopt;
    const std::vector<Plan> plans = ReadPlanFile(*path);
    // Without a name, every plan matches and the first one is taken; of several plans with the
    // same name, the first one too.
    const auto plan = std::find_if(plans.begin(), plans.end(),
                                   [&](const Plan& candidate) { return !name || candidate.name == *name; });
    if (plan == plans.end()) {
        Report("比較案のファイル '" + *path + "' に案 " + *name + " はありません.");
        return 1;
    }
    // The plan's inputs replace the whole set, the default rate included. The main pass then
    // changes single fields, so an option given on the command line wins wherever --plan stands.
    options.inputs = plan->inputs;
    options.method = plan->method;
    // Keeps --solve from switching to level payments over the plan's own method.
    methodChosen = true;
    // Events given on the command line are added after these, they do not replace them.
    options.events = plan->scenario.events;
    options.bonus = plan->scenario.bonus;
    options.fiveYearRule = plan->scenario.fiveYearRule;
    options.deduction = plan->deduction;
    options.costs = plan->costs;
    options.birth = plan->birth;
    return std::nullopt;
}

// What getopt found wrong with `argument`, in its own words: a short option
// is named by its letter, a long one by what was typed.
std::string OptionProblem(bool missingArgument, std::string_view argument)
{
    // getopt leaves in optopt the letter of a wrong short option, the code of a known long option
    // that was used wrongly, and 0 for a long name that is ambiguous or unknown. Codes from 256 up
    // and 0 therefore go on to the messages for long options.
    if (optopt > 0 && optopt < 256) {
        const std::string letter(1, static_cast<char>(optopt));
        return missingArgument ? "option requires an argument -- '" + letter + "'"
                               : "invalid option -- '" + letter + "'";
    }
    // The code alone would do to find the name, but the message quotes the argument as typed,
    // abbreviation included.
    if (missingArgument)
        return "option '" + std::string(argument) + "' requires an argument";
    // A long option given a value it takes none of, an abbreviation of
    // more than one, or a name that is none of them.
    const std::string_view name = argument.substr(2, argument.find('=') - 2);
    // Repeats getopt's matching by prefix to learn which of the three faults it met, because '?'
    // stands for all of them. The name is what lies between "--" and "=": for "--sum=x" it is
    // "sum", which fits summary alone, so the message says that --summary takes no argument.
    // "--borrow=1" fits three names and is ambiguous, "--foo" fits none and is unrecognized.
    const option* match = nullptr;
    int matches = 0;
    for (const option* known = kLongOptions; known->name != nullptr; ++known) {
        if (std::string_view(known->name).starts_with(name)) {
            match = known;
            // The comma counts the match first and then tests for the full name. A full name sets
            // the count back to 1 and ends the search, so longer names that begin with it cannot
            // make it ambiguous.
            if (++matches, known->name == name) {
                matches = 1;
                break;
            }
        }
    }
    if (matches == 1)
        return "option '--" + std::string(match->name) + "' doesn't allow an argument";
    return "option '" + std::string(argument) + (matches > 1 ? "' is ambiguous" : "' unrecognized");
}

}  // namespace

// An empty result means that the options are complete and the run goes on. A value is the exit
// status to end with: that of printing after help or version, 1 for a plan that is not in the
// file, 2 for a usage error. The options may then be partly filled in.
std::optional<int> ParseArguments(int argc, char** argv, Options& options)
{
    // Set before the plan is read, so that a plan's rate replaces it and --rate goes over both.
    options.inputs.Riritsu = DefaultRate();
    // Pointers to the inputs in the order of the codes kPrincipal to kFirstDay. They point into
    // `options`, so a plan copied into options.inputs later is written through the same addresses.
    std::string* const texts[] = {
        &options.inputs.Gankin,    &options.inputs.Riritsu,     &options.inputs.Kaisuu,
        &options.inputs.KariireNen, &options.inputs.KariireTsuki, &options.inputs.KariireHi,
        &options.inputs.SyokaiNen, &options.inputs.SyokaiTsuki, &options.inputs.SyokaiHi,
    };

    // getopt names the program by argv[0] in its messages: ours, not the path.
    std::vector<char*> arguments(argv, argv + argc);
    // A named string and not a temporary, because arguments[0] points into its characters for as
    // long as getopt runs.
    std::string name(kProgram);
    arguments[0] = name.data();
    // getopt's own messages would echo what was typed raw: ours escape it.
    opterr = 0;
    bool methodChosen = false;
    // Runs before the locals below are set up, since the deduction and the home are taken from the
    // plan's values.
    if (const auto status = ReadPlanOption(argc, arguments, options, methodChosen))
        return status;
    // Tells an output asked for from the one the options start with; --solve and --stress refuse
    // either choice.
    bool outputChosen = false;
    // The deduction's figures, whichever order they come in, over a plan's.
    DeductionInput deduction = options.deduction.value_or(DeductionInput{});
    // The kind and grade from a plan or from --deduction. While it is empty there is no deduction,
    // and figures given for one are refused after the loop.
    std::optional<std::pair<HomeKind, EnergyGrade>> home;
    if (options.deduction)
        home = std::pair{options.deduction->kind, options.deduction->grade};
    std::string deductionOption;  // the first figure given, for the message without --deduction
    // Given on the command line, where they do nothing without these outputs.
    bool effectiveRateOption = false;
    bool birthOption = false;
    std::optional<std::string> fixedRate;  // --fixed, whichever order it comes in
    for (;;) {
        // The colon at the front makes getopt return ':' for a missing argument and '?' for the
        // other faults, a difference OptionProblem depends on. The colon after the o says that -o
        // takes a value.
        const int code = ::getopt_long(argc, arguments.data(), ":ho:V", kLongOptions, nullptr);
        if (code == -1)
            break;
        // optarg is null for an option without a value, and a string_view must not be made from a
        // null pointer.
        const std::string_view value = optarg != nullptr ? optarg : "";
        switch (code) {
        case 'h':
            // Help ends the scan at once: a mistake before it has already been reported, and the
            // arguments after it are not looked at.
            return PrintToStandardOutput(Usage());
        case 'V':
            return PrintToStandardOutput(std::string(kProgram) + " " + HENSAI_VERSION + "\n");
        case 'o':
            // The file's encoding follows from -o itself. No option sets cp932 back to false, so
            // it makes no difference whether --cp932 is given as well.
            options.outputPath = value;
            options.cp932 = true;
            break;
        case kCp932:
            options.cp932 = true;
            break;
        case kEncoding:
            // Both values are set expressly, so the last of several --encoding options wins. Only
            // these spellings are taken; "Utf-8" is refused.
            if (value == "utf-8" || value == "UTF-8")
                options.utf8Csv = true;
            else if (value == "cp932" || value == "CP932")
                options.utf8Csv = false;
            else
                return UsageError("--encoding takes cp932 or utf-8, not '" + std::string(value) + "'");
            break;
        case kSummary:
        case kYearly: {
            const Output output = code == kSummary ? Output::Summary : Output::Yearly;
            // exchange marks an output as chosen and returns whether one was before. "--summary
            // --summary" passes because the output is the same, while "--summary --yearly" stops
            // at the second option.
            if (std::exchange(outputChosen, true) && options.output != output)
                return UsageError("--summary and --yearly cannot be given together");
            options.output = output;
            break;
        }
        case kPrepay:
        case kRateChange: {
            const auto kind = code == kPrepay ? ScheduleEvent::Kind::Prepayment : ScheduleEvent::Kind::RateChange;
            const auto event = ParseEventValue(kind, value);
            if (!event)
                return UsageError(std::string(code == kPrepay ? "--prepay takes Y/M:AMOUNT[:shorten|reduce|keep]"
                                                              : "--rate-change takes Y/M:PERCENT") +
                                  ", not '" + std::string(value) + "'");
            // Prepayments, rate changes, refinances and rate paths go into one list, in the order
            // given and after a plan's events.
            options.events.push_back(*event);
            break;
        }
        case kFiveYearRule:
            options.fiveYearRule = true;
            break;
        case kPlan:
        case kPlanName:
            break;  // read before the rest
        // The value is only noted here; whether it fits the other options is tested after the
        // loop, when all of them are known.
        case kSolve:
            if (value == "principal")
                options.solve = Solve::Principal;
            else if (value == "payments")
                options.solve = Solve::Payments;
            else
                return UsageError("--solve takes principal or payments, not '" + std::string(value) + "'");
            break;
        // The budget's figures and the step are kept as the text given, and are not parsed here.
        case kBudget:
            options.budget.budget = value;
            break;
        case kIncome:
            options.budget.income = value;
            break;
        case kBurden:
            options.budget.burden = value;
            break;
        case kOtherRepayments:
            options.budget.otherRepayments = value;
            break;
        case kStep:
            options.step = value;
            break;
        case kRefinance: {
            const auto event = ParseRefinanceValue(value);
            if (!event)
                return UsageError("--refinance takes Y/M:PERCENT[:ROWS[:COST[:cash|loan]]], not '" +
                                  std::string(value) + "'");
            options.events.push_back(*event);
            break;
        }
        case kRatePath: {
            const auto event = ParseRatePathValue(value);
            if (!event)
                return UsageError("--rate-path takes Y/M:STEP:EVERY:COUNT[:LIMIT], not '" + std::string(value) + "'");
            options.events.push_back(*event);
            break;
        }
        case kStress:
            options.stress = ParseStressValue(value);
            // The parting character in the message is the one in use for the rises, so the form
            // shown can be typed as it stands.
            if (!options.stress)
                return UsageError("--stress takes Y/M[:D1" + std::string(1, RiseParting()) + "D2" + RiseParting() +
                                  "…], not '" + std::string(value) + "'");
            break;
        case kFixed:
            // Kept apart from options.stress, because a --stress coming later would assign the
            // whole value anew and lose it.
            fixedRate = std::string(value);
            break;
        case kDeduction:
            // Replaces the kind and grade of a plan, while the plan's other figures stay in
            // `deduction` unless they are given too.
            home = ParseHomeValue(value);
            if (!home)
                return UsageError("--deduction takes KIND:GRADE (new, resale or existing; certified, zeh, energy or "
                                  "other), not '" +
                                  std::string(value) + "'");
            break;
        case kFamily:
            deduction.family = true;
            // Only the first such option is remembered, as one name is enough for the message.
            if (deductionOption.empty())
                deductionOption = "--family";
            break;
        case kMoveIn:
        case kPrice:
        case kDeductionCap:
        case kDeductionYears:
        case kDeductionRate:
        case kIncomeTax:
        case kTaxableIncome: {
            // In the order of the codes kMoveIn to kTaxableIncome. They point to the local copy,
            // which reaches the options after the loop and only when there is a home.
            std::string* const figures[] = {&deduction.moveIn, &deduction.price,         &deduction.cap,
                                            &deduction.years,  &deduction.rate,          &deduction.incomeTax,
                                            &deduction.taxableIncome};
            *figures[code - kMoveIn] = value;
            if (deductionOption.empty())
                deductionOption = "--" + std::string(NameOf(code));
            break;
        }
        case kFee:
        case kGuarantee:
        case kOtherCosts: {
            const auto cost = ParseCostValue(value);
            if (!cost)
                return UsageError("--" + std::string(NameOf(code)) + " takes " +
                                  (code == kFee ? "YEN|PERCENT%" : "YEN") + "[:cash|loan], not '" +
                                  std::string(value) + "'");
            // Pointers to members, in the order of the codes from kFee. The subscript binds before
            // .*, so costs[code - kFee] picks the member and the assignment replaces that one
            // cost; a plan's other costs stay.
            CostInput CostsInput::* const costs[] = {&CostsInput::fee, &CostsInput::guarantee, &CostsInput::other};
            options.costs.*costs[code - kFee] = *cost;
            break;
        }
        case kEffectiveRate:
            // The local flag records that the option was typed. A plan may bring the setting too,
            // and is not refused when the output is another one.
            options.costs.effectiveRate = effectiveRateOption = true;
            break;
        case kBirth:
            options.birth = ParseBirthValue(value);
            if (!options.birth)
                return UsageError("--birth takes Y/M, not '" + std::string(value) + "'");
            // Noted for the same reason: a birth that comes from a plan is accepted with every
            // output, and one given here only with those that use it.
            birthOption = true;
            break;
        case kBonus:
            options.bonus = ParseBonusValue(value);
            if (!options.bonus)
                return UsageError("--bonus takes AMOUNT:MONTH with MONTH 1 to 12, not '" + std::string(value) + "'");
            break;
        case kInterval:
            if (value == "monthly")
                options.inputs.Kubun = RepaymentInterval::Monthly;
            else if (value == "twice-yearly")
                options.inputs.Kubun = RepaymentInterval::TwiceYearly;
            else
                return UsageError("--interval takes monthly or twice-yearly, not '" + std::string(value) + "'");
            break;
        case kMethod:
            // Set for either value, so that an equal method asked for expressly is kept under
            // --solve.
            methodChosen = true;
            if (value == "equal")
                options.method = RepaymentMethod::EqualPrincipal;
            else if (value == "level")
                options.method = RepaymentMethod::LevelPayment;
            else
                return UsageError("--method takes equal or level, not '" + std::string(value) + "'");
            break;
        case kFormat:
            if (value == "text")
                options.format = Format::Text;
            else if (value == "csv")
                options.format = Format::Csv;
            else if (value == "jsonl")
                options.format = Format::JsonLines;
            else
                return UsageError("--format takes text, csv or jsonl, not '" + std::string(value) + "'");
            break;
        case ':':
        case '?':
            // getopt has stepped past a faulty long option, so the one before optind is the
            // argument to quote. For a short option optind may still stand on a group of letters
            // such as -xh, but OptionProblem then goes by optopt and leaves the argument unused.
            return UsageError(OptionProblem(code == ':', arguments[optind - 1]));
        default:
            // The nine text inputs share this branch; their raw text is stored and not checked
            // here, an empty one included.
            if (code >= kPrincipal && code <= kFirstDay) {
                *texts[code - kPrincipal] = value;
                break;
            }
            // Reached only by a code that is in kLongOptions but has no case above.
            return UsageError("unexpected option");
        }
    }
    // getopt moves words that are not options to the end, or stops at them, so optind is below
    // argc when one is left over. The first of them is named.
    if (optind < argc)
        return UsageError("unexpected argument '" + std::string(arguments[optind]) + "'");
    // What a budget is for: --solve, or --income beside --summary.
    const bool budgetGiven = !options.budget.budget.empty() || !options.budget.income.empty() ||
                             !options.budget.burden.empty() || !options.budget.otherRepayments.empty();
    // Comes down to --solve together with either of the two outputs.
    if (options.solve && (!outputChosen || options.output != Output::Listing) && outputChosen)
        return UsageError("--solve goes without --summary and --yearly");
    // A figure given as an empty text counts as not given. With --stress and no --solve the
    // figures are refused as well, since --stress cannot go with --summary.
    if (budgetGiven && !options.solve && options.output != Output::Summary)
        return UsageError("--budget, --income, --burden and --other-repayments go with --solve or --summary");
    if (effectiveRateOption && options.output != Output::Summary)
        return UsageError("--effective-rate goes with --summary");
    // --solve is named although --summary and --yearly are already refused beside it: the birth
    // has no use there whatever the output is.
    if (birthOption && (options.solve || options.output == Output::Listing))
        return UsageError("--birth goes with --summary or --yearly");
    // Has to come before the block below, which is where the rate is handed over.
    if (fixedRate && !options.stress)
        return UsageError("--fixed goes with --stress");
    if (options.stress) {
        if (options.solve || outputChosen)
            return UsageError("--stress goes without --summary, --yearly and --solve");
        // Assigned even when --fixed was not given, which leaves the comparison without a fixed
        // rate.
        options.stress->fixed = fixedRate;
    }
    // The questions are asked of level payments.
    if (options.solve && !methodChosen)
        options.method = RepaymentMethod::LevelPayment;
    // The home may be a plan's, so "--plan FILE --price 30000000" changes the price of the plan's
    // deduction without --deduction. With no plan and no --deduction, the same --price ends in the
    // message below.
    if (home) {
        deduction.kind = home->first;
        deduction.grade = home->second;
        options.deduction = deduction;
    } else if (!deductionOption.empty()) {
        // Names the first figure given: for "--price 1 --family" the message speaks of --price.
        return UsageError(deductionOption + " goes with --deduction");
    }
    return std::nullopt;
}

}  // namespace hensai::cli
