// 概要: what a press comes to, shown under the listing: the totals of the
// schedule shown, with events those of the schedule without them and what
// the events did, and the other method's totals for the same terms and
// events. Nothing in it wraps: a line longer than the window scrolls, and
// the whole text is its tooltip and its accessible text.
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
};

class SummaryPanel : public QLabel {
    Q_OBJECT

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
