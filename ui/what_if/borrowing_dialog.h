// 借入可能額・返済期間: how much the window's terms let one borrow with an
// income or a monthly budget, or how many payments a budget repays the
// loan in; answered as it is typed, and put into 借入金額 or 返済回数 so
// that the next press shows its schedule.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <optional>

#include "calc/schedule/solve.h"
#include "calc/terms/loan_terms.h"

namespace hensai {

class BorrowingDialog : public QDialog {
    Q_OBJECT

public:
    // `terms` reads the window's terms as a press would, raising their
    // errors; `scenario` is the plan's events, bonus part and rules, which
    // the questions are not asked of.
    BorrowingDialog(std::function<LoanTerms()> terms, std::function<ScenarioInput()> scenario, QWidget* parent);

    QRadioButton* FromIncome;
    QRadioButton* FromBudget;
    QLineEdit* Income;
    QLineEdit* Burden;
    QLineEdit* OtherRepayments;
    QLineEdit* Budget;
    QComboBox* Question;  // 借入可能額 or 返済回数
    QLineEdit* Step;
    QLabel* Answer;
    QLabel* Message;
    QPushButton* UseButton;
    QPushButton* CloseButton;

    // Works the answer out from the entries; false, with the reason beside
    // them, when there is none to use.
    bool Solve();
    // The yearly income given, for 概要's burden ratio.
    std::optional<BudgetInput> IncomeInput() const;

signals:
    // The answer to put into the window: the principal or the payments.
    void principalChosen(std::int64_t principal);
    void paymentsChosen(std::int32_t payments);
    void incomeChanged();

private:
    std::function<LoanTerms()> terms_;
    std::function<ScenarioInput()> scenario_;
    std::optional<std::int64_t> answer_;
};

}  // namespace hensai
