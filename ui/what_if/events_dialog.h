// The list of prepayments (繰上返済) and rate changes (金利変更) the next
// press works out: added, changed and removed here, each entry checked as it
// is typed in, with the messages the press would give. It lives as long as
// the window; nothing is kept across runs.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>
#include <optional>
#include <vector>

#include "calc/schedule/events.h"
#include "calc/schedule/scenario.h"
#include "calc/terms/loan_terms.h"

namespace hensai {

class EventsDialog : public QDialog {
    Q_OBJECT

public:
    // `terms` reads the loan's terms as the next press will, raising their errors.
    EventsDialog(std::function<LoanTerms()> terms, QWidget* parent);
    ~EventsDialog() override;

    const std::vector<EventInput>& Events() const { return events_; }
    // The plan: the events, the bonus part and the 5-year rules, whichever
    // method is pressed (the rules apply to level payments only).
    ScenarioInput Scenario() const;
    // Puts a plan's events, bonus part and rules in place of these.
    void SetScenario(const ScenarioInput& scenario);
    // The bonus part set, if any: its amount box is not empty.
    std::optional<BonusInput> Bonus() const;

    // The entry: what it is, its date, its amount or rate, and for a
    // prepayment 期間短縮型 or 返済額軽減型.
    QComboBox* EntryKind;
    QLineEdit* EntryYear;
    QLineEdit* EntryMonth;
    QLineEdit* EntryValue;
    QLabel* EntryUnit;
    QComboBox* EntryMode;
    // 借り換え: the new loan's rows and its costs, and how they are paid.
    QLineEdit* EntryRows;
    QLineEdit* EntryCosts;
    QComboBox* EntryCostsPaid;
    // 金利上昇: its changes' interval in months, their count, and the limit.
    QLineEdit* EntryEvery;
    QLineEdit* EntryCount;
    QLineEdit* EntryLimit;
    QLabel* LimitLabel;  // 上限, or 下限 for a fall
    QPushButton* AddButton;
    QPushButton* ChangeButton;
    QPushButton* RemoveButton;
    QPushButton* CloseButton;
    // Opens the 住宅ローン控除 settings, the window's own dialog.
    QPushButton* DeductionButton;
    // Opens 借入可能額・返済期間, the window's own dialog.
    QPushButton* BorrowingButton;
    // Opens 諸費用・年齢, the window's own dialog.
    QPushButton* CostsButton;
    QTreeWidget* List;
    // Why the last entry was refused; empty when it was not.
    QLabel* Message;

    // ボーナス併用払い: the part of the loan repaid in the bonus months (empty
    // for none), and the pair of months; checked as the press checks them.
    QLineEdit* BonusAmount;
    QComboBox* BonusMonths;
    QLabel* BonusMessage;

    // 5年ルール・125%ルール, off at first; part of the plan, for 元利均等返済.
    QCheckBox* FiveYearRule;
    QLabel* FiveYearRuleNote;
    // Checks the bonus part against the terms and the events, showing the
    // refusal beside it (and, when `focus`, taking the keyboard back to the
    // box, so that the refusal is heard); true when the press would take it
    // (or there is none).
    bool CheckBonus(bool focus = false);

    // A new entry of `kind`, nothing selected, the date to type first.
    void StartEntry(ScheduleEvent::Kind kind);

    // Adds the entry, or changes the selected event to it; false, with the
    // message shown and its box focused, when the entry is refused.
    bool AddEntry();
    bool ChangeEntry();
    void RemoveSelected();

signals:
    void eventsChanged();

protected:
    void showEvent(QShowEvent* event) override;
    // The list from the keyboard: Delete removes the selected entry, and
    // coming to it selects the current one.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The entry as an event, checked against the terms; none when refused.
    std::optional<EventInput> CheckedEntry();
    void Refuse(const QString& message, QLineEdit* box);
    // Shows `message` in `label` and as the description of `field`, for screen readers too.
    static void Describe(QLabel* label, QWidget* field, const QString& message);
    // The row selected, or -1.
    int SelectedRow() const;
    // Makes `row` current; selected too when `select`, so that Enter
    // changes it rather than adding an entry.
    void SetCurrentRow(int row, bool select);
    void ShowSelected();
    void ShowKind();
    void ShowLimitKind();
    void FillList();

    std::function<LoanTerms()> terms_;
    std::vector<EventInput> events_;
    // The date's and the value's captions: a path's are its own.
    QLabel* dateLabel_;
    QLabel* valueLabel_;
};

// "繰上返済 2006/8 1,000,000 円 期間短縮型": an event as the list shows it, for screen readers.
QString EventCaption(const EventInput& event);
// "ボーナス併用払い 3,000,000 円 6月・12月".
QString BonusCaption(const BonusInput& bonus);

}  // namespace hensai
