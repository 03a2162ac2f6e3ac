// The program's one window: the loan's terms and four buttons on the left,
// the repayment listing on the right.
#pragma once

#include <QButtonGroup>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "calc/terms/loan_terms.h"
#include "calc/schedule/schedule.h"
#include "calc/text/plan_file.h"
#include "ui/what_if/borrowing_dialog.h"
#include "ui/what_if/costs_dialog.h"
#include "ui/what_if/deduction_dialog.h"
#include "ui/what_if/events_dialog.h"
#include "ui/listing/listing_computation.h"
#include "ui/listing/listing_save.h"
#include "ui/listing/listing_view.h"
#include "ui/listing/progress_strip.h"
#include "ui/what_if/result_views.h"
#include "ui/print/print_listing.h"

namespace hensai {

// The raised bevel of the window's panels.
void MakeRaisedPanel(QFrame* panel);

class TFormLoan : public QWidget {
    Q_OBJECT

public:
    explicit TFormLoan(QWidget* parent = nullptr);

    // Centres the window on its screen and shows it.
    void ShowCentred();

    QFrame* PanelSousaban;
    ListingView* MemoHensai;
    QPushButton* ButtonClose;
    QPushButton* ButtonGanriKintou;
    QPushButton* ButtonGankinKintou;
    QFrame* PanelGankin;
    QLineEdit* EditGankin;
    QFrame* PanelRiritsu;
    QLineEdit* EditRiritsu;
    QFrame* PanelKikan;
    QLineEdit* EditKaisuu;
    QFrame* PanelKubun;
    QGroupBox* RadioGroupKubun;
    QFrame* PanelKariire;
    QLineEdit* EditKariireNen;
    QLineEdit* EditKariireTsuki;
    QLineEdit* EditKariireHi;
    QFrame* PanelSyokai;
    QLineEdit* EditSyokaiNen;
    QLineEdit* EditSyokaiTsuki;
    QLineEdit* EditSyokaiHi;
    QPushButton* ButtonHozon;
    QFileDialog* SaveDialog = nullptr;  // made anew for each save

    // The radio group's items, 0 "毎月" and 1 "年２回".
    QButtonGroup* RadioGroupKubunItems;

    // What the save dialog proposes next, and its selected filter.
    QString SaveFileName = QStringLiteral("Loan.txt");
    QString SaveFilter;

    void ButtonCloseClick(QObject* Sender);
    void ButtonGankinKintouClick(QObject* Sender);
    void ButtonHozonClick(QObject* Sender);

    void ReadInput();
    // The plan on screen: the texts, the method last pressed (level before
    // any press), the events, the bonus part, the rules and the deduction.
    Plan CurrentPlan() const;
    // Puts a plan back: into the boxes and the dialogs.
    void SetPlan(const Plan& plan);
    // The texts of the input boxes and the selected interval, as ReadInput reads them.
    LoanInputs Inputs() const;
    void MakeGanriKintou();
    void MakeGankinKintou();

    hensai::LoanTerms LoanTerms{};

    // 繰上返済・金利変更: the events the next press works out, kept in the
    // dialog the button opens.
    QPushButton* ButtonKuriageKinri;
    // A window of its own, not a child: the window's controls stay those of the design.
    std::unique_ptr<EventsDialog> DialogKuriageKinri;
    // 住宅ローン控除, opened from the events dialog.
    std::unique_ptr<DeductionDialog> DialogKoujo;
    // 借入可能額・返済期間, opened from the events dialog.
    std::unique_ptr<BorrowingDialog> DialogKariire;
    // 諸費用・年齢, opened from the events dialog.
    std::unique_ptr<CostsDialog> DialogSyohiyou;
    void ButtonKuriageKinriClick(QObject* Sender);
    // The events button's caption without the count: "返済条件(E)…".
    QString EventsButtonCaption() const;
    // Shows `dialog` kept above `over` by the window manager.
    static void OpenAbove(QDialog* dialog, QWidget* over);
    // Puts the events list where it hides the least of the window.
    void PlaceEventsDialog();
    // The summary, the yearly table and the chart, shown after the first press.
    ResultViews* Results;

    // 印刷… (Ctrl+P, and in the listing's menu): the print dialog, once there is a listing.
    QAction* ActionPrint;
    void PrintClick();

    // The progress of a long press, and the way to stop it.
    ProgressStrip* Progress;
    bool PressRunning() const { return running_; }
    // Stops the press being worked out; it ends as a failure part-way would,
    // without an error box.
    void StopPress();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Starts working out the listing in the background; a press that ends
    // quickly is finished before this returns.
    void StartListing(RepaymentMethod method);
    // Takes in the end of the work: the save button, and the error if any.
    void FinishListing();
    void RefreshProgress();
    // Marks the listing and 概要 as made from other terms while the plan on
    // screen differs from the pressed one.
    void ShowWhetherStale();
    // Where the window, frame included, stands when shown: centred, never
    // off the screen's top or left.
    QPoint CentredPosition() const;
    // Makes the window, frame included, 800 × 453 at that place once the
    // frame is known.
    void FitOuterSize();

    std::unique_ptr<ListingComputation> computation_;
    Plan pressPlan_;  // the plan the listing shown was made from
    RepaymentMethod pressMethod_ = RepaymentMethod::EqualPrincipal;
    std::optional<RepaymentMethod> planMethod_;  // of the last press, or of a plan put back
    bool running_ = false;
    bool hozonBeforePress_ = false;
    QTimer* refreshTimer_;
    QShortcut* stopShortcut_;
    ListingSave* activeSave_ = nullptr;
    QObject* enterPressesButton_;
    QTimer* fitFrame_;
    QElapsedTimer frameWait_;

    QFrame* MakeCaptionPanel(int top, int height, const QString& caption);
    QLineEdit* MakeEdit(QFrame* panel, int left, int top, int width, const std::string& text,
                        const QString& accessibleName);
    QPushButton* MakeButton(const QString& caption, int left, int top, int tag, bool enabled,
                            void (TFormLoan::*handler)(QObject*));
    void MakeEventsButton();
};

}  // namespace hensai
