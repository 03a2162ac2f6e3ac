// グラフ: the balance over time (with events, the plain schedule's balance
// beside it) and each year's interest and principal, drawn with QPainter
// from samples, so a chart of any length costs the same; saved as PNG or SVG.
#pragma once

#include <QElapsedTimer>
#include <QPolygonF>
#include <QWidget>

#include <memory>
#include <vector>

#include "calc/views/chart_samples.h"
#include "calc/views/computed_listing.h"
#include "calc/views/yearly_lines.h"

namespace hensai {

// Where the labels of lines drawn down `plot` go: the lines' x left to right,
// each label's text `widths` wide and `height` high. Each beside its own line,
// on the side away from the other lines where it fits whole, else on the
// other; clear of every line and within the plot; a line further in where two
// share the room between two lines and would touch. Along the plot's top, or
// its bottom where fewer are crossed there by the `curves` drawn in it. Where
// neither side holds a label whole, the wider side, and the label narrower
// than its text, to be shortened; none wide (left out) where there is no room.
std::vector<QRectF> PlaceMarkLabels(const QRectF& plot, const std::vector<qreal>& lines,
                                    const std::vector<qreal>& widths, qreal height,
                                    const std::vector<QPolygonF>& curves);

class ChartView : public QWidget {
    Q_OBJECT

public:
    // Balance points and yearly bars at most, whatever the rows.
    static constexpr std::int64_t kBalanceSamples = 300;
    static constexpr std::int64_t kYearSamples = 40;

    explicit ChartView(QWidget* parent = nullptr);

    // The schedule shown and, with events, the one without them (or none).
    void SetListings(std::shared_ptr<const ComputedListing> shown, std::shared_ptr<const ComputedListing> plain);
    // 比較's plans, their balances drawn with the shown one's.
    struct PlanBalance {
        QString name;
        std::vector<BalancePoint> points;
    };
    void SetPlans(std::vector<PlanBalance> plans);
    // Takes in the rows worked out since; samples are taken again at most a
    // few times a second while the rows grow.
    void Refresh();

    const std::vector<BalancePoint>& ShownBalance() const { return shown_; }
    const std::vector<BalancePoint>& PlainBalance() const { return plain_; }
    const std::vector<YearRecord>& Years() const { return years_; }
    // With the borrower's birth, where the balance stands on turning 60 and
    // 65: the row the birthday follows and what it says ("60 歳 (2051 年)"),
    // or where that has no room, the age alone ("60 歳").
    struct AgeMark {
        std::int64_t afterRow;
        QString text;
        QString age;
    };
    const std::vector<AgeMark>& AgeMarks() const { return ageMarks_; }
    // Every year of the table is among the bars.
    bool AllYearsShown() const { return allYears_; }

    // Draws the chart into `area`: on screen, into an image or an SVG; a
    // titled chart (a saved one) says what it is of and whether it is of
    // unfinished work.
    void Draw(QPainter& painter, const QRectF& area, bool titled = false) const;
    // The method and the terms: "元利均等返済: 借入金額 10,000,000 円, …".
    QString Title() const;
    // Empty for a completed schedule; else what the chart covers and why.
    QString Unfinished() const;
    // The chart as PNG, or as SVG when the name ends in .svg; raises the writer's errors.
    void SaveImage(const QString& path) const;
    // Asks for a file name and saves the chart there.
    void SaveWithDialog();

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void TakeSamples();
    bool ListingsFinished() const;

    std::shared_ptr<const ComputedListing> shownListing_;
    std::shared_ptr<const ComputedListing> plainListing_;
    std::unique_ptr<YearlyLines> yearly_;
    std::vector<BalancePoint> shown_;
    std::vector<BalancePoint> plain_;
    std::vector<PlanBalance> plans_;
    std::vector<YearRecord> years_;
    std::vector<AgeMark> ageMarks_;
    bool allYears_ = true;
    std::int64_t sampledRows_ = -1;
    std::int64_t sampledPlainRows_ = -1;
    bool sampledFinished_ = false;
    QElapsedTimer sinceSamples_;
    QString fileName_ = QStringLiteral("Loan.png");
};

}  // namespace hensai
