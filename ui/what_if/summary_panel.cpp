#include "ui/what_if/summary_panel.h"

#include <QAccessible>

#include "calc/text/cp932.h"
#include "calc/schedule/events.h"
#include "calc/text/listing.h"
#include "ui/listing/accessible_text.h"

namespace hensai {

namespace {

QAccessibleInterface* AccessibleSummary(const QString&, QObject* object)
{
    if (auto* panel = qobject_cast<SummaryPanel*>(object))
        return new AccessibleText(panel, QAccessible::StaticText, [panel] { return panel->Figures(); });
    return nullptr;
}

QString Amount(double amount, const Separators& separators)
{
    return QString::fromStdString(Cp932ToUtf8(FormatAmount(amount, separators)));
}

// How far a schedule's figures go, when not to its end.
QString Coverage(const SummaryColumn& column)
{
    const QString rows = QStringLiteral("1〜%1 回目").arg(column.summary.rows);
    switch (column.outcome) {
    case ComputedListing::Outcome::Running:
        return QStringLiteral("計算中: %1 の集計").arg(rows);
    case ComputedListing::Outcome::Stopped:
        return QStringLiteral("中止: %1 の集計").arg(rows);
    case ComputedListing::Outcome::Failed:
        return column.summary.rows == 0 ? QStringLiteral("エラー: %1").arg(column.failure)
                                        : QStringLiteral("エラー: %1 の集計 (%2)").arg(rows, column.failure);
    case ComputedListing::Outcome::Completed:
        break;
    }
    return {};
}

struct Cells {
    QString total, interest, rows, last, payment, coverage;
};

Cells CellsOf(const SummaryColumn& column, const Separators& separators)
{
    const ScheduleSummary& summary = column.summary;
    Cells cells;
    cells.coverage = Coverage(column);
    if (summary.rows == 0)
        return cells;
    cells.total = Amount(summary.totalPaid, separators);
    cells.interest = Amount(summary.interestPaid, separators);
    cells.rows = QStringLiteral("%1 回").arg(summary.rows);
    cells.last = QString::fromStdString(DateText(summary.lastDate));
    if (summary.firstPayment) {
        cells.payment = Amount(*summary.firstPayment, separators);
        if (*summary.finalPayment != *summary.firstPayment)
            cells.payment += QStringLiteral(" → ") + Amount(*summary.finalPayment, separators);
    }
    return cells;
}

}  // namespace

SummaryPanel::SummaryPanel(QWidget* parent) : QLabel(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(AccessibleSummary);
        return true;
    }();
    (void)installed;
    setAccessibleName(QStringLiteral("概要"));
    QFont small = font();
    small.setPixelSize(13);
    setFont(small);
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setContentsMargins(6, 3, 6, 3);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    // One height for every press, the tallest figures' (with events): the
    // listing above never moves. Laid out now, the glyphs are loaded too.
    SummaryFigures tallest;
    tallest.shown.summary.rows = tallest.shown.summary.lastDate.year = 1;
    tallest.plain = tallest.other = tallest.shown;
    Show(tallest);
    setFixedHeight(heightForWidth(4000));
    Show({});
    figures_.clear();
}

void SummaryPanel::Show(const SummaryFigures& figures)
{
    static const QString headings[] = {QStringLiteral("総返済額"), QStringLiteral("利息総額"),
                                       QStringLiteral("返済回数"), QStringLiteral("完済"),
                                       QStringLiteral("返済額")};
    QString html = QStringLiteral("<table cellspacing=0 cellpadding=1><tr><th align=left>概要</th>");
    for (const QString& heading : headings)
        html += QStringLiteral("<th align=right>&nbsp;&nbsp;%1</th>").arg(heading);
    html += QStringLiteral("<th></th></tr>");
    QStringList lines;

    const auto addRow = [&](const SummaryColumn& column, bool bold) {
        const Cells cells = CellsOf(column, figures.separators);
        const QString values[] = {cells.total, cells.interest, cells.rows, cells.last, cells.payment};
        html += QStringLiteral("<tr><td nowrap>%1</td>").arg(bold ? QStringLiteral("<b>%1</b>").arg(column.name) : column.name);
        for (const QString& value : values)
            html += QStringLiteral("<td align=right nowrap>&nbsp;&nbsp;%1</td>").arg(value.toHtmlEscaped());
        html += QStringLiteral("<td nowrap>&nbsp;&nbsp;%1</td></tr>").arg(cells.coverage.toHtmlEscaped());

        QStringList spoken;
        for (int i = 0; i < 5; ++i) {
            if (!values[i].isEmpty())
                spoken << headings[i] + QLatin1Char(' ') + values[i];
        }
        if (!cells.coverage.isEmpty())
            spoken << cells.coverage;
        lines << column.name + QStringLiteral(": ") + spoken.join(QStringLiteral(", "));
    };
    addRow(figures.shown, true);
    if (figures.plain)
        addRow(*figures.plain, false);
    if (figures.other)
        addRow(*figures.other, false);
    html += QStringLiteral("</table>");

    if (!figures.plain) {
        html += QStringLiteral("<div style=\"white-space:nowrap\">%1</div>")
                    .arg(QStringLiteral("繰上返済・金利変更(E)… で、繰上返済や金利変更の効果を比べられます"));
    } else if (figures.shown.summary.rows == 0 || figures.plain->summary.rows == 0) {
        // The line is there from the start, so the summary keeps its height.
        const QString waiting = QStringLiteral("効果: 計算中");
        html += QStringLiteral("<div style=\"white-space:nowrap\">%1</div>").arg(waiting);
        lines << waiting;
    } else if (figures.plain) {
        const ScheduleSavings saved = SavingsOf(figures.shown.summary, figures.plain->summary, figures.monthsPerRow);
        QString savings = QStringLiteral("効果: 利息軽減額 %1 円, 短縮期間 %2 年 %3 か月 (%4 回), "
                                         "総返済額の差 %5 円")
                              .arg(Amount(saved.interest, figures.separators))
                              .arg(saved.years)
                              .arg(saved.months)
                              .arg(saved.rows)
                              .arg(Amount(saved.total, figures.separators));
        for (const ScheduleEvent& event : figures.shown.summary.skipped)
            savings += QStringLiteral("; 適用されなかった%1 %2")
                           .arg(event.kind == ScheduleEvent::Kind::Prepayment ? QStringLiteral("繰上返済")
                                                                              : QStringLiteral("金利変更"),
                                QString::fromStdString(DateText(event.date)));
        html += QStringLiteral("<div style=\"white-space:nowrap\">%1</div>").arg(savings.toHtmlEscaped());
        lines << savings;
    }
    setText(html);
    figures_ = lines.join(QLatin1Char('\n'));
    QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

}  // namespace hensai
