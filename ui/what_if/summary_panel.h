// 概要: what a press comes to, shown under the listing: the totals of the
// schedule shown, with events those of the schedule without them and what
// the events did, and the other method's totals for the same terms and
// events. The table of figures keeps its columns and each row on one line
// (it scrolls when wider than the window); the lines under it wrap to the
// window's width, or the table's when that is wider. It shows whole lines
// only. The whole text is its tooltip and its accessible text.
#pragma once

#include <QLabel>
#include <QScrollArea>
#include <QString>

#include <cstdint>
#include <optional>

#include "calc/terms/separators.h"
#include "calc/schedule/summary.h"
#include "calc/views/computed_listing.h"

namespace hensai {

// One schedule's figures, as far as they are worked out.
struct SummaryColumn {
    QString name;  // what the schedule is: "元利均等返済", "繰上返済・金利変更なし", …
    QString label;  // the same, short, for the table: "変更なし"; the name when empty
    ScheduleSummary summary;
    ComputedListing::Outcome outcome = ComputedListing::Outcome::Running;
    QString failure;  // the error that ended it or kept it from starting
};

struct SummaryFigures {
    SummaryColumn shown;
    std::optional<SummaryColumn> plain;  // with events: the schedule without them
    std::optional<SummaryColumn> other;  // the other method, same terms and events
    std::int32_t monthsPerRow = 1;
    Separators separators;
    // The terms have changed since the press.
    bool stale = false;
    // The caption of the button that opens the events, as it reads.
    QString eventsButton;
    // The press left out the 5-year rules, which are for level payments.
    bool rulesLeftOut = false;
    // 住宅ローン控除 once worked out, and its total without the events.
    std::optional<DeductionSummary> deduction;
    // 総支払額 and 実質金利 with costs, and the borrower's ages with a birth,
    // once the schedule is complete.
    std::optional<CostsSummary> costs;
    std::optional<AgeSummary> ages;
    std::optional<std::int64_t> plainDeduction;
    // 借り換え: the scenario without the refinances, and what they come to
    // against it once both are complete.
    std::optional<SummaryColumn> withoutRefinances;
    std::optional<RefinanceComparison> refinance;
    // 返済負担率 of the plan shown, with the income it is of, or the error
    // that kept it from being worked out.
    std::optional<std::int64_t> burdenTenths;
    std::int64_t income = 0;
    QString burdenFailure;
};

class SummaryPanel : public QLabel {
    Q_OBJECT

protected:
    // The arrow keys, PgUp/PgDn and Home/End (with Ctrl too) scroll it;
    // with Shift they select, as in any text.
    void keyPressEvent(QKeyEvent* event) override;

public:
    explicit SummaryPanel(QWidget* parent = nullptr);

    void Show(const SummaryFigures& figures);
    // The figures as plain text, a line per schedule.
    const QString& Figures() const { return figures_; }
    // The scrolling frame it is shown in, of one height for every press.
    QScrollArea* Area() const { return area_; }

private:
    QString figures_;
    QScrollArea* area_;
};

// What the events did, once both schedules are complete; otherwise what the
// comparison waits for. Empty without events.
QString EffectsLine(const SummaryFigures& figures);

}  // namespace hensai
