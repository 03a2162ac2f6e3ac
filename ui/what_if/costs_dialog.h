// 諸費用・年齢 for the next press: the fee (yen or a per cent of the loan),
// the guarantee and the other costs, each paid in cash or added to the
// loan, whether to show 実質金利 without costs, and the borrower's birth
// year and month. What each choice means shows as it is chosen; a refusal
// shows beside the entry, with the press's own words.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <functional>
#include <optional>

#include "calc/schedule/age.h"
#include "calc/schedule/costs.h"
#include "calc/terms/loan_terms.h"
#include "ui/what_if/checked_entries_dialog.h"

namespace hensai {

class CostsDialog : public CheckedEntriesDialog {
    Q_OBJECT

public:
    // `inputs` gives the window's boxes as the next press reads them.
    CostsDialog(std::function<LoanInputs()> inputs, QWidget* parent);

    CostsInput Input() const;
    // The birth, when either box holds a text.
    std::optional<BirthInput> Birth() const;
    // Puts a plan's costs and birth in place of these.
    void SetInput(const CostsInput& costs, const std::optional<BirthInput>& birth);

    QLineEdit* Fee;
    QComboBox* FeePaid;
    QLineEdit* Guarantee;
    QComboBox* GuaranteePaid;
    QLineEdit* Other;
    QComboBox* OtherPaid;
    QCheckBox* EffectiveRate;
    QLineEdit* BirthYear;
    QLineEdit* BirthMonth;

    bool Check() override;

private:
    std::function<LoanInputs()> inputs_;
};

}  // namespace hensai
