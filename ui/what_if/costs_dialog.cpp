/*
 * Takes the loan's costs and the borrower's birth as typed text and explains at once what they
 * will do. Input and Birth hand over the entries unchecked, and SetInput puts a plan's entries in
 * their place. Check runs when the dialog is built, after SetInput and through CheckOnChange: it
 * reads the window's current loan inputs through inputs_, has ReadBorrower work out the costs on
 * top of them, and turns the result into lines of text. It works on local copies, so looking at
 * the effect of an entry changes nothing in the loan itself.
 */
#include "ui/what_if/costs_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>

#include <algorithm>
#include <tuple>

#include "ui/what_if/amount_text.h"
#include "ui/what_if/error_label.h"

namespace hensai {

namespace {

// Their order in the boxes matters: Input and SetInput take index 0 as cash and index 1 as added
// to the loan.
const QString kCash = QStringLiteral("現金で払う");
const QString kLoan = QStringLiteral("借入に加算");

}  // namespace

CostsDialog::CostsDialog(std::function<LoanInputs()> inputs, QWidget* parent)
    : CheckedEntriesDialog(QStringLiteral("諸費用・年齢"), parent), inputs_(std::move(inputs))
{
    // The box and its way of payment are taken by reference to the pointers, so the call also sets
    // the dialog's members. They must be set before the rows and the tab order below use them.
    const auto costBox = [this](QLineEdit*& box, QComboBox*& paid, const QString& name, const QString& placeholder) {
        box = new QLineEdit(this);
        box->setAccessibleName(name);
        box->setPlaceholderText(placeholder);
        // Wide for a ten-digit amount and for what the box takes, said whole.
        const QFontMetrics metrics = box->fontMetrics();
        // The larger of the two widths, with 12 pixels over for the frame and margins: a long
        // placeholder would otherwise be cut off.
        box->setMinimumWidth(
            std::max(metrics.horizontalAdvance(QString(11, QLatin1Char('0'))), metrics.horizontalAdvance(placeholder)) +
            12);
        paid = new QComboBox(this);
        paid->addItems({kCash, kLoan});
        paid->setAccessibleName(name + QStringLiteral("の払い方"));
        paid->setToolTip(QStringLiteral("現金で払う: 借入日に手元から払います\n"
                                        "借入に加算: 借入金額に加えて借り、その分も返済します"));
    };
    costBox(Fee, FeePaid, QStringLiteral("事務手数料（円または％）"), QStringLiteral("なし (円、または 2.2% など)"));
    costBox(Guarantee, GuaranteePaid, QStringLiteral("保証料（円）"), QStringLiteral("なし"));
    costBox(Other, OtherPaid, QStringLiteral("その他の諸費用（円）"), QStringLiteral("なし (印紙税・登記費用など)"));
    EffectiveRate = new QCheckBox(QStringLiteral("諸費用がなくても実質金利を示す(&R)"), this);
    EffectiveRate->setAccessibleName(QStringLiteral("諸費用がなくても実質金利を示す"));
    BirthYear = new QLineEdit(this);
    BirthYear->setAccessibleName(QStringLiteral("生年月 年"));
    BirthYear->setPlaceholderText(QStringLiteral("なし"));
    BirthMonth = new QLineEdit(this);
    BirthMonth->setAccessibleName(QStringLiteral("生年月 月"));
    BirthYear->setMinimumWidth(BirthYear->fontMetrics().horizontalAdvance(QString(6, QLatin1Char('0'))) + 12);
    BirthMonth->setMaximumWidth(BirthMonth->fontMetrics().horizontalAdvance(QString(4, QLatin1Char('0'))) + 12);
    AddFoot(QStringLiteral("諸費用と年齢の使い方"), QStringLiteral("諸費用・年齢の誤り"));

    // Each box named for what it takes, labelled with its letter, its way of
    // payment beside it.
    auto* form = new QFormLayout;
    AddRow(form, QStringLiteral("事務手数料(&F)"), Fee, QStringLiteral("円・％"), FeePaid);
    AddRow(form, QStringLiteral("保証料(&G)"), Guarantee, QStringLiteral("円"), GuaranteePaid);
    AddRow(form, QStringLiteral("その他(&O)"), Other, QStringLiteral("円"), OtherPaid);
    form->addRow(EffectiveRate);
    auto* birthLabel = new QLabel(QStringLiteral("生年月(&B)"), this);
    birthLabel->setBuddy(BirthYear);
    auto* birth = new QHBoxLayout;
    birth->addWidget(BirthYear);
    birth->addWidget(new QLabel(QStringLiteral("年"), this));
    birth->addWidget(BirthMonth);
    birth->addWidget(new QLabel(QStringLiteral("月 (完済時年齢と 60・65 歳の残高)"), this));
    birth->addStretch();
    form->addRow(birthLabel, birth);
    LayOut(nullptr, form);

    // Follows the form row by row, an amount and then how it is paid, and ends at the close
    // button. Each entry is chained to the one before it, so a new one has to be put in at its
    // place here.
    QWidget* const order[] = {Fee, FeePaid, Guarantee, GuaranteePaid, Other, OtherPaid,
                              EffectiveRate, BirthYear, BirthMonth, CloseButton};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // An entry missing from these lists would not start a check when it changes. The Check below
    // fills in the explanation before anything is typed.
    CheckOnChange({Fee, Guarantee, Other, BirthYear, BirthMonth}, {FeePaid, GuaranteePaid, OtherPaid}, {EffectiveRate});
    Check();
}

CostsInput CostsDialog::Input() const
{
    // The texts go on as typed, faults included; ReadBorrower is what reads them.
    CostsInput input;
    input.fee = {Fee->text().toStdString(), FeePaid->currentIndex() == 1};
    input.guarantee = {Guarantee->text().toStdString(), GuaranteePaid->currentIndex() == 1};
    input.other = {Other->text().toStdString(), OtherPaid->currentIndex() == 1};
    input.effectiveRate = EffectiveRate->isChecked();
    return input;
}

std::optional<BirthInput> CostsDialog::Birth() const
{
    // A year without a month, or the reverse, still counts as a birth, so the half entry reaches
    // ReadBorrower and is not silently dropped.
    if (BirthYear->text().isEmpty() && BirthMonth->text().isEmpty())
        return std::nullopt;
    return BirthInput{BirthYear->text().toStdString(), BirthMonth->text().toStdString()};
}

void CostsDialog::SetInput(const CostsInput& costs, const std::optional<BirthInput>& birth)
{
    for (const auto& [box, paid, cost] : {std::tuple{Fee, FeePaid, &costs.fee},
                                          std::tuple{Guarantee, GuaranteePaid, &costs.guarantee},
                                          std::tuple{Other, OtherPaid, &costs.other}}) {
        box->setText(QString::fromStdString(cost->amount));
        paid->setCurrentIndex(cost->added ? 1 : 0);
    }
    EffectiveRate->setChecked(costs.effectiveRate);
    // A plan without a birth empties both boxes, so the former borrower's does not stay behind.
    BirthYear->setText(birth ? QString::fromStdString(birth->year) : QString());
    BirthMonth->setText(birth ? QString::fromStdString(birth->month) : QString());
    // Judges the new entries together, also when none of them differs from what was there.
    Check();
}

bool CostsDialog::Check()
{
    const CostsInput input = Input();
    const std::optional<BirthInput> birth = Birth();
    // Clears the last refusal first, so that it does not stand beside an entry that has since been
    // put right.
    Describe(Message, {});
    // Returns before the loan inputs are read, so a fault in the window's form does not show here
    // while this dialog has nothing to add.
    if (!input.Shown() && !birth) {
        Describe(Used, QStringLiteral("諸費用・生年月なし: 概要は総返済額を示します"));
        return true;
    }
    // Shared by the two lambdas: the first fills them and the second uses them, so readTerms has
    // to run first. The inputs are fetched anew at each check, as the form may have changed.
    LoanInputs inputs;
    LoanTerms terms;
    const auto readTerms = [&] {
        inputs = inputs_();
        ReadInput(inputs, terms);
    };
    return ShowUse(readTerms, [&] {
        // Copied before ReadBorrower, which can raise terms.Gankin by the costs added to the loan.
        // The text below needs both amounts.
        const LoanTerms typed = terms;
        const BorrowerFigures borrower = ReadBorrower(input, birth, inputs, terms);
        QStringList lines;
        if (const auto& costs = borrower.costs) {
            const std::pair<QString, const BorrowingCost*> named[] = {{QStringLiteral("事務手数料"), &costs->fee},
                                                                      {QStringLiteral("保証料"), &costs->guarantee},
                                                                      {QStringLiteral("その他の諸費用"), &costs->other}};
            for (const auto& [name, cost] : named) {
                if (!cost->given)
                    continue;
                // Empty for a cost given in yen; a cost given as a per cent shows its rate after
                // the amount in yen.
                const QString perCent =
                    cost->perCentThousandths
                        ? QStringLiteral(" (借入金額の %1)")
                              .arg(QString::fromStdString(PerCentText(*cost->perCentThousandths)))
                        : QString();
                // The four texts are put in by one call, which replaces all the places at once, so
                // a per cent sign in an inserted text is not taken for a place.
                lines << QStringLiteral("%1 %2 円%3: %4")
                             .arg(name, AmountText(cost->amount), perCent,
                                  cost->added ? QStringLiteral("借入金額に加えて借り、その分も返済します")
                                              : QStringLiteral("借入日に現金で払います"));
            }
            // With 30,000,000 yen typed and a fee of 660,000 added, the schedule repays 30,660,000
            // while the borrower receives 30,000,000.
            if (costs->Loan() > 0)
                lines << QStringLiteral("返済は %1 円の借入として計算し、受け取るのは %2 円です")
                             .arg(AmountText(terms.Gankin), AmountText(typed.Gankin));
            // With 30,000,000 yen borrowed and a fee of 660,000 paid in cash, the amount shown is
            // 29,340,000.
            lines << QStringLiteral("実質金利は、受け取る %1 円 (借入金額から現金の諸費用を引いた額) とすべての返済から求めます")
                         .arg(AmountText(costs->borrowed - costs->Cash()));
        }
        if (borrower.birth) {
            const std::int64_t age = AgeAt(*borrower.birth, borrower.borrowing.year, borrower.borrowing.month);
            // A birth in April 1985 gives April 2045 for 60 and April 2050 for 65; the month is
            // the same, so %3 serves both. The year is widened to 64 bits before the addition,
            // which therefore cannot overflow a smaller type.
            lines << QStringLiteral("借入時 %1 歳; 60 歳になるのは %2 年 %3 月、65 歳は %4 年 %3 月")
                         .arg(age)
                         .arg(std::int64_t{borrower.birth->year} + 60)
                         .arg(borrower.birth->month)
                         .arg(std::int64_t{borrower.birth->year} + 65);
        }
        return lines.join(QLatin1Char('\n'));
    });
}

}  // namespace hensai
