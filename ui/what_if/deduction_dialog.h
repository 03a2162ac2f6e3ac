// 住宅ローン控除 for the next press: whether to work it out, the move-in
// year, the kind of home and its energy grade, 子育て・若者夫婦世帯, the price,
// the two tax figures, and the cap, period and rate where the law's table
// has none or the borrower's differ. What it will use shows as it is
// chosen; a refusal shows beside the entry, with the press's own words.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <functional>
#include <optional>
#include <utility>

#include "calc/schedule/deduction.h"
#include "calc/terms/loan_terms.h"
#include "ui/what_if/checked_entries_dialog.h"

namespace hensai {

class DeductionDialog : public CheckedEntriesDialog {
    Q_OBJECT

public:
    // `terms` reads the loan's terms and the borrowing year as the next
    // press will, raising their errors.
    DeductionDialog(std::function<std::pair<LoanTerms, std::int32_t>()> terms, QWidget* parent);

    // The input, when the deduction is to be worked out.
    std::optional<DeductionInput> Input() const;
    // Puts a plan's deduction in place of this one.
    void SetInput(const std::optional<DeductionInput>& input);

    QCheckBox* Enabled;
    QLineEdit* MoveIn;
    QComboBox* Kind;
    QComboBox* Grade;
    QCheckBox* Family;
    QLineEdit* Price;
    QLineEdit* IncomeTax;
    QLineEdit* TaxableIncome;
    QLineEdit* Cap;
    QLineEdit* Years;
    QLineEdit* Rate;

    bool Check() override;

private:
    std::function<std::pair<LoanTerms, std::int32_t>()> terms_;
};

}  // namespace hensai
