// 金利上昇: the stress table of the plan last pressed — the scenario and
// the scenario with each rise typed here, after the payment of a date —
// and, against a fixed rate, the rise from which the fixed rate would have
// been the cheaper, in one sentence; a chart of each one's payments over
// time. Worked out off the window's thread, with progress and 中止.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStringList>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <future>
#include <optional>

#include "calc/schedule/rate_rise.h"
#include "calc/schedule/scenario.h"
#include "calc/terms/loan_terms.h"
#include "ui/listing/progress_strip.h"

namespace hensai {

// Each rise's payments over time, the scenario's line heavier, with a legend;
// the same drawing on screen and on a printed page.
class RiseChart : public QWidget {
    Q_OBJECT

public:
    explicit RiseChart(QWidget* parent = nullptr);
    void SetTable(const StressTable* table);
    void Draw(QPainter& painter, const QRectF& area) const;
    // What the chart shows, in words: its accessible description.
    QString Description() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const StressTable* table_ = nullptr;
};

class RiseView : public QWidget {
    Q_OBJECT

public:
    explicit RiseView(QWidget* parent = nullptr);
    ~RiseView() override;

    // A press: the plan the table is worked out from; the date starts at its
    // first payment's, unless one typed is a row of it too, and the table is
    // worked out when the view is shown.
    void SetPlan(RepaymentMethod method, const LoanTerms& terms, const ScenarioInput& scenario);
    // Works the table out for the date, the rises and the fixed rate typed;
    // a refusal is shown beside them.
    void Compare();
    void Stop();
    // The terms have changed since the press: the table and its sentence are
    // greyed and described with `cue` until the next one (empty: not marked).
    void SetStale(const QString& cue);
    bool Working() const { return work_.valid(); }
    const std::optional<StressTable>& Result() const { return table_; }
    // The table and the sentence as text, for a printed page.
    QStringList Lines() const;

    QLineEdit* Year;
    QLineEdit* Month;
    QLineEdit* Rises;  // "0.25,0.5,1,1.5,2,3"
    QLineEdit* Fixed;  // empty for none
    QPushButton* CompareButton;
    QLabel* Message;   // why what was typed was refused
    ProgressStrip* Progress;
    QTableWidget* Table;
    QLabel* Sentence;  // the break-even answer
    RiseChart* Chart;
    QScrollArea* Scroll;  // the table, the sentence and the chart

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Poll();
    void FinishProgress();
    void Show();
    void FitTable();

    std::optional<RepaymentMethod> method_;
    LoanTerms terms_;
    ScenarioInput scenario_;
    bool compared_ = false;  // for this plan
    bool dateTyped_ = false;  // the date is the user's, not the first payment's
    std::optional<StressTable> table_;
    std::atomic<bool> stop_{false};
    std::atomic<std::int64_t> rowsDone_{0};
    std::int64_t rowsPerSchedule_ = 1;
    std::future<std::optional<StressTable>> work_;
    QTimer* poll_;
};

}  // namespace hensai
