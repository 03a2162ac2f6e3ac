/*
 * Answers how much can be borrowed, or in how many payments a loan is repaid, from a yearly income
 * or a monthly budget. A change in an entry runs Solve, which rereads the window's terms through
 * terms_, turns the entries into a budget and hands both to SolvePrincipal or SolvePayments. The
 * result is kept in answer_, and the use button sends it out as principalChosen or paymentsChosen
 * according to the question selected. Solve clears answer_ before it reads the entries, so the
 * button cannot send a result that belongs to older ones.
 */
#include "ui/what_if/borrowing_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "calc/number/errors.h"
#include "calc/schedule/events.h"
#include "calc/terms/parse.h"
#include "calc/text/listing.h"
#include "ui/application.h"
#include "ui/what_if/amount_text.h"
#include "ui/what_if/error_label.h"

namespace hensai {

namespace {

// Takes tenths of a percent, the unit in which burden ratios are kept here.
QString Tenths(std::int64_t tenths) { return QString::fromStdString(PercentOfTenths(tenths)); }

// The ratio used when none is given: "35 (年収 400 万円以上)".
QString BurdenPlaceholder(std::int64_t income)
{
    // Integer division drops the tenth, so a default of 350 tenths shows as 35. An income of
    // exactly 4,000,000 counts as 以上.
    return QStringLiteral("%1 (年収 400 万円%2)")
        .arg(DefaultBurdenTenths(income) / 10)
        .arg(income < 4'000'000 ? QStringLiteral("未満") : QStringLiteral("以上"));
}

}  // namespace

BorrowingDialog::BorrowingDialog(std::function<LoanTerms()> terms, std::function<ScenarioInput()> scenario,
                                 QWidget* parent)
    : QDialog(parent), terms_(std::move(terms)), scenario_(std::move(scenario))
{
    setWindowTitle(QStringLiteral("借入可能額・返済期間"));
    setAccessibleName(QStringLiteral("借入可能額・返済期間"));
    // Closing this dialog must not count as closing the application's last window.
    setAttribute(Qt::WA_QuitOnClose, false);

    Question = new QComboBox(this);
    Question->addItems({QStringLiteral("借入可能額"), QStringLiteral("返済回数")});
    Question->setAccessibleName(QStringLiteral("求めるもの"));
    FromIncome = new QRadioButton(QStringLiteral("年収から(&I)"), this);
    FromIncome->setAccessibleName(QStringLiteral("年収から"));
    FromBudget = new QRadioButton(QStringLiteral("毎月の予算から(&M)"), this);
    FromBudget->setAccessibleName(QStringLiteral("毎月の予算から"));
    // Set before the signals are connected, so that it does not run Solve on a half-built dialog.
    FromIncome->setChecked(true);
    Income = new QLineEdit(this);
    Burden = new QLineEdit(this);
    OtherRepayments = new QLineEdit(this);
    OtherRepayments->setPlaceholderText(QStringLiteral("0"));
    Budget = new QLineEdit(this);
    Step = new QLineEdit(QStringLiteral("10000"), this);
    Answer = new QLabel(this);
    Answer->setWordWrap(true);
    Answer->setAccessibleName(QStringLiteral("答え"));
    Message = NewErrorLabel(this, QStringLiteral("入力の誤り"));
    UseButton = new QPushButton(this);
    // Buttons in a QDialog are auto-default; left so, Enter in an entry would press one of them.
    UseButton->setAutoDefault(false);
    CloseButton = new QPushButton(QStringLiteral("閉じる"), this);
    CloseButton->setAutoDefault(false);

    auto* form = new QFormLayout;
    // The buddy lets the label's mnemonic move the focus to the field. The accessible name is
    // given apart from the label, without the mnemonic and with the unit.
    const auto row = [&](const QString& label, QWidget* field, const QString& name, const QString& unit) {
        field->setAccessibleName(name);
        auto* text = new QLabel(label, this);
        text->setBuddy(field);
        auto* line = new QHBoxLayout;
        line->addWidget(field);
        if (!unit.isEmpty())
            line->addWidget(new QLabel(unit, this));
        line->addStretch();
        form->addRow(text, line);
    };
    row(QStringLiteral("求めるもの(&Q)"), Question, QStringLiteral("求めるもの"), {});
    form->addRow(FromIncome);
    row(QStringLiteral("年収(&Y)"), Income, QStringLiteral("年収（円）"), QStringLiteral("円"));
    row(QStringLiteral("返済負担率(&R)"), Burden, QStringLiteral("返済負担率（％）"), QStringLiteral("％"));
    row(QStringLiteral("他の借入の年間返済額(&O)"), OtherRepayments, QStringLiteral("他の借入の年間返済額（円）"),
        QStringLiteral("円"));
    form->addRow(FromBudget);
    row(QStringLiteral("毎月の返済額(&B)"), Budget, QStringLiteral("毎月の返済額（円）"), QStringLiteral("円"));
    row(QStringLiteral("借入額の刻み(&S)"), Step, QStringLiteral("借入額の刻み（円）"), QStringLiteral("円"));
    // Room for eleven digits and the frame around them.
    for (QLineEdit* box : {Income, Burden, OtherRepayments, Budget, Step})
        box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QString(11, QLatin1Char('0'))) + 12);
    // The ratio's box shows the default it uses, whole.
    int placeholder = 0;
    // One income on either side of the 4,000,000 threshold gives both wordings of the placeholder;
    // the box takes the wider.
    for (const std::int64_t income : {0, 4'000'000})
        placeholder = std::max(placeholder, Burden->fontMetrics().horizontalAdvance(BurdenPlaceholder(income)));
    Burden->setMinimumWidth(placeholder + 12);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(UseButton);
    buttons->addStretch();
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("金利・返済回数・日付は今の条件で、元利均等返済・毎月返済として求めます"), this));
    layout->addLayout(form);
    layout->addWidget(Answer);
    layout->addWidget(Message);
    layout->addLayout(buttons);

    // RunHandler wraps the slot because Solve catches Error and lets other exceptions through.
    const auto solve = [this] { Application::RunHandler([this] { Solve(); }); };
    for (QLineEdit* box : {Income, Burden, OtherRepayments, Budget, Step})
        connect(box, &QLineEdit::textChanged, this, solve);
    // Switching the source toggles both buttons, so Solve runs for both signals; running it again
    // on the same entries gives the same result.
    for (QRadioButton* from : {FromIncome, FromBudget})
        connect(from, &QRadioButton::toggled, this, solve);
    connect(Question, &QComboBox::currentIndexChanged, this, solve);
    // These three boxes and FromIncome are what IncomeInput reads, so the signal tells a listener
    // to ask it again. Budget and Step do not affect it.
    for (QLineEdit* box : {Income, Burden, OtherRepayments})
        connect(box, &QLineEdit::textChanged, this, &BorrowingDialog::incomeChanged);
    connect(FromIncome, &QRadioButton::toggled, this, &BorrowingDialog::incomeChanged);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
    connect(UseButton, &QPushButton::clicked, this, [this] {
        if (!answer_)
            return;
        // The meaning of answer_ depends on the question. They agree because a change of question
        // runs Solve, which replaces or clears answer_.
        if (Question->currentIndex() == 0)
            emit principalChosen(*answer_);
        else
            emit paymentsChosen(static_cast<std::int32_t>(*answer_));
    });
    // Sets the button's text, the enabled boxes and the first answer. It calls terms_ and
    // scenario_, so both must already work while the dialog is being constructed.
    Solve();
}

// Hands the texts over unparsed, with the monthly budget left empty; a malformed income is
// therefore the caller's to handle. None is returned when the budget is the source or no income is
// entered.
std::optional<BudgetInput> BorrowingDialog::IncomeInput() const
{
    if (!FromIncome->isChecked() || Income->text().isEmpty())
        return std::nullopt;
    return BudgetInput{{}, Income->text().toStdString(), Burden->text().toStdString(),
                       OtherRepayments->text().toStdString()};
}

// Works from the widgets' present state alone, so it can be called at any time. An input error
// goes to Message, while a budget too small for any answer is explained in Answer; both return
// false with the button disabled.
bool BorrowingDialog::Solve()
{
    const bool principal = Question->currentIndex() == 0;
    UseButton->setText(principal ? QStringLiteral("借入金額に入れる(&U)") : QStringLiteral("返済回数に入れる(&U)"));
    UseButton->setAccessibleName(principal ? QStringLiteral("借入金額に入れる") : QStringLiteral("返済回数に入れる"));
    for (QLineEdit* box : {Income, Burden, OtherRepayments})
        box->setEnabled(FromIncome->isChecked());
    Budget->setEnabled(FromBudget->isChecked());
    Step->setEnabled(principal);
    // Cleared before anything can raise, so that the early returns below leave nothing to use.
    answer_.reset();
    UseButton->setEnabled(false);
    Describe(Message, {});
    // The default ratio as the income stands.
    std::int64_t income = 0;
    // A malformed income counts as 0 for the placeholder. The error is dropped here because
    // ReadBudget gets the same text below when income is the source.
    try {
        income = Income->text().isEmpty() ? 0 : ParseInteger(Income->text().toStdString());
    } catch (const Error&) {
    }
    Burden->setPlaceholderText(BurdenPlaceholder(income));
    try {
        // Inside the try block, so that an error in the window's own terms is shown in this dialog
        // too.
        const LoanTerms terms = terms_();
        // One source is filled and the other left empty, so text in a disabled box has no effect
        // on the answer.
        const BudgetInput input = FromIncome->isChecked()
                                      ? BudgetInput{{}, Income->text().toStdString(), Burden->text().toStdString(),
                                                    OtherRepayments->text().toStdString()}
                                      : BudgetInput{Budget->text().toStdString(), {}, {}, {}};
        // Qualified because the member Budget, a line edit, hides the type's name here.
        const hensai::Budget budget = ReadBudget(input);
        // Its result is not used: a scenario that cannot be solved for has to arrive as an
        // exception, before any solving starts.
        CheckSolvable(RepaymentMethod::LevelPayment, terms, scenario_());
        if (principal) {
            // Read for this question alone, so a malformed step does not block 返済回数.
            const std::int32_t step = ReadStep(Step->text().toStdString());
            const PrincipalAnswer answer = SolvePrincipal(terms, budget, step);
            // Even one step is too much for the budget. The payment quoted is the one for that
            // smallest loan.
            if (!answer.principal) {
                Describe(Answer, QStringLiteral("借りられません: 最小の %1 円でも毎月の返済額 %2 円が予算 %3 円を超えます")
                                 .arg(AmountText(step), AmountText(answer.payment),
                                      AmountText(static_cast<double>(budget.monthly))));
                return false;
            }
            answer_ = *answer.principal;
            Describe(Answer, QStringLiteral("借入可能額 %1 円 (毎月 %2 円, 予算 %3 円%4)")
                             .arg(AmountText(static_cast<double>(*answer.principal)), AmountText(answer.payment),
                                  AmountText(static_cast<double>(budget.monthly)),
                                  answer.burdenTenths ? QStringLiteral(", 返済負担率 ") + Tenths(*answer.burdenTenths)
                                                      : QString()));
        } else {
            const PaymentsAnswer answer = SolvePayments(terms, budget);
            if (!answer.payments) {
                // The integer fills %1 first; the call with two strings then fills the markers
                // left, %2 and %3.
                Describe(Answer, QStringLiteral("返せません: 最長の %1 回でも毎月の返済額 %2 円が予算 %3 円を超えます")
                                 .arg(terms.Kaisuu)
                                 .arg(AmountText(answer.payment), AmountText(static_cast<double>(budget.monthly))));
                return false;
            }
            answer_ = *answer.payments;
            QString text = QStringLiteral("返済回数 %1 回 (%2 完済, 毎月 %3 円, 予算 %4 円")
                               .arg(*answer.payments)
                               .arg(QString::fromStdString(DateText(answer.last)), AmountText(answer.payment),
                                    AmountText(static_cast<double>(budget.monthly)));
            // A ratio needs an income to compare with, so a plain monthly budget gets none.
            if (budget.income)
                text += QStringLiteral(", 返済負担率 ") +
                        Tenths(BurdenTenths(budget, 12, answer.payment));
            Describe(Answer, text + QStringLiteral(")"));
        }
        UseButton->setEnabled(true);
        return true;
    } catch (const Error& error) {
        // Removes the previous answer, which would otherwise stand beside the refusal.
        Describe(Answer, {});
        ShowRefusal(Message, QString::fromStdString(error.what()));
        return false;
    }
}

}  // namespace hensai
