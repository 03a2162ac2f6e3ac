/*
 * Collects the inputs for the 住宅ローン控除 calculation and shows the values it will use. Input packs
 * the widgets into a DeductionInput, or gives nothing while the first box is unticked; Check takes
 * that, asks terms_ for the loan's terms and a year, and has ReadDeduction turn both into the plan
 * it describes. SetInput runs the other way, from a stored input to the widgets, and ends in the
 * same Check. The numbers stay as typed text until ReadDeduction reads them.
 */
#include "ui/what_if/deduction_dialog.h"

#include <QFormLayout>

#include "ui/what_if/amount_text.h"
#include "ui/what_if/error_label.h"

namespace hensai {

// The callback is kept and called again at each check of an enabled deduction, so whatever it
// captures has to live as long as the dialog.
DeductionDialog::DeductionDialog(std::function<std::pair<LoanTerms, std::int32_t>()> terms, QWidget* parent)
    : CheckedEntriesDialog(QStringLiteral("住宅ローン控除"), parent), terms_(std::move(terms))
{
    Enabled = new QCheckBox(QStringLiteral("住宅ローン控除を計算する(&J)"), this);
    Enabled->setAccessibleName(QStringLiteral("住宅ローン控除を計算する"));
    MoveIn = new QLineEdit(this);
    MoveIn->setPlaceholderText(QStringLiteral("借入年"));
    Kind = new QComboBox(this);
    Kind->addItems({QStringLiteral("新築"), QStringLiteral("買取再販"), QStringLiteral("既存")});
    Grade = new QComboBox(this);
    Grade->addItems({QStringLiteral("認定住宅 (長期優良・低炭素)"), QStringLiteral("ZEH水準省エネ住宅"),
                     QStringLiteral("省エネ基準適合住宅"), QStringLiteral("その他の住宅")});
    Family = new QCheckBox(QStringLiteral("子育て・若者夫婦世帯(&F)"), this);
    Family->setToolTip(QStringLiteral("入居年の12月31日に19歳未満の扶養親族がいるか、本人か配偶者が40歳未満"));
    Price = new QLineEdit(this);
    Price->setPlaceholderText(QStringLiteral("なし"));
    IncomeTax = new QLineEdit(this);
    TaxableIncome = new QLineEdit(this);
    Cap = new QLineEdit(this);
    Cap->setPlaceholderText(QStringLiteral("表による"));
    Years = new QLineEdit(this);
    Years->setPlaceholderText(QStringLiteral("表による"));
    Rate = new QLineEdit(this);
    Rate->setPlaceholderText(QStringLiteral("0.7"));
    AddFoot(QStringLiteral("使う限度額と期間"), QStringLiteral("住宅ローン控除の誤り"));

    // Each box named for what it takes, and labelled with its letter.
    auto* form = new QFormLayout;
    const auto row = [&](const QString& label, QWidget* field, const QString& name, const QString& unit = {}) {
        field->setAccessibleName(name);
        AddRow(form, label, field, unit);
    };
    row(QStringLiteral("入居年(&Y)"), MoveIn, QStringLiteral("入居年"), QStringLiteral("年"));
    row(QStringLiteral("住宅の種類(&K)"), Kind, QStringLiteral("住宅の種類"));
    row(QStringLiteral("省エネ性能(&G)"), Grade, QStringLiteral("省エネ性能"));
    form->addRow(Family);
    Family->setAccessibleName(QStringLiteral("子育て・若者夫婦世帯"));
    row(QStringLiteral("取得対価(&P)"), Price, QStringLiteral("取得対価（円）"), QStringLiteral("円 (補助金を除く)"));
    row(QStringLiteral("所得税額(&I)"), IncomeTax, QStringLiteral("所得税額（円）"), QStringLiteral("円 (年額)"));
    row(QStringLiteral("課税総所得金額等(&T)"), TaxableIncome, QStringLiteral("課税総所得金額等（円）"),
        QStringLiteral("円"));
    row(QStringLiteral("控除限度額(&L)"), Cap, QStringLiteral("控除限度額（円）"), QStringLiteral("円"));
    row(QStringLiteral("控除期間(&N)"), Years, QStringLiteral("控除期間（年）"), QStringLiteral("年"));
    row(QStringLiteral("控除率(&R)"), Rate, QStringLiteral("控除率（％）"), QStringLiteral("％"));
    for (QLineEdit* box : {MoveIn, Price, IncomeTax, TaxableIncome, Cap, Years, Rate})
        box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QString(11, QLatin1Char('0'))) + 12);

    LayOut(Enabled, form, QStringLiteral("控除見込み額は返済予定表からの見込みで、税務上の助言ではありません"));

    CheckOnChange({MoveIn, Price, IncomeTax, TaxableIncome, Cap, Years, Rate}, {Kind, Grade}, {Enabled, Family});
    // The opening state comes from no change signal, so it is checked by hand once every widget
    // exists. Called from a constructor, the virtual Check is this class's own.
    Check();
}

std::optional<DeductionInput> DeductionDialog::Input() const
{
    if (!Enabled->isChecked())
        return std::nullopt;
    DeductionInput input;
    // The list position is cast straight to the enum, so the items added in the constructor must
    // keep the enumerators' order; the grade works the same way, and SetInput casts back.
    input.kind = static_cast<HomeKind>(Kind->currentIndex());
    input.grade = static_cast<EnergyGrade>(Grade->currentIndex());
    input.family = Family->isChecked();
    input.moveIn = MoveIn->text().toStdString();
    input.price = Price->text().toStdString();
    input.incomeTax = IncomeTax->text().toStdString();
    input.taxableIncome = TaxableIncome->text().toStdString();
    input.cap = Cap->text().toStdString();
    input.years = Years->text().toStdString();
    input.rate = Rate->text().toStdString();
    return input;
}

void DeductionDialog::SetInput(const std::optional<DeductionInput>& input)
{
    // Without an input the boxes are filled from a default DeductionInput, so nothing of the
    // previous plan stays behind the unticked box.
    const DeductionInput shown = input.value_or(DeductionInput{});
    Kind->setCurrentIndex(static_cast<int>(shown.kind));
    Grade->setCurrentIndex(static_cast<int>(shown.grade));
    Family->setChecked(shown.family);
    for (const auto& [box, text] : {std::pair{MoveIn, &shown.moveIn}, std::pair{Price, &shown.price},
                                    std::pair{IncomeTax, &shown.incomeTax}, std::pair{TaxableIncome, &shown.taxableIncome},
                                    std::pair{Cap, &shown.cap}, std::pair{Years, &shown.years}, std::pair{Rate, &shown.rate}})
        box->setText(QString::fromStdString(*text));
    Enabled->setChecked(input.has_value());
    // Qt's change signals stay silent when a setter brings no change, so the labels are brought up
    // to date here in any case.
    Check();
}

bool DeductionDialog::Check()
{
    const auto input = Input();
    Describe(Message, {});
    if (!input) {
        Describe(Used, QStringLiteral("計算しません"));
        return true;
    }
    // Shared by the two lambdas below: the first fills it and the second reads it, so it has to
    // stand outside both. The callback runs inside ShowUse, not before it, so that its errors are
    // raised there.
    std::pair<LoanTerms, std::int32_t> terms;
    return ShowUse([&] { terms = terms_(); }, [&] {
        const DeductionPlan plan = ReadDeduction(*input, terms.first, terms.second);
        // Each later arg fills the lowest number still open, so the calls must keep the order of
        // the placeholders. A rateTenths of 7 gives 7 / 10 = 0 and 7 % 10 = 7, shown as 0.7.
        return QStringLiteral("使う値: 控除限度額 %1 円%2, %3 年%4 (%5〜%6 年), 控除率 %7.%8 %")
                   .arg(AmountText(plan.cap), plan.capFromTable ? QStringLiteral(" (表)") : QStringLiteral(" (指定)"))
                   .arg(plan.years)
                   .arg(plan.yearsFromTable ? QStringLiteral(" (表)") : QStringLiteral(" (指定)"))
                   .arg(plan.moveIn)
                   .arg(plan.LastYear())
                   .arg(plan.rateTenths / 10)
                   .arg(plan.rateTenths % 10) +
               (plan.eligible ? QString()
                              : QStringLiteral("; 返済期間が 10 年未満 (%1 か月) のため控除はありません")
                                    .arg(plan.plainMonths));
    });
}

}  // namespace hensai
