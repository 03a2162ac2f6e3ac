/*
 * Shows the totals of up to three schedules as a rich-text table with notes under it, inside a
 * scroll area that the panel makes for itself. Show is the way in: it builds the HTML for the eye
 * and, in the same pass, plain lines for the tooltip and for screen readers, so both tell the same
 * figures. The constructor calls Show with made-up figures to measure a fixed height and the
 * height of one line. A schedule that has not run to its end is marked as such, and savings are
 * given once both schedules compared are complete.
 */
#include "ui/what_if/summary_panel.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>

#include "calc/schedule/events.h"
#include "calc/text/cp932.h"
#include "calc/text/event_lines.h"
#include "calc/text/listing.h"
#include "calc/text/summary_text.h"
#include "ui/listing/accessible_text.h"

namespace hensai {

namespace {

// Called by Qt for objects of every class. Null for anything but a SummaryPanel lets Qt go on to
// its other factories. The text is fetched by a function rather than copied, so a reader gets the
// figures of the latest Show.
QAccessibleInterface* AccessibleSummary(const QString&, QObject* object)
{
    if (auto* panel = qobject_cast<SummaryPanel*>(object))
        return new AccessibleText(panel, QAccessible::StaticText, [panel] { return panel->Figures(); });
    return nullptr;
}

// FormatAmount gives its text in CP932, so it is turned into UTF-8 before it becomes a QString.
QString Amount(double amount, const Separators& separators)
{
    return QString::fromStdString(Cp932ToUtf8(FormatAmount(amount, separators)));
}

QString Utf8(const std::string& text) { return QString::fromStdString(text); }

// Room above 概要's first line and below its last, never scrolled.
constexpr int kPadding = 3;

// A scroll area that shows whole lines of its text, every line `line`
// pixels high: what its height, less a bar, leaves over is room under
// them, and it scrolls a line at a time. No line is ever cut.
class WholeLinesArea : public QScrollArea {
public:
    // `line` is a divisor in Fit and must be more than 0. The horizontal bar is watched because
    // its coming and going changes the room for lines without a resize of the area.
    WholeLinesArea(QWidget* parent, int line) : QScrollArea(parent), line_(line)
    {
        horizontalScrollBar()->installEventFilter(this);
        verticalScrollBar()->setSingleStep(line);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QScrollArea::resizeEvent(event);
        Fit();
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // At a show or hide of the bar the margins are worked out again; the event itself is
        // passed on untouched.
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            Fit();
        return QScrollArea::eventFilter(watched, event);
    }

private:
    // Puts the part of the height that holds no whole line into the bottom margin. With room for
    // 100 pixels and lines of 18, five lines take 90 and the margin is 10. A room below 0 gives a
    // margin of 0.
    void Fit()
    {
        const QScrollBar* bar = horizontalScrollBar();
        // isVisibleTo asks whether the bar would show if the area did, so the answer is right
        // before the window is on screen too.
        const int room = contentsRect().height() - kPadding - (bar->isVisibleTo(this) ? bar->sizeHint().height() : 0);
        const QMargins margins(0, kPadding, 0, std::max(0, room - room / line_ * line_));
        // Setting the margins lays the area out again, which can lead back here; leaving equal
        // margins alone ends that round.
        if (margins != viewportMargins())
            setViewportMargins(margins);
    }

    int line_;
};

// How far a schedule's figures go, when not to its end.
QString Coverage(const SummaryColumn& column)
{
    // Without a single row there is no range to name, so the state stands alone. With 120 rows it
    // reads "計算中: 1〜120 回目 の集計". A completed schedule gives an empty text, which callers take to
    // mean that nothing is missing.
    const bool none = column.summary.rows == 0;
    const QString rows = QStringLiteral("1〜%1 回目 の集計").arg(column.summary.rows);
    switch (column.outcome) {
    case ComputedListing::Outcome::Running:
        return none ? QStringLiteral("計算中") : QStringLiteral("計算中: %1").arg(rows);
    case ComputedListing::Outcome::Stopped:
        return none ? QStringLiteral("中止") : QStringLiteral("中止: %1").arg(rows);
    case ComputedListing::Outcome::Failed:
        return none ? QStringLiteral("エラー: %1").arg(column.failure)
                    : QStringLiteral("エラー: %1 (%2)").arg(rows, column.failure);
    case ComputedListing::Outcome::Completed:
        break;
    }
    return {};
}

// One schedule's figures as text. A field left empty makes a blank cell in the table and is passed
// over in the spoken line.
struct Cells {
    QString total, interest, prepaid, rows, last, payment, coverage;
};

// Turns a schedule's summary into its cells. With no rows yet there are no figures to show, and
// just the coverage is filled. The payment cell has three forms: monthly and bonus-month amounts,
// a level payment, or the first of payments that differ.
Cells CellsOf(const SummaryColumn& column, const Separators& separators)
{
    const ScheduleSummary& summary = column.summary;
    Cells cells;
    cells.coverage = Coverage(column);
    if (summary.rows == 0)
        return cells;
    cells.total = Amount(summary.totalPaid, separators);
    cells.interest = Amount(summary.interestPaid, separators);
    cells.prepaid = Amount(summary.prepaid, separators);
    cells.rows = Amount(static_cast<double>(summary.rows), separators) + QStringLiteral(" 回");
    cells.last = Utf8(DateText(summary.lastDate));
    // Both amounts are needed for this form; with one missing the cell falls through to the plain
    // payment. Without a level payment the pair holds for the first time only, and "初回" says so.
    if (summary.bonus && summary.bonus->monthlyPayment && summary.bonus->bonusMonthPayment) {
        // What a borrower with bonus payments compares first.
        cells.payment = QStringLiteral("%1毎月 %2・ボーナス月 %3")
                            .arg(summary.firstPayment ? QString() : QStringLiteral("初回 "),
                                 Amount(*summary.bonus->monthlyPayment, separators),
                                 Amount(*summary.bonus->bonusMonthPayment, separators));
    } else if (summary.firstPayment) {
        // Level: the regular payment, and where events moved it.
        cells.payment = Amount(*summary.firstPayment, separators);
        // The arrow appears when the last regular payment differs from the first: 85,000 that
        // ended as 90,000 reads "85,000 → 90,000", and an unchanged one is written once. Wherever
        // firstPayment is set, finalPayment has to be set too.
        if (*summary.finalPayment != *summary.firstPayment)
            cells.payment += QStringLiteral(" → ") + Amount(*summary.finalPayment, separators);
    } else {
        // Equal principal: every payment differs; the first is the largest.
        cells.payment = QStringLiteral("初回 ") + Amount(summary.firstRowPayment, separators);
    }
    return cells;
}

// What keeps a comparison from being complete, the gravest first.
QString Missing(const SummaryColumn& shown, const SummaryColumn& plain)
{
    for (const auto outcome :
         {ComputedListing::Outcome::Failed, ComputedListing::Outcome::Stopped, ComputedListing::Outcome::Running}) {
        if (shown.outcome != outcome && plain.outcome != outcome)
            continue;
        switch (outcome) {
        case ComputedListing::Outcome::Failed:
            return QStringLiteral("エラーで終わった計算があるため、示せません");
        case ComputedListing::Outcome::Stopped:
            return QStringLiteral("中止した計算があるため、示せません");
        default:
            return QStringLiteral("計算中 (両方の計算が終わると示します)");
        }
    }
    return {};
}

}  // namespace

// The line telling what the events changed, or an empty text when there is no schedule to compare
// with. Until both are complete it gives the reason in place of figures. Events that were not
// applied follow the effects.
QString EffectsLine(const SummaryFigures& figures)
{
    if (!figures.plain)
        return {};
    const SummaryColumn& shown = figures.shown;
    const SummaryColumn& plain = *figures.plain;
    // Savings from two schedules stopped at different rows would be no savings.
    if (shown.outcome != ComputedListing::Outcome::Completed || plain.outcome != ComputedListing::Outcome::Completed)
        return QStringLiteral("効果: ") + Missing(shown, plain);
    QStringList parts;
    for (const Effect& effect : Effects(shown.summary, plain.summary, figures.monthsPerRow, figures.separators))
        parts << Utf8(effect.heading + " " + effect.value + (effect.unit.empty() ? "" : " " + effect.unit));
    QString line = QStringLiteral("効果: ") + parts.join(QStringLiteral(", "));
    const SkippedEvents& skipped = shown.summary.skipped;
    for (const SkippedEvent& event : skipped.First(kSkippedShown))
        line += QStringLiteral("; 適用されなかった") + Utf8(EventName(event.kind, event.date.year, event.date.month)) +
                (event.reason == SkipReason::BelowNextPrincipal ? QStringLiteral(" (次回の元金分に満たない)") : QString());
    // The first kSkippedShown are named above and the others merely counted. Were that limit 3,
    // five skipped events would give three names and a rest of 2.
    if (skipped.Count() > kSkippedShown)
        line += QStringLiteral("; ") + Utf8(SkippedRestText(skipped.Count() - kSkippedShown, figures.separators));
    return line;
}

// Sets up the label, measures its height with sample figures, and wraps itself in a scroll area.
// The measuring has to come after the font, the word wrap and the margins, since it depends on all
// three.
SummaryPanel::SummaryPanel(QWidget* parent) : QLabel(parent)
{
    // A static is initialised once, so the factory is registered with the first panel and not
    // again with later ones.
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
    // Reached with F6 and read with the arrow keys; never a Tab stop.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusPolicy(Qt::ClickFocus);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setContentsMargins(6, 0, 6, 0);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);

    // One height for every press: the table of three schedules and three
    // lines under it, so that the listing above never moves; longer figures
    // scroll. Laid out now, the glyphs are loaded too; and the height of a
    // line, the last one's.
    SummaryFigures tallest;
    // One row is enough for CellsOf to fill the cells, and the year gives DateText a date to
    // write.
    tallest.shown.summary.rows = tallest.shown.summary.lastDate.year = 1;
    tallest.shown.outcome = ComputedListing::Outcome::Completed;
    // Copied before the rules are set on `shown`. The presence of `plain` brings the column of
    // prepayments and the effects line, the rules bring the second line, and rulesLeftOut below
    // the third.
    tallest.plain = tallest.other = tallest.shown;
    tallest.shown.summary.rules = RulesSummary{};
    Show(tallest);
    // At a width of 4000 the notes do not wrap. The two measurements differ by the one note added
    // between them, and that difference is the height of a line.
    const int shorter = heightForWidth(4000);
    tallest.rulesLeftOut = true;
    Show(tallest);
    const int height = heightForWidth(4000);

    // The area belongs to `parent`, and setWidget below makes the panel a child of the area. From
    // then on the area is what takes up room in the window, with the panel inside it.
    area_ = new WholeLinesArea(parent, height - shorter);
    area_->setBackgroundRole(QPalette::Base);
    area_->setAutoFillBackground(true);
    area_->setWidget(this);
    // The panel follows the area's width, so the notes wrap to it; the table's cells don't wrap,
    // and may need the horizontal bar.
    area_->setWidgetResizable(true);
    area_->setFrameShape(QFrame::NoFrame);
    area_->setFocusPolicy(Qt::NoFocus);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Never wider than the window leaves it: the window keeps its size.
    area_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    area_->setMinimumWidth(1);

    // The measured text with the padding above and below and the frame on both sides. With less,
    // Fit would find room for one line fewer.
    area_->setFixedHeight(height + 2 * kPadding + 2 * area_->frameWidth());
    // Clears away the sample figures. figures_ is emptied as well, so a screen reader finds no
    // figures before there are any.
    Show({});
    figures_.clear();
}

// Sends the reading keys to the scroll bars of the area. With Shift they go to QLabel, which uses
// them to extend the selection.
void SummaryPanel::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* vertical = area_->verticalScrollBar();
    QScrollBar* horizontal = area_->horizontalScrollBar();
    if (event->modifiers() & Qt::ShiftModifier) {
        QLabel::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up:
        vertical->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Down:
        vertical->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_PageUp:
        vertical->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case Qt::Key_PageDown:
        vertical->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    case Qt::Key_Left:
        horizontal->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Right:
        horizontal->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_Home:
        vertical->triggerAction(QAbstractSlider::SliderToMinimum);
        horizontal->triggerAction(QAbstractSlider::SliderToMinimum);
        break;
    // The bottom of the text but the start of its lines: going to the right end as well would hide
    // the names in the first column.
    case Qt::Key_End:
        vertical->triggerAction(QAbstractSlider::SliderToMaximum);
        horizontal->triggerAction(QAbstractSlider::SliderToMinimum);
        break;
    // Other keys, such as the one for copying, keep the meaning the label gives them.
    default:
        QLabel::keyPressEvent(event);
        return;
    }
    event->accept();
}

// Rewrites the whole panel from `figures` and keeps nothing of the last call, so it can be
// repeated while schedules are still running. The rows come first, then the notes, in the order in
// which they are added here.
void SummaryPanel::Show(const SummaryFigures& figures)
{
    const bool withEvents = figures.plain.has_value();
    QStringList headings = {QStringLiteral("総返済額"), QStringLiteral("利息総額")};
    // This column is there when there is a schedule without the events. The headings and the
    // values in addRow are matched by position, so both must have it or neither.
    if (withEvents)
        headings << QStringLiteral("繰上返済額");
    headings << QStringLiteral("返済回数") << QStringLiteral("完済") << QStringLiteral("返済額");
    QString html = QStringLiteral("<table cellspacing=0 cellpadding=0><tr><th align=left style=\"white-space:nowrap\">概要</th>");
    for (const QString& heading : headings)
        html += QStringLiteral("<th align=right style=\"white-space:nowrap\">&nbsp;&nbsp;%1</th>").arg(heading);
    html += QStringLiteral("</tr>");
    QStringList lines;
    // Under the table, each wrapped to the window's width: what is not
    // complete first, then what the press did.
    QStringList notes;
    // Adds a note to the page and, if `spoken`, the same words to the plain lines. The text is
    // escaped here, so callers pass it unescaped. Notes in another colour are written out by hand
    // below.
    const auto addNote = [&](const QString& note, bool spoken) {
        notes << QStringLiteral("<p style=\"margin:0\">%1</p>").arg(note.toHtmlEscaped());
        if (spoken)
            lines << note;
    };

    const auto addRow = [&](const SummaryColumn& column, bool bold) {
        const Cells cells = CellsOf(column, figures.separators);
        QStringList values = {cells.total, cells.interest};
        if (withEvents)
            values << cells.prepaid;
        values << cells.rows << cells.last << cells.payment;
        // The table has a label to show where one is given, while the spoken line further down
        // uses the name. The label is escaped at this point and must not be escaped again in the
        // coverage note.
        const QString label = (column.label.isEmpty() ? column.name : column.label).toHtmlEscaped();
        html += QStringLiteral("<tr><td style=\"white-space:nowrap\">%1</td>").arg(bold ? QStringLiteral("<b>%1</b>").arg(label) : label);
        for (const QString& value : values)
            html += QStringLiteral("<td align=right style=\"white-space:nowrap\">&nbsp;&nbsp;%1</td>").arg(value.toHtmlEscaped());
        html += QStringLiteral("</tr>");
        if (!cells.coverage.isEmpty())
            notes << QStringLiteral("<p style=\"margin:0\">%1: %2</p>")
                         .arg(label, cells.coverage.toHtmlEscaped());

        QStringList spoken;
        for (int i = 0; i < values.size(); ++i) {
            // values[i] belongs to headings[i]. Blank cells are left out, so a schedule without
            // rows is read as its name and its state, not as a list of headings without figures.
            if (!values[i].isEmpty())
                spoken << headings[i] + QLatin1Char(' ') + values[i];
        }
        if (!cells.coverage.isEmpty())
            spoken << cells.coverage;
        lines << column.name + QStringLiteral(": ") + spoken.join(QStringLiteral(", "));
    };
    // In bold once it is the press's result; figures so far are not.
    addRow(figures.shown, figures.shown.outcome == ComputedListing::Outcome::Completed);
    if (figures.plain)
        addRow(*figures.plain, false);
    if (figures.other)
        addRow(*figures.other, false);
    html += QStringLiteral("</table>");

    if (figures.stale) {
        const QString stale = QStringLiteral("条件が変わっています: 元利均等返済か元金均等返済を押すと、今の条件で計算します");
        notes << QStringLiteral("<p style=\"margin:0; color:#b00020\">%1</p>").arg(stale.toHtmlEscaped());
        lines << stale;
    }
    const QString effects = EffectsLine(figures);
    // Either the bonus terms or the effects take this place, never both. The last pair of the
    // bonus note depends on the method: an amount added in bonus months where there is a level
    // payment, otherwise the principal share of the bonus part.
    if (const auto& bonus = figures.shown.summary.bonus) {
        const BonusPlan& plan = bonus->plan;
        addNote(QStringLiteral("ボーナス併用払い: ボーナス返済分 %1 円, %2 月・%3 月, %4 回 (初回 %5 回目), %6 %7 円")
                    .arg(Amount(plan.amount, figures.separators))
                    .arg(plan.months[0])
                    .arg(plan.months[1])
                    .arg(plan.rows)
                    .arg(plan.firstRow)
                    .arg(figures.shown.summary.firstPayment ? QStringLiteral("ボーナス月の加算額")
                                                            : QStringLiteral("ボーナス分の元金分"),
                         Amount(bonus->payment, figures.separators)),
                true);
    } else if (withEvents) {
        addNote(effects, true);
    }
    if (figures.withoutRefinances) {
        // Whether the refinance pays, its costs included.
        QString line = QStringLiteral("借り換え: ");
        if (figures.refinance) {
            QStringList parts;
            for (const Effect& effect : RefinanceEffects(*figures.refinance, figures.separators))
                parts << Utf8(effect.heading + " " + effect.value + (effect.unit.empty() ? "" : " " + effect.unit));
            // The answer first, where the line begins: the saving, the
            // interest and the break-even, then the costs and the schedule
            // without the refinance.
            std::rotate(parts.begin(), parts.end() - 3, parts.end());
            line += parts.join(QStringLiteral(", "));
        } else {
            // An empty text means that both schedules are complete; with no answer yet, what
            // remains is the search for the break-even.
            const QString missing = Missing(figures.shown, *figures.withoutRefinances);
            line += missing.isEmpty() ? QStringLiteral("計算中 (損益分岐を探しています)") : missing;
        }
        addNote(line, true);
    }
    if (const auto& deduction = figures.deduction) {
        const DeductionPlan& plan = deduction->plan;
        const auto yen = [&](std::int64_t value) { return Amount(static_cast<double>(value), figures.separators); };
        // arg fills the lowest marker left, so the event's name is passed last although %3 stands
        // first in the text. The year fills both places of %1.
        if (deduction->end) {
            // First: what the event costs in deduction against what it saves in interest.
            QString warning =
                QStringLiteral("注意: %3 %1/%2 で返済期間が 10 年未満になり、%1 年から住宅ローン控除がなくなります")
                    .arg(deduction->end->year)
                    .arg(deduction->end->month)
                    .arg(QString::fromUtf8(deduction->end->EventName()));
            // The amounts in brackets need both schedules complete, or the interest saved would be
            // measured on a part. If the deduction falls from 2,000,000 to 1,500,000, the first
            // figure is 500,000; the interest saved beside it shows whether the event is worth
            // that.
            if (figures.plainDeduction && figures.plain && figures.plain->outcome == ComputedListing::Outcome::Completed &&
                figures.shown.outcome == ComputedListing::Outcome::Completed) {
                const double saved = Store(Sub(figures.plain->summary.interestPaid, figures.shown.summary.interestPaid));
                warning += QStringLiteral(" (控除見込み額 %1 円減: %2 → %3 円、利息軽減額 %4 円)")
                               .arg(yen(*figures.plainDeduction - deduction->total), yen(*figures.plainDeduction),
                                    yen(deduction->total), Amount(saved, figures.separators));
            }
            addNote(warning, true);
        }
        // With a term too short there is nothing to estimate, so the note gives the months as the
        // reason and none of the amounts.
        if (!plan.eligible) {
            addNote(QStringLiteral("住宅ローン控除: 返済期間が 10 年未満 (%1 か月) のため控除はありません")
                        .arg(plan.plainMonths),
                    true);
        } else {
            QString line = QStringLiteral("住宅ローン控除: 控除見込み額 %1 円 (%2〜%3 年, 限度額 %4 円)")
                               .arg(yen(deduction->total))
                               .arg(plan.moveIn)
                               .arg(plan.LastYear())
                               .arg(yen(plan.cap));
            // The split between the two taxes and the part that could not be used are there for
            // some plans only; the total above stands without them.
            if (deduction->taxTotal)
                line += QStringLiteral(", 所得税から %1 円・住民税から %2 円・控除しきれない額 %3 円")
                            .arg(yen(deduction->taxTotal->incomeTax), yen(deduction->taxTotal->residentTax),
                                 yen(deduction->taxTotal->lost));
            // What the events, whichever they are, make of it.
            if (figures.plainDeduction) {
                // Positive when the events lower the deduction. 2,000,000 without them against
                // 1,900,000 with them reads "100,000 円減". A negative difference loses its sign and
                // reads 増, and 0 is put in words.
                const std::int64_t lost = *figures.plainDeduction - deduction->total;
                line += QStringLiteral(", 繰上返済・金利変更なしの控除見込み額 %1 円 (%2)")
                            .arg(yen(*figures.plainDeduction),
                                 lost == 0 ? QStringLiteral("増減なし")
                                           : QStringLiteral("%1 円%2").arg(yen(lost < 0 ? -lost : lost),
                                                                           lost > 0 ? QStringLiteral("減")
                                                                                    : QStringLiteral("増")));
            }
            addNote(line, true);
        }
    }
    if (const auto& rules = figures.shown.summary.rules) {
        QStringList after;
        for (const double payment : rules->reviewPayments)
            after << Amount(payment, figures.separators);
        // The summary may list fewer payments than there were reviews. With seven reviews and
        // three payments listed, the three are followed by "…", so the list is not taken for the
        // whole.
        if (rules->reviews > static_cast<std::int64_t>(rules->reviewPayments.size()))
            after << QStringLiteral("…");
        QString line = QStringLiteral("5年ルール・125%ルール: 未払利息の最大 %1 円, 最終回の返済額 %2 円, 返済額の見直し %3 回")
                           .arg(Amount(rules->unpaidMax, figures.separators),
                                Amount(figures.shown.summary.lastRowPayment, figures.separators))
                           .arg(rules->reviews);
        if (!after.isEmpty())
            line += QStringLiteral(" (見直し後の返済額 %1)").arg(after.join(QStringLiteral(" → ")));
        addNote(line, true);
    }
    // One note for each prepayment that dropped rows, giving the amount used and the rows saved.
    // When the full amount was used, nothing is added in brackets.
    for (const ScheduleSummary::RowsDropped& dropped : figures.shown.summary.rowsDropped) {
        QString line = QStringLiteral("繰上返済 %1 (期間短縮型（返済額据置）): %2 円を繰上返済%3, %4 回短縮")
                           .arg(Utf8(DateText(dropped.event.date)), Amount(dropped.prepaid, figures.separators),
                                dropped.repaidLoan ? QStringLiteral("して完済") : QString())
                           .arg(dropped.rows);
        // Two reasons for using less than was asked. If the loan was repaid, the balance was the
        // limit: of 5,000,000 just 3,200,000 was owed. Otherwise the rest was less than the next
        // principal: of 1,000,000 with 970,000 used, 30,000 is named as not prepaid.
        if (dropped.repaidLoan && dropped.prepaid < dropped.event.amount)
            line += QStringLiteral(" (%1 円のうち残高の %2 円まで)")
                        .arg(Amount(dropped.event.amount, figures.separators),
                             Amount(dropped.prepaid, figures.separators));
        else if (dropped.prepaid < dropped.event.amount)
            line += QStringLiteral(" (%1 円のうち %2 円は次の回の元金分に満たず、繰上返済されません)")
                        .arg(Amount(dropped.event.amount, figures.separators),
                             Amount(Store(Sub(dropped.event.amount, dropped.prepaid)), figures.separators));
        addNote(line, true);
    }
    for (const ScheduleEvent& event : figures.shown.summary.termKept)
        addNote(QStringLiteral("繰上返済 %1 (期間短縮型): %2")
                    .arg(Utf8(DateText(event.date)), QString::fromUtf8(kTermKeptNote)),
                true);
    // The single costs first, each with its heading, then the whole cost and the effective rate
    // that include them.
    if (const auto& costs = figures.costs) {
        QStringList parts;
        for (const auto& [heading, cost] : CostHeadings(costs->costs))
            parts << QStringLiteral("%1 %2 円").arg(Utf8(heading), Amount(static_cast<double>(cost->amount), figures.separators));
        parts << QStringLiteral("総支払額 %1 円").arg(Amount(costs->wholeCost, figures.separators))
              << QStringLiteral("実質金利 %1").arg(Utf8(EffectiveRateText(costs->rate)));
        addNote(QStringLiteral("諸費用: ") + parts.join(QStringLiteral(", ")), true);
    }
    if (const auto& ages = figures.ages) {
        const auto age = [](const std::optional<std::int64_t>& years) {
            return years ? QStringLiteral("%1 歳").arg(*years) : QStringLiteral("なし");
        };
        QStringList parts = {QStringLiteral("借入時 %1").arg(age(ages->atBorrowing)),
                             QStringLiteral("初回返済時 %1").arg(age(ages->atFirst)),
                             QStringLiteral("完済時 %1").arg(age(ages->atLast))};
        // The same wording for both ages. A missing balance means the borrower had already reached
        // that age when borrowing, so there is no balance to tell, and the note says so rather
        // than showing 0.
        for (const BalanceAtAge* at : {&ages->at60, &ages->at65})
            parts << QStringLiteral("%1 歳 (%2/%3) の残高 %4")
                         .arg(at->age)
                         .arg(at->year)
                         .arg(at->month)
                         .arg(at->balance ? Amount(*at->balance, figures.separators) + QStringLiteral(" 円")
                                          : QStringLiteral("なし (借入時に %1 歳以上)").arg(at->age));
        addNote(QStringLiteral("年齢: ") + parts.join(QStringLiteral(", ")), true);
        // atLast is read without a test here, so over80 must be set only where the age at the end
        // is known. Written by hand for its red colour, and put into the spoken lines as well.
        if (ages->over80) {
            const QString warning = QStringLiteral("注意: 完済時年齢が %1 歳で、80 歳以上です").arg(*ages->atLast);
            notes << QStringLiteral("<p style=\"margin:0; color:#b00020\">%1</p>").arg(warning.toHtmlEscaped());
            lines << warning;
        }
    }
    // The ratio and its failure are separate fields. Each is shown when it is there, with the
    // income it was worked out from, and neither appears when no income was given.
    if (figures.burdenTenths)
        addNote(QStringLiteral("返済負担率 %1 (年収 %2 円)")
                    .arg(QString::fromStdString(PercentOfTenths(*figures.burdenTenths)),
                         Amount(static_cast<double>(figures.income), figures.separators)),
                true);
    if (!figures.burdenFailure.isEmpty())
        addNote(QStringLiteral("返済負担率 エラー: %1 (年収 %2 円)")
                    .arg(figures.burdenFailure, Amount(static_cast<double>(figures.income), figures.separators)),
                true);
    // The constructor switches on this same note to measure the height of a line, so it should
    // stay one line long at a large width and bring no other change with it.
    if (figures.rulesLeftOut)
        addNote(QStringLiteral("5年ルール・125%ルールは元利均等返済にのみ適用されます (この元金均等返済には適用していません)"),
                true);
    // A hint for a plain listing, with no bonus and no events, and only if the button's caption is
    // known. It goes on the page but not among the spoken lines, since it is not a figure.
    if (!figures.shown.summary.bonus && !withEvents && !figures.eventsButton.isEmpty())
        addNote(QStringLiteral("%1 で、繰上返済・金利変更・借り換えの効果を比べられます").arg(figures.eventsButton), false);
    setText(html + notes.join(QString()));
    // Stored before the event below is sent, because a screen reader may ask for the text as soon
    // as it hears of the change. The tooltip shows the same lines, which helps when the panel has
    // to be scrolled.
    figures_ = lines.join(QLatin1Char('\n'));
    setToolTip(figures_);
    QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

}  // namespace hensai
