// What a press shows beside its listing: the yearly table and the chart as
// other views of the listing's place, chosen by tabs below it, and the
// summary under the tabs. Until the first press the window is the listing alone. The
// schedule without the events and the other method are worked out in the
// background too, for the summary's comparison.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <atomic>
#include <future>
#include <memory>
#include <vector>

#include "calc/views/computed_listing.h"
#include "calc/terms/loan_terms.h"
#include "calc/schedule/scenario.h"
#include "calc/schedule/solve.h"
#include "calc/schedule/schedule.h"
#include "ui/what_if/chart_view.h"
#include "ui/what_if/comparison_view.h"
#include "ui/what_if/rise_view.h"
#include "ui/listing/listing_computation.h"
#include "ui/listing/listing_view.h"
#include "ui/what_if/summary_panel.h"

namespace hensai {

class ResultViews : public QObject {
    Q_OBJECT

public:
    enum View { ListingPage, YearlyPage, ChartPage, ComparisonPage, RisePage };

    // The views are laid out in `column` around the listing, which stays
    // where it is: a child of the window.
    ResultViews(ListingView* listing, QVBoxLayout* column, QWidget* window);
    ~ResultViews() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

public:

    SummaryPanel* Summary;
    QTabBar* Views;
    // Beside the tabs, a button whose menu opens what the events dialog
    // holds besides prepayments, named where a user looks once there is a
    // listing. The window opens their dialogs.
    QPushButton* DecisionsButton;  // "借り換え・控除・借入可能額"
    QAction* RefinanceAction;      // "借り換え…"
    QAction* DeductionAction;      // "住宅ローン控除…"
    QAction* BorrowingAction;      // "借入可能額・返済期間…"
    QAction* CostsAction;          // "諸費用・年齢…"
    ListingView* Listing;
    ListingView* Yearly;  // "年別返済額"
    QWidget* ChartPage_;
    ChartView* Chart;
    QPushButton* SaveChartButton;
    ComparisonView* Plans;  // "比較": plans side by side
    RiseView* Rises;        // "金利上昇": the stress table and the break-even rise

    void ShowView(View view);
    View CurrentView() const { return static_cast<View>(Views->currentIndex()); }

    // A press: its listing, being worked out, and the plan it was made
    // from (the comparisons follow the plan: the other method with the
    // 5-year rules when they are for it).
    void Start(RepaymentMethod method, const LoanTerms& terms, const ScenarioInput& scenario,
               std::shared_ptr<const ComputedListing> listing);
    // Shows what has been worked out since.
    void Refresh();
    // Stops the comparisons.
    void Stop();
    // The terms have changed since the press: the views say so until the next one.
    void SetStale(bool stale);
    // The comparisons are done (or there are none).
    bool ComparisonsFinished() const;
    // The schedule without the events, when there are events and it is complete.
    const ComputedListing* CompletePlainListing() const;
    // With refinances: what they come to against the scenario without them,
    // once both schedules are complete and the break-even is found.
    bool WithRefinances() const { return withRefinances_; }
    std::optional<RefinanceComparison> RefinanceAnswer() const;
    std::int32_t MonthsPerRow() const { return monthsPerRow_; }
    // The yearly income given, if any: 概要 shows the plan's burden ratio.
    std::function<std::optional<BudgetInput>()> Income;
    // The income changed: 概要 shows its ratio at once, however lately it was written.
    void IncomeChanged();
    // The events button's caption as it reads now, for 概要's hint.
    std::function<QString()> EventsButtonCaption;

private:
    struct Comparison {
        QString name;
        std::unique_ptr<ListingComputation> computation;
        QString failure;  // the error that kept it from starting
    };
    Comparison StartComparison(const QString& name, RepaymentMethod method, const LoanTerms& terms,
                               const ScenarioInput& scenario);
    void StartComparisons();
    void SwitchPane(QWidget* window);
    SummaryColumn ColumnOf(const QString& name, const ComputedListing* listing, const QString& failure) const;
    void RefreshSummary();

    std::shared_ptr<const ComputedListing> shown_;
    RepaymentMethod method_ = RepaymentMethod::EqualPrincipal;
    std::int32_t monthsPerRow_ = 1;
    bool withEvents_ = false;
    bool stale_ = false;
    bool rulesLeftOut_ = false;  // an equal-principal press of a plan with the 5-year rules
    struct PendingComparisons {
        LoanTerms terms;
        ScenarioInput scenario;
    };
    std::optional<PendingComparisons> pending_;
    // The shown schedule's costs and ages, worked out once it is complete.
    bool borrowerFigured_ = false;
    std::optional<CostsSummary> costs_;
    std::optional<AgeSummary> ages_;
    std::optional<Comparison> plain_;
    std::optional<Comparison> other_;
    std::optional<Comparison> withoutRefinances_;
    bool withRefinances_ = false;
    // The refinance's comparison, worked out on a thread of its own.
    std::atomic<bool> stopRefinance_{false};
    std::future<std::optional<RefinanceComparison>> refinance_;
    std::optional<RefinanceComparison> refinanceAnswer_;
    // Both schedules complete, the break-even not yet found.
    bool RefinanceAwaited() const;
    void CompareRefinanceWhenReady();
    QTimer* refresh_;
    QElapsedTimer summaryShown_;
    int summaryFinished_ = -1;  // what had ended when the summary was last written
    QPointer<QWidget> inputFocus_;  // where F6 left the terms
    QWidget* viewsRow_;  // the tabs and the buttons beside them
};

// The message an error carries, as the summary shows it.
QString MessageOf(const std::exception_ptr& error);

}  // namespace hensai
