#include "ui/print/print_listing.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QPrintDialog>
#include <QTemporaryFile>
#include <QVBoxLayout>

#include "calc/schedule/events.h"
#include "calc/text/cp932.h"
#include "calc/text/listing.h"
#include "calc/text/summary_text.h"
#include "calc/views/yearly_lines.h"
#include "save/listing_file.h"
#include "ui/listing/background_task.h"

namespace hensai {

namespace {

QString Utf8(const std::string& text) { return QString::fromStdString(text); }

QString Amount(double amount, const Separators& separators)
{
    return Utf8(Cp932ToUtf8(FormatAmount(amount, separators)));
}

QString MethodName(RepaymentMethod method)
{
    return method == RepaymentMethod::LevelPayment ? QStringLiteral("元利均等返済") : QStringLiteral("元金均等返済");
}

// The terms the listing was made from, as a bank's statement lists them.
QStringList TermsOf(const ComputedListing& listing, const LoanInputs& inputs)
{
    const ScheduleStepper& stepper = listing.Stepper();
    const LoanTerms& terms = TermsOf(stepper);
    const Separators& separators = listing.LineSeparators();
    // A heading and its value, drawn in two columns.
    const auto line = [](const QString& heading, const QString& value) { return heading + QLatin1Char('\t') + value; };
    QStringList lines = {
        line(QStringLiteral("借入金額"), Amount(terms.Gankin, separators) + QStringLiteral(" 円")),
        line(QStringLiteral("金利"), QStringLiteral("年 %1 %").arg(Utf8(inputs.Riritsu))),
        line(QStringLiteral("返済方法"), MethodName(MethodOf(stepper))),
        line(QStringLiteral("返済区分"), terms.KubunKaisuu == 2 ? QStringLiteral("年２回") : QStringLiteral("毎月")),
        line(QStringLiteral("返済回数"), QStringLiteral("%1 回").arg(terms.Kaisuu)),
        line(QStringLiteral("借入日"), Utf8(inputs.KariireNen + "/" + inputs.KariireTsuki + "/" + inputs.KariireHi)),
        line(QStringLiteral("初回返済日"), QStringLiteral("%1/%2/%3").arg(terms.SyokaiNen).arg(terms.SyokaiTsuki).arg(terms.SyokaiHi)),
    };
    const auto& events = std::visit([](const auto& method) -> const std::vector<ScheduleEvent>& { return method.Events(); },
                                    stepper);
    for (const ScheduleEvent& event : events) {
        QString text = Utf8(EventName(event.kind, event.date.year, event.date.month));
        if (event.kind == ScheduleEvent::Kind::Prepayment)
            text += QStringLiteral(" %1 円 (%2)").arg(Amount(event.amount, separators),
                                                    event.mode == PrepaymentMode::Shorten ? QStringLiteral("期間短縮型")
                                                                                          : QStringLiteral("返済額軽減型"));
        else
            text += QStringLiteral(" 年 %1 %").arg(Utf8(event.rateText));
        lines << line(QStringLiteral("繰上返済・金利変更"), text);
    }
    if (const BonusPlan* bonus = BonusOf(stepper))
        lines << line(QStringLiteral("ボーナス併用払い"), QStringLiteral("ボーナス返済分 %1 円, %2 月・%3 月")
                                                          .arg(Amount(bonus->amount, separators))
                                                          .arg(bonus->months[0])
                                                          .arg(bonus->months[1]));
    if (UnderRules(stepper))
        lines << line(QStringLiteral("5年ルール・125%ルール"), QStringLiteral("あり"));
    return lines;
}

// The summary as the command line writes it, with what it covers when the
// press did not complete.
QStringList SummaryOf(const ComputedListing& listing, const ResultViews& results)
{
    const ScheduleSummary summary = listing.SummarySoFar();
    const ComputedListing* plainListing = results.CompletePlainListing();
    const bool complete = listing.GetOutcome() == ComputedListing::Outcome::Completed;
    std::optional<ScheduleSummary> plain;
    if (plainListing != nullptr && complete)
        plain = plainListing->SummarySoFar();
    QStringList lines = Utf8(SummaryText(summary, plain ? &*plain : nullptr, results.MonthsPerRow(),
                                         ListingFormat::TextUtf8, listing.LineSeparators()))
                            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!complete)
        lines.prepend(QStringLiteral("(計算が終わっていません: 1〜%1 回目 の集計)").arg(summary.rows));
    return lines;
}

}  // namespace

PrintOptions::PrintOptions(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("印刷する内容"));
    Listing = new QCheckBox(QStringLiteral("返済予定表(&L)"), this);
    Listing->setChecked(true);
    Yearly = new QCheckBox(QStringLiteral("年別返済額(&Y)"), this);
    Chart = new QCheckBox(QStringLiteral("グラフ(&G)"), this);
    YearRange = new QCheckBox(QStringLiteral("返済予定表はこの年だけ(&R):"), this);
    FirstYear = new QSpinBox(this);
    LastYear = new QSpinBox(this);
    FirstYear->setAccessibleName(QStringLiteral("最初の年"));
    LastYear->setAccessibleName(QStringLiteral("最後の年"));
    for (QSpinBox* year : {FirstYear, LastYear}) {
        year->setRange(-2147483647, 2147483647);
        year->setEnabled(false);
    }
    connect(YearRange, &QCheckBox::toggled, this, [this](bool on) {
        FirstYear->setEnabled(on);
        LastYear->setEnabled(on);
    });
    auto* range = new QHBoxLayout;
    range->addWidget(YearRange);
    range->addWidget(FirstYear);
    range->addWidget(new QLabel(QStringLiteral("年〜"), this));
    range->addWidget(LastYear);
    range->addWidget(new QLabel(QStringLiteral("年"), this));
    range->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("1 ページ目に借入の条件と概要、続けて:"), this));
    layout->addWidget(Listing);
    layout->addLayout(range);
    layout->addWidget(Yearly);
    layout->addWidget(Chart);
    layout->addStretch();
}

void PrintOptions::SetYears(int first, int last)
{
    FirstYear->setValue(first);
    LastYear->setValue(last);
}

void UseA4(QPagedPaintDevice& device)
{
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                     QPageLayout::Millimeter));
}

PrintContent GatherPrintContent(const PrintSource& source, const PrintOptions& options)
{
    PrintContent content;
    content.made = QDate::currentDate();
    if (!source.listing)
        return content;
    const ComputedListing& listing = *source.listing;
    content.method = MethodName(MethodOf(listing.Stepper()));
    content.terms = TermsOf(listing, source.inputs);
    content.summary = SummaryOf(listing, *source.results);
    if (options.Listing->isChecked()) {
        content.listing = source.listing;
        if (options.YearRange->isChecked()) {
            // The rows of those years, with the events after them.
            const LoanTerms& terms = hensai::TermsOf(listing.Stepper());
            const auto first = FirstRowOfYear(terms, options.FirstYear->value());
            const auto after = FirstRowOfYear(terms, static_cast<std::int64_t>(options.LastYear->value()) + 1);
            const std::int64_t rowsDone = listing.RowsDone();
            const std::int64_t from = std::min(first.value_or(rowsDone + 1), rowsDone + 1);
            const std::int64_t to = std::max(from, std::min(after.value_or(rowsDone + 1), rowsDone + 1));
            content.listingFrom = listing.LineOfRow(from);
            content.listingTo = listing.LineOfRow(to);
        }
    }
    if (options.Yearly->isChecked())
        content.yearly = std::make_shared<YearlyLines>(source.listing);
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

void PrintOn(QWidget* window, QPrinter& printer, PrintContent content)
{
    // Laid out here, so that too many pages are refused at once.
    const PrintDocument document(std::move(content), printer);
    std::atomic<bool> stop{false};
    RunWithProgress(window, QStringLiteral("印刷"), document.PageCount(), stop,
                    [&](std::atomic<std::int64_t>& done) {
                        if (!document.Print(printer, stop, done))
                            printer.abort();
                    });
}

void SavePdf(QWidget* window, const std::string& path, PrintContent content)
{
    // The pages go to a temporary file first; the writer then puts them in
    // place whole, as every save.
    QTemporaryFile pages;
    if (!pages.open())
        throw EFCreateError(path);
    QPdfWriter writer(&pages);
    writer.setTitle(QStringLiteral("返済予定表"));
    writer.setCreator(QStringLiteral("hensai"));
    UseA4(writer);
    const PrintDocument document(std::move(content), writer);
    std::atomic<bool> stop{false};
    RunWithProgress(window, QStringLiteral("保存"), document.PageCount(), stop,
                    [&](std::atomic<std::int64_t>& done) {
                        if (!document.Print(writer, stop, done))
                            return;
                        pages.flush();
                        pages.seek(0);
                        QByteArray piece;
                        try {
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
    auto* options = new PrintOptions;
    if (source.listing) {
        const ScheduleSummary summary = source.listing->SummarySoFar();
        options->SetYears(hensai::TermsOf(source.listing->Stepper()).SyokaiNen, summary.lastDate.year);
    }
    dialog.setOptionTabs({options});
    if (dialog.exec() != QDialog::Accepted)
        return;
    PrintOn(window, printer, GatherPrintContent(source, *options));
}

void SavePdfWithOptions(QWidget* window, const std::string& path, const PrintSource& source)
{
    QDialog dialog(window);
    dialog.setWindowTitle(QStringLiteral("PDF に保存する内容"));
    auto* options = new PrintOptions(&dialog);
    if (source.listing)
        options->SetYears(hensai::TermsOf(source.listing->Stepper()).SyokaiNen,
                          source.listing->SummarySoFar().lastDate.year);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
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
