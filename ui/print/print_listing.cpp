/*
 * Takes a computed loan schedule from the window to paper or to a PDF file. PrintWithDialog and
 * SavePdfWithOptions show a PrintOptions panel and, once accepted, GatherPrintContent turns the
 * choices and the results into a PrintContent on the window's thread. Both ways then meet in
 * DrawThenDeliver, which lays the pages out, draws them into a temporary PDF in the background and
 * hands the finished file on: PrintOn gives it to CUPS, SavePdf copies it to the path. The
 * temporary file, the writer and the stop flag are shared with that background work, so they must
 * outlive it.
 */
#include "ui/print/print_listing.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QPrintDialog>
#include <QTemporaryFile>
#include <QPrintEngine>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cups/cups.h>

#include <functional>
#include <vector>

#include "calc/schedule/events.h"
#include "calc/text/cp932.h"
#include "calc/text/event_lines.h"
#include "calc/text/listing.h"
#include "calc/text/summary_text.h"
#include "calc/views/yearly_lines.h"
#include "save/listing_file.h"
#include "ui/application.h"
#include "ui/listing/background_task.h"
#include "ui/print/dialog_fit.h"
#include "ui/what_if/error_label.h"

namespace hensai {

namespace {

// The bytes must already be UTF-8, as fromStdString reads them so; CP932 text is converted first,
// as Amount does.
QString Utf8(const std::string& text) { return QString::fromStdString(text); }

// FormatAmount's result is in CP932, so it is converted before it becomes a QString; passed
// straight to Utf8, any character beyond ASCII would be garbled.
QString Amount(double amount, const Separators& separators)
{
    return Utf8(Cp932ToUtf8(FormatAmount(amount, separators)));
}

// Any value other than LevelPayment gets the second name, so a third method would need a case of
// its own here.
QString MethodName(RepaymentMethod method)
{
    return method == RepaymentMethod::LevelPayment ? QStringLiteral("元利均等返済") : QStringLiteral("元金均等返済");
}

// The terms the listing was made from, as a bank's statement lists them.
QStringList TermsOf(const std::shared_ptr<const ComputedListing>& shared, const LoanInputs& inputs)
{
    // The references taken from here on point into the listing, which the caller's shared pointer
    // keeps alive while the lines are built.
    const ComputedListing& listing = *shared;
    const ScheduleStepper& stepper = listing.Stepper();
    const LoanTerms& terms = TermsOf(stepper);
    const Separators& separators = listing.LineSeparators();
    // A heading and its value, drawn in two columns.
    const auto line = [](const QString& heading, const QString& value) { return heading + QLatin1Char('\t') + value; };
    const BorrowerFigures& borrower = listing.Borrower();
    // With costs added to the loan, the amount received and the loan repaid.
    QString principal = Amount(terms.Gankin, separators) + QStringLiteral(" 円");
    // Gankin is the whole loan, so costs lent with it are already inside. With 10,000,000 borrowed
    // and 500,000 of costs added, the line reads 10,000,000 with 10,500,000 in the brackets. Costs
    // paid in cash leave Loan() at 0 and the plain amount stands.
    if (borrower.costs && borrower.costs->Loan() > 0)
        principal = QStringLiteral("%1 円 (諸費用を加えて %2)")
                        .arg(Amount(static_cast<double>(borrower.costs->borrowed), separators), principal);
    QStringList lines = {
        line(QStringLiteral("借入金額"), principal),
        line(QStringLiteral("金利"), QStringLiteral("年 %1 %").arg(Utf8(inputs.Riritsu))),
        line(QStringLiteral("返済方法"), MethodName(MethodOf(stepper))),
        line(QStringLiteral("返済区分"), terms.KubunKaisuu == 2 ? QStringLiteral("年２回") : QStringLiteral("毎月")),
        line(QStringLiteral("返済回数"), QStringLiteral("%1 回").arg(terms.Kaisuu)),
        line(QStringLiteral("借入日"), Utf8(inputs.KariireNen + "/" + inputs.KariireTsuki + "/" + inputs.KariireHi)),
        line(QStringLiteral("初回返済日"), QStringLiteral("%1/%2/%3").arg(terms.SyokaiNen).arg(terms.SyokaiTsuki).arg(terms.SyokaiHi)),
    };
    // The stepper is a variant with one alternative per method. The lambda spells out a reference
    // as its return type, because a deduced type would copy the whole vector.
    const auto& events = std::visit([](const auto& method) -> const std::vector<ScheduleEvent>& { return method.Events(); },
                                    stepper);
    // One line per event, all under the same heading. A prepayment shows its amount and mode;
    // every other kind shows its new rate.
    for (const ScheduleEvent& event : events) {
        QString text = Utf8(EventName(event.kind, event.date.year, event.date.month));
        if (event.kind == ScheduleEvent::Kind::Prepayment)
            text += QStringLiteral(" %1 円 (%2)").arg(Amount(event.amount, separators), Utf8(ModeName(event.mode)));
        else
            text += QStringLiteral(" 年 %1 %").arg(Utf8(event.rateText));
        // A refinance adds to the rate text already written, giving for example "年 0.9 %, 300 回,
        // 諸費用 500,000 円 (現金)". A row count of 0 means the loan keeps the rows it has left, so
        // words stand in for the number.
        if (event.kind == ScheduleEvent::Kind::Refinance)
            text += QStringLiteral(", %1, 諸費用 %2 円 (%3)")
                        .arg(event.rows > 0 ? QStringLiteral("%1 回").arg(event.rows) : QStringLiteral("残りの回数"),
                             Amount(event.costs, separators),
                             event.costsAdded ? QStringLiteral("借入に加算") : QStringLiteral("現金"));
        lines << line(QStringLiteral("繰上返済・金利変更"), text);
    }
    // 金利上昇: each path with the changes the plain schedule's rows hold.
    const auto& paths = std::visit([](const auto& method) -> const std::vector<RatePath>& { return method.Paths(); },
                                   stepper);
    // The two-argument arg fills %1 and %2 in one pass, and the two calls after it fill %3 and %4
    // in that order. Reordering the calls would swap the months and the number of changes.
    for (const RatePath& path : paths) {
        QString text = QStringLiteral("%1 から %2 % ずつ %3 か月ごと %4 回")
                           .arg(Utf8(EventName(ScheduleEvent::Kind::RatePath, path.date.year, path.date.month)),
                                Utf8(RateText(path.step)))
                           .arg(path.monthsApart)
                           .arg(path.changes);
        // The limit is optional. It is a floor when the step is negative and a ceiling otherwise,
        // so its label follows the sign of the step.
        if (path.limit)
            text += QStringLiteral(", %1 %2 %")
                        .arg(path.step.negative ? QStringLiteral("下限") : QStringLiteral("上限"), Utf8(RateText(*path.limit)));
        lines << line(QStringLiteral("繰上返済・金利変更"), text);
    }
    if (const BonusPlan* bonus = BonusOf(stepper))
        lines << line(QStringLiteral("ボーナス併用払い"), QStringLiteral("ボーナス返済分 %1 円, %2 月・%3 月")
                                                          .arg(Amount(bonus->amount, separators))
                                                          .arg(bonus->months[0])
                                                          .arg(bonus->months[1]));
    if (UnderRules(stepper))
        lines << line(QStringLiteral("5年ルール・125%ルール"), QStringLiteral("あり"));
    if (borrower.costs)
        for (const auto& [heading, cost] : CostHeadings(*borrower.costs))
            lines << line(QStringLiteral("諸費用"),
                          QStringLiteral("%1 %2 円").arg(Utf8(heading), Amount(static_cast<double>(cost->amount), separators)));
    if (borrower.birth)
        lines << line(QStringLiteral("生年月"), QStringLiteral("%1/%2").arg(borrower.birth->year).arg(borrower.birth->month));
    // The rate is held in tenths of a percent and split into whole and fraction without floating
    // point: 7 prints as 0.7 and 10 as 1.0.
    if (const auto& plan = listing.Deduction()) {
        const auto deduction = YearlyLines(shared).Deduction();
        QString text = QStringLiteral("%1〜%2 年, 限度額 %3 円, %4.%5 %")
                           .arg(plan->moveIn)
                           .arg(plan->LastYear())
                           .arg(Amount(static_cast<double>(plan->cap), separators))
                           .arg(plan->rateTenths / 10)
                           .arg(plan->rateTenths % 10);
        // Ineligibility is tested first, so no estimate is printed beside a statement that there
        // is no deduction. If the plan is eligible but YearlyLines gives no deduction, the line
        // ends after the plan's own terms.
        if (!plan->eligible)
            text += QStringLiteral(": 返済期間が 10 年未満のため控除なし");
        else if (deduction)
            text += QStringLiteral(": 控除見込み額 %1 円").arg(Amount(static_cast<double>(deduction->total), separators));
        // Here %1 appears twice and the first arg fills both places with the year; the month then
        // goes to %2 and the event's name to %3.
        if (deduction && deduction->end)
            text += QStringLiteral(" (%1 年から控除なし: %3 %1/%2 で返済期間が 10 年未満)")
                        .arg(deduction->end->year)
                        .arg(deduction->end->month)
                        .arg(QString::fromUtf8(deduction->end->EventName()));
        lines << line(QStringLiteral("住宅ローン控除"), text);
    }
    return lines;
}

// The summary as the command line writes it, with what it covers when the
// press did not complete.
QStringList SummaryOf(const ComputedListing& listing, const ResultViews& results)
{
    // This covers only the rows computed so far, so an unfinished or failed run still prints
    // figures, marked by the line put on top at the end.
    const ScheduleSummary summary = listing.SummarySoFar();
    // The comparison with the plain schedule is made only when both runs are complete. Setting a
    // partial total against a full one would show a saving that does not exist.
    const ComputedListing* plainListing = results.CompletePlainListing();
    const bool complete = listing.GetOutcome() == ComputedListing::Outcome::Completed;
    std::optional<ScheduleSummary> plain;
    if (plainListing != nullptr && complete)
        plain = plainListing->SummarySoFar();
    // The refinance block that follows has three outcomes: the answer when it exists and the run
    // completed, a note that the comparison is unfinished, or nothing when a completed run holds
    // no refinance row.
    std::string text =
        SummaryText(summary, plain ? &*plain : nullptr, results.MonthsPerRow(), ListingFormat::TextUtf8, listing.LineSeparators())
            .Shown(kSkippedShown, listing.LineSeparators());
    // With a refinance that applied, whether it pays: the block the command line writes.
    if (const auto answer = results.RefinanceAnswer(); answer && complete)
        text += RefinanceText(*answer, ListingFormat::TextUtf8, listing.LineSeparators());
    else if (results.WithRefinances() && (!complete || summary.firstRefinanceRow))
        text += "借り換え: (借り換えなしとの比較は計算が終わっていません)\n";
    // The costs and the ages, as the command line adds them.
    if (const auto costs = listing.Costs())
        text += CostsText(*costs, ListingFormat::TextUtf8, listing.LineSeparators());
    if (const auto ages = listing.Ages())
        text += AgeText(*ages, ListingFormat::TextUtf8, listing.LineSeparators());
    // The blocks were joined as one string. Splitting drops the empty lines between them, so each
    // remaining entry is one printed line.
    QStringList lines = Utf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A failed run is also not complete, so failure is tested first; otherwise its error message
    // would be lost behind the general note. Either note goes above the figures: a run stopped
    // after 120 rows begins with "1〜120 回目".
    if (listing.GetOutcome() == ComputedListing::Outcome::Failed)
        lines.prepend(QStringLiteral("(エラーで終わりました: 1〜%1 回目 の集計) %2")
                          .arg(summary.rows)
                          .arg(ShownMessage(MessageOf(listing.Error()))));
    else if (!complete)
        lines.prepend(QStringLiteral("(計算が終わっていません: 1〜%1 回目 の集計)").arg(summary.rows));
    return lines;
}

}  // namespace

// Builds the panel with only the listing ticked. The comparison and rising-rate boxes stay
// disabled until EnableFor finds results for them, and the year boxes until YearRange is ticked.
// SetYears has to supply the loan's years before CheckRange can judge a range.
PrintOptions::PrintOptions(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("印刷する内容"));
    Borrower = new QLineEdit(this);
    Contract = new QLineEdit(this);
    Listing = new QCheckBox(QStringLiteral("返済予定表(&L)"), this);
    Listing->setChecked(true);
    YearRange = new QCheckBox(QStringLiteral("返済予定表はこの年だけ(&T):"), this);
    FirstYear = new QSpinBox(this);
    LastYear = new QSpinBox(this);
    Yearly = new QCheckBox(QStringLiteral("年別返済額(&Y)"), this);
    Chart = new QCheckBox(QStringLiteral("グラフ(&G)"), this);
    Comparison = new QCheckBox(QStringLiteral("比較(&H)"), this);
    Comparison->setEnabled(false);
    Rises = new QCheckBox(QStringLiteral("金利上昇(&U)"), this);
    Rises->setEnabled(false);
    RangeMessage = NewErrorLabel(this, QStringLiteral("年の範囲の誤り"));
    // Screen readers say the names, not the underlined letters.
    Borrower->setAccessibleName(QStringLiteral("お名前"));
    Contract->setAccessibleName(QStringLiteral("契約番号"));
    // The pattern removes the bracketed shortcut and a colon after it, so "返済予定表はこの年だけ(&T):" is
    // read out as "返済予定表はこの年だけ".
    for (QCheckBox* box : {Listing, YearRange, Yearly, Chart, Comparison, Rises})
        box->setAccessibleName(QString(box->text()).remove(QRegularExpression(QStringLiteral("\\(&.\\):?"))));
    FirstYear->setAccessibleName(QStringLiteral("最初の年"));
    LastYear->setAccessibleName(QStringLiteral("最後の年"));
    for (QSpinBox* year : {FirstYear, LastYear}) {
        // The full int range lets any year be typed, so a wrong one reaches CheckRange and is
        // explained rather than being silently clamped by the box.
        year->setRange(-2147483647, 2147483647);
        year->setEnabled(false);
    }
    // Clearing the box also runs CheckRange, which then finds nothing to judge, so an earlier
    // error disappears and rangeChecked reports true again.
    connect(YearRange, &QCheckBox::toggled, this, [this](bool on) {
        FirstYear->setEnabled(on);
        LastYear->setEnabled(on);
        CheckRange();
    });
    for (QSpinBox* year : {FirstYear, LastYear})
        connect(year, &QSpinBox::valueChanged, this, [this] { CheckRange(); });
    // Two to a line, so that the print dialog around them fits a screen of
    // the window's size.
    auto* who = new QHBoxLayout;
    auto* borrowerLabel = new QLabel(QStringLiteral("お名前(&A)"), this);
    // A line edit has no shortcut letter of its own; the buddy makes the label's letter move the
    // focus into it.
    borrowerLabel->setBuddy(Borrower);
    auto* contractLabel = new QLabel(QStringLiteral("契約番号(&K)"), this);
    contractLabel->setBuddy(Contract);
    who->addWidget(borrowerLabel);
    who->addWidget(Borrower);
    who->addSpacing(12);
    who->addWidget(contractLabel);
    who->addWidget(Contract);
    auto* range = new QHBoxLayout;
    range->addSpacing(20);
    range->addWidget(YearRange);
    range->addWidget(FirstYear);
    range->addWidget(new QLabel(QStringLiteral("年〜"), this));
    range->addWidget(LastYear);
    range->addWidget(new QLabel(QStringLiteral("年"), this));
    range->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("1 ページ目に借入の条件と概要 (お名前と契約番号は空欄でも印刷します)、続けて:"), this));
    layout->addLayout(who);
    layout->addWidget(Listing);
    layout->addLayout(range);
    layout->addWidget(RangeMessage);
    auto* sections = new QGridLayout;
    sections->addWidget(Yearly, 0, 0);
    sections->addWidget(Chart, 0, 1);
    sections->addWidget(Comparison, 1, 0);
    sections->addWidget(Rises, 1, 1);
    layout->addLayout(sections);
    layout->addStretch();
    // Tab follows the screen, top to bottom.
    QWidget* const order[] = {Borrower, Contract, Listing, YearRange, FirstYear, LastYear, Yearly, Chart, Comparison, Rises};
    // setTabOrder links one pair at a time, so the calls must run along the array from its start
    // to form a single chain.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// Called before the dialog is shown. A box left disabled cannot be ticked, so GatherPrintContent
// then finds it unchecked and leaves its section out.
void PrintOptions::EnableFor(const PrintSource& source)
{
    Comparison->setEnabled(!source.results->Plans->Plans().empty());
    Rises->setEnabled(source.results->Rises->Result().has_value());
}

void PrintOptions::SetYears(int first, int last)
{
    // The limits are stored before the boxes are set, since setValue can run CheckRange through
    // valueChanged and that reads them.
    firstYear_ = first;
    lastYear_ = last;
    FirstYear->setValue(first);
    LastYear->setValue(last);
    // Called directly as well, because setValue sends no signal when the value does not change.
    CheckRange();
}

// Accepts any range that overlaps the loan's years, not just one inside them. For payments in 2024
// to 2058, 2020–2024 passes, 2060–2065 is refused, and 2030–2025 is refused for its order. With
// YearRange unticked it always passes.
bool PrintOptions::CheckRange()
{
    QString message;
    if (YearRange->isChecked()) {
        const int first = FirstYear->value();
        const int last = LastYear->value();
        if (first > last)
            message = QStringLiteral("最初の年 %1 が最後の年 %2 より後です").arg(first).arg(last);
        else if (last < firstYear_ || first > lastYear_)
            message = QStringLiteral("%1〜%2 年に返済はありません (返済は %3〜%4 年)")
                          .arg(first)
                          .arg(last)
                          .arg(firstYear_)
                          .arg(lastYear_);
    }
    RangeMessage->setText(message);
    RangeMessage->setVisible(!message.isEmpty());
    // The message is also set on the boxes themselves, so a screen reader gives it where the year
    // is typed.
    for (QWidget* year : std::initializer_list<QWidget*>{FirstYear, LastYear})
        year->setAccessibleDescription(message);
    // Sent on every check, not only when the answer changes. SavePdfWithOptions ties its OK button
    // to this signal, while PrintWithDialog uses the return value.
    emit rangeChecked(message.isEmpty());
    return message.isEmpty();
}

// Margins of 15 mm leave 180 by 267 mm of an A4 sheet. DrawThenDeliver sets the same layout on its
// PDF writer, and those are the pages that are laid out.
void UseA4(QPagedPaintDevice& device)
{
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                     QPageLayout::Millimeter));
}

// Must run on the window's thread, as it reads widgets and draws charts. What it returns no longer
// needs the options panel, which may be destroyed afterwards. With no listing, only the date is
// filled in.
PrintContent GatherPrintContent(const PrintSource& source, const PrintOptions& options)
{
    PrintContent content;
    // Taken once here, so the pages agree on the date even if drawing runs past midnight.
    content.made = QDate::currentDate();
    if (!source.listing)
        return content;
    const ComputedListing& listing = *source.listing;
    content.method = MethodName(MethodOf(listing.Stepper()));
    // Who and which contract, written in or left blank to be written by hand.
    content.terms = QStringList{QStringLiteral("お名前\t%1 様").arg(options.Borrower->text().trimmed()),
                                QStringLiteral("契約番号\t%1").arg(options.Contract->text().trimmed())} +
                    TermsOf(source.listing, source.inputs);
    content.summary = SummaryOf(listing, *source.results);
    content.rate = Utf8(source.inputs.Riritsu);
    if (options.Listing->isChecked()) {
        // The pointer is shared, not the rows copied; the content keeps the listing alive while
        // the pages are drawn.
        content.listing = source.listing;
        if (options.YearRange->isChecked()) {
            // The rows of those years, with the events after them.
            const LoanTerms& terms = hensai::TermsOf(listing.Stepper());
            const auto first = FirstRowOfYear(terms, options.FirstYear->value());
            // Widened before adding 1, because the box allows 2147483647 and the sum would
            // overflow an int.
            const auto after = FirstRowOfYear(terms, static_cast<std::int64_t>(options.LastYear->value()) + 1);
            const std::int64_t rowsDone = listing.RowsDone();
            // rowTo is one past the last printed row. With 420 rows done, a first row of 13 and a
            // following year starting at 25, rows 13 to 24 are printed. A missing row or one not
            // yet computed becomes 421.
            content.rowFrom = std::min(first.value_or(rowsDone + 1), rowsDone + 1);
            // The max keeps rowTo from falling below rowFrom, so a range without rows comes out
            // empty rather than negative.
            content.rowTo = std::max(content.rowFrom, std::min(after.value_or(rowsDone + 1), rowsDone + 1));
        }
    }
    if (options.Yearly->isChecked())
        content.yearly = std::make_shared<YearlyLines>(source.listing);
    if (options.Comparison->isChecked())
        content.comparison = source.results->Plans->Lines();
    if (options.Rises->isChecked()) {
        content.rises = source.results->Rises->Lines();
        // A QPicture records the drawing commands here, so the drawing thread can replay them
        // without touching the chart widget.
        auto picture = std::make_shared<QPicture>();
        QPainter painter(picture.get());
        source.results->Rises->Chart->Draw(painter, QRectF(QPointF(), QSizeF(kRisesChartSize)));
        // The recording is complete only once its painter has ended, so this comes before the
        // picture is handed over.
        painter.end();
        content.risesChart = picture;
    }
    if (options.Chart->isChecked()) {
        source.results->Chart->Refresh();
        auto picture = std::make_shared<QPicture>();
        QPainter painter(picture.get());
        source.results->Chart->Draw(painter, QRectF(QPointF(), QSizeF(kChartPageSize)), true);
        painter.end();
        content.chart = picture;
    }
    return content;
}

namespace {

// Qt's print dialog opens with the options tabs folded away, its button
// that unfolds them reading "…>>", and on its own first tab: unfolded, on
// `options`' tab.
void ShowOptions(QPrintDialog& dialog, QWidget* options)
{
    // Works on the dialog's own child widgets, so it must run after setOptionTabs. If no button
    // ends in ">>" nothing is clicked, and a tab widget that does not hold the options is passed
    // over.
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->text().endsWith(QStringLiteral(">>"))) {
            button->click();
            break;
        }
    }
    for (QTabWidget* tabs : dialog.findChildren<QTabWidget*>())
        if (tabs->indexOf(options) >= 0)
            tabs->setCurrentWidget(options);
}

// Draws the document into a temporary PDF on a thread of its own, with
// progress and 中止, and once every page is drawn hands the file to
// `deliver` there; a stop leaves nothing behind.
void DrawThenDeliver(QWidget* window, const QString& title, PrintContent content,
                     const std::function<void(QTemporaryFile& pages, const std::atomic<bool>& stop)>& deliver)
{
    // Declared before the writer that draws into it, so it is destroyed after it. Its destructor
    // removes the file, so `deliver` must be finished with it by the time it returns.
    QTemporaryFile pages;
    if (!pages.open())
        throw EFCreateError(QFile::encodeName(pages.fileTemplate()).toStdString());
    QPdfWriter writer(&pages);
    writer.setTitle(QStringLiteral("返済予定表"));
    writer.setCreator(QStringLiteral("hensai"));
    // The paper is set before PrintDocument is made, because the layout measures the device's
    // page.
    UseA4(writer);
    // Laid out here, so that too many pages are refused at once.
    const PrintDocument document(std::move(content), writer);
    // Set from the window while the drawing thread reads it, hence atomic. The task captures this
    // and the other locals by reference, so RunWithProgress must not return before the task has
    // ended.
    std::atomic<bool> stop{false};
    RunWithProgress(
        window, title, document.PageCount(), stop,
        [&](std::atomic<std::int64_t>& done) {
            if (!document.Print(writer, stop, done))
                return;
            // Flushing lets a reader that opens the file by name, as CUPS does, see all of it.
            // Seeking back to the start serves SavePdf, which reads through this same object.
            pages.flush();
            pages.seek(0);
            // Checked again because a stop can arrive after the last page is drawn but before
            // anything is delivered.
            if (!stop)
                deliver(pages, stop);
        },
        QStringLiteral("ページ"));
}

// The job's options as Qt's own CUPS printing gives them: the paper, the
// copies, both sides, the pages chosen, and what the printer's own
// properties dialog set.
std::vector<std::pair<std::string, std::string>> CupsOptionsOf(QPrinter& printer)
{
    // The PDF holds each page once and in full; repeating, choosing and pairing the pages is left
    // to the printing system through these options.
    std::vector<std::pair<std::string, std::string>> options = {{"media", "A4"}};
    if (printer.copyCount() > 1) {
        options.emplace_back("copies", std::to_string(printer.copyCount()));
        if (printer.collateCopies())
            options.emplace_back("Collate", "True");
    }
    switch (printer.duplex()) {
    case QPrinter::DuplexNone:
        options.emplace_back("sides", "one-sided");
        break;
    case QPrinter::DuplexAuto:
    case QPrinter::DuplexLongSide:
        options.emplace_back("sides", "two-sided-long-edge");
        break;
    case QPrinter::DuplexShortSide:
        options.emplace_back("sides", "two-sided-short-edge");
        break;
    }
    if (!printer.pageRanges().isEmpty())
        options.emplace_back("page-ranges", printer.pageRanges().toString().toStdString());
    // Qt keeps the properties dialog's choices as pairs under this key.
    constexpr auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);
    if (QPrintEngine* engine = printer.printEngine()) {
        const QStringList pairs = engine->property(kCupsOptions).toStringList();
        // Names and values alternate in the list. The bound i + 1 keeps the value inside it, so
        // five entries give two pairs and the odd one is ignored.
        for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
            options.emplace_back(pairs[i].toStdString(), pairs[i + 1].toStdString());
    }
    return options;
}

}  // namespace

void PrintOn(QWidget* window, QPrinter& printer, PrintContent content)
{
    // Printing to a file is a PDF save, whole or not at all.
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        SavePdf(window, QFile::encodeName(printer.outputFileName()).toStdString(), std::move(content),
                QStringLiteral("印刷"));
        return;
    }
    // CUPS writes a printer's instance after a slash, as in "Office/draft"; only the "Office" part
    // is kept as the destination.
    const std::string name = printer.printerName().section(QLatin1Char('/'), 0, 0).toStdString();
    const std::string title = printer.docName().toStdString();
    const auto options = CupsOptionsOf(printer);
    DrawThenDeliver(window, QStringLiteral("印刷"), std::move(content), [&](QTemporaryFile& pages, const std::atomic<bool>&) {
        // Each cups_option_t only points at its strings. They belong to `options`, which outlives
        // the background work, and the casts are there because the struct's fields are not const.
        std::vector<cups_option_t> cupsOptions;
        for (const auto& [key, value] : options)
            cupsOptions.push_back({const_cast<char*>(key.c_str()), const_cast<char*>(value.c_str())});
        // Returns the job's number, or 0 when the job was not accepted. The reason is fetched at
        // once on the same thread, before another CUPS call can replace it.
        if (cupsPrintFile(name.c_str(), QFile::encodeName(pages.fileName()).constData(), title.c_str(),
                          static_cast<int>(cupsOptions.size()), cupsOptions.data()) == 0)
            throw EPrintError(name, cupsLastErrorString());
    });
}

void SavePdf(QWidget* window, const std::string& path, PrintContent content, const QString& title)
{
    // The writer of every save puts the pages in place whole.
    DrawThenDeliver(window, title, std::move(content), [&](QTemporaryFile& pages, const std::atomic<bool>& stop) {
        // Kept outside the lambda because the returned view points into it; each piece stays valid
        // only until the next one is read.
        QByteArray piece;
        try {
            // The source hands over up to 65,536 bytes a call and an empty view once the file is
            // used up. A stop leaves the writer by exception and is swallowed just outside, since
            // stopping is the user's choice; other errors pass through.
            WriteListingFile(path, [&]() -> std::string_view {
                if (stop)
                    throw SaveStopped();
                piece = pages.read(1 << 16);
                return {piece.constData(), static_cast<std::size_t>(piece.size())};
            });
        } catch (const SaveStopped&) {
        }
    });
}

void PrintWithDialog(QWidget* window, const PrintSource& source)
{
    QPrinter printer(QPrinter::HighResolution);
    UseA4(printer);
    printer.setDocName(QStringLiteral("返済予定表"));
    QPrintDialog dialog(&printer, window);
    dialog.setWindowTitle(QStringLiteral("印刷"));
    // Made without a parent: setOptionTabs puts it in the dialog's tabs, which then own it. It is
    // therefore read while the dialog still exists.
    auto* options = new PrintOptions;
    options->EnableFor(source);
    if (source.listing) {
        const ScheduleSummary summary = source.listing->SummarySoFar();
        // The range offered runs from the first payment's year to the year of the last row
        // computed so far, which for an unfinished run is earlier than the loan's end.
        options->SetYears(hensai::TermsOf(source.listing->Stepper()).SyokaiNen, summary.lastDate.year);
    }
    dialog.setOptionTabs({options});
    // Our options in sight from the start: Qt's dialog opens them folded
    // away, where their letters would type into its file name. Unfolded
    // before it is shown, it is placed on the screen at its full size.
    ShowOptions(dialog, options);
    const FitDialogsOnScreen fit(dialog);
    // A range of years that holds no row is refused beside it: the dialog
    // comes back until it is mended or cancelled.
    do {
        if (dialog.exec() != QDialog::Accepted)
            return;
    } while (!options->CheckRange());
    // The dialog has by now written the chosen printer, copies and sides into `printer`, where
    // PrintOn reads them.
    PrintOn(window, printer, GatherPrintContent(source, *options));
}

// The path is settled before this is called; only the contents are asked for here. Cancelling
// returns before anything is gathered or written.
void SavePdfWithOptions(QWidget* window, const std::string& path, const PrintSource& source)
{
    QDialog dialog(window);
    dialog.setWindowTitle(QStringLiteral("PDF に保存する内容"));
    auto* options = new PrintOptions(&dialog);
    options->EnableFor(source);
    if (source.listing)
        options->SetYears(hensai::TermsOf(source.listing->Stepper()).SyokaiNen,
                          source.listing->SummarySoFar().lastDate.year);
    // OK starts enabled, which agrees with the panel: YearRange begins unticked, so the range is
    // valid until the user ticks it, and that runs CheckRange.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    // Years without a row cannot be saved.
    QObject::connect(options, &PrintOptions::rangeChecked, buttons->button(QDialogButtonBox::Ok),
                     &QPushButton::setEnabled);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(options);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return;
    SavePdf(window, path, GatherPrintContent(source, *options));
}

}  // namespace hensai
