// 比較: plans side by side. The borrower keeps the plan on screen as 案 A,
// changes what they like and keeps 案 B, C, D; each plan is worked out in the
// background as a press is, and its figures stand in a column, each against
// 案 A, as calc gives them (the page shows the same rows), and the chart
// draws their balances together. Any plan goes back into the form; plans
// are saved to and opened from a plan file.
#pragma once

#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>

#include <array>
#include <atomic>
#include <future>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "calc/text/comparison_text.h"
#include "calc/text/plan_file.h"
#include "calc/views/chart_samples.h"
#include "ui/what_if/chart_view.h"
#include "ui/listing/listing_computation.h"

namespace hensai {

constexpr int kMostPlans = 4;  // 案 A to D

class ComparisonView : public QWidget {
    Q_OBJECT

public:
    explicit ComparisonView(QWidget* parent = nullptr);
    ~ComparisonView() override;

    // The plan on screen, and putting one back there: the window's.
    std::function<Plan()> CurrentPlan;
    std::function<void(const Plan&)> RestorePlan;

    // Reached with F6 as the other views are, and left with Tab; its
    // buttons and the plan box with Alt and their letters.
    QTableWidget* Table;
    QComboBox* Slot;  // which plan 案にする fills
    QPushButton* KeepButton;
    QPushButton* RestoreButton;
    QPushButton* RemoveButton;
    QPushButton* OpenButton;
    QPushButton* SaveButton;

    // The plan on screen kept as plan `slot` (0 for A), worked out anew,
    // named by its letter (with a number after it when a plan opened has that name).
    void Keep(int slot);
    void Remove(int slot);
    // The plans kept, in their order; a file's plans replace them.
    std::vector<Plan> Plans() const;
    void SetPlans(const std::vector<Plan>& plans);
    // The plan of the column selected, or -1.
    int SelectedSlot() const;

    // Takes in what the work has done since.
    void Refresh();
    // Equal columns while every plan's figures fit them; else each as wide
    // as its figures, the table scrolling sideways.
    void FitColumns();
    bool Finished() const;
    // The table as fixed-width lines, for printing; empty without plans.
    QStringList Lines() const;

    // The plans kept to a plan file, every one or none; a plan file's plans
    // instead of those kept, all of them or none.
    void Save(const QString& path);
    void Open(const QString& path);
    void SaveWithDialog();
    void OpenWithDialog();

signals:
    // The plans' balances, for the chart to draw with the shown one's.
    void balancesChanged(std::vector<ChartView::PlanBalance> balances);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // A plan's refinance against 案 A, worked out on a thread of its own.
    struct BreakEven {
        std::shared_ptr<const ComputedListing> against;  // 案 A's listing
        std::atomic<bool> stop{false};
        std::future<std::optional<RefinanceComparison>> work;
        std::optional<RefinanceComparison> answer;
        ~BreakEven();
    };
    struct Kept {
        Plan plan;
        std::unique_ptr<ListingComputation> computation;
        QString failure;  // what kept it from starting
        QString toolTip;  // its column's: the plan's lines
        std::unique_ptr<BreakEven> againstFirst = nullptr;
        // What it came to, worked out once it is complete.
        mutable std::optional<PlanOutcome> outcome = std::nullopt;
    };
    void Start(int slot, Plan plan);
    // 案 A's listing when it is complete, and whether plan `slot` has a
    // refinance to set against it.
    std::shared_ptr<const ComputedListing> CompleteFirst() const;
    bool BreakEvenWanted(int slot) const;
    // Starts the break-evens wanted and takes in those found.
    void FindBreakEvens();
    // What plan `kept` came to, none until it is complete.
    static const PlanOutcome* OutcomeOf(const Kept& kept);
    // The text of each row of the table for a plan: only its state while it is being worked out.
    QStringList Figures(const Kept& kept, const Kept* first) const;
    void Fill();

    std::array<std::optional<Kept>, kMostPlans> plans_;
};

}  // namespace hensai
