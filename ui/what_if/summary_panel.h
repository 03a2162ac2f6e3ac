// 概要: what a press comes to, shown above the listing without scrolling:
// the totals of the schedule shown, with events those of the schedule
// without them and what the events save, and the other method's totals for
// the same terms and events. Its figures are its accessible text.
#pragma once

#include <QLabel>
#include <QString>

#include <cstdint>
#include <optional>

#include "calc/views/computed_listing.h"
#include "calc/terms/separators.h"
#include "calc/schedule/summary.h"

namespace hensai {

// One schedule's figures, as far as they are worked out.
struct SummaryColumn {
    QString name;  // what the schedule is: "元利均等返済", "変更なし", …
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

private:
    QString figures_;
};

}  // namespace hensai
