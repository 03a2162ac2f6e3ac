// The program's one window: the loan's terms and four buttons on the left,
// the repayment listing on the right.
#pragma once

#include <QButtonGroup>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "calc/loan_terms.h"

namespace hensai {

class TFormLoan : public QWidget {
    Q_OBJECT

public:
    explicit TFormLoan(QWidget* parent = nullptr);

    // Centres the window on its screen and shows it.
    void ShowCentred();

    QFrame* PanelSousaban;
    QPlainTextEdit* MemoHensai;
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
    QFileDialog* SaveDialog = nullptr;  // made when first run

    // The radio group's items, 0 "毎月" and 1 "年２回".
    QButtonGroup* RadioGroupKubunItems;

    // What the save dialog proposes next, and its selected filter.
    QString SaveFileName = QStringLiteral("Loan.txt");
    QString SaveFilter;

    void ButtonCloseClick(QObject* Sender);
    void ButtonGankinKintouClick(QObject* Sender);
    void ButtonHozonClick(QObject* Sender);

    void ReadInput();
    void MakeGanriKintou();
    void MakeGankinKintou();

    hensai::LoanTerms LoanTerms{};

private:
    void CreateSaveDialog();
    QFrame* MakeCaptionPanel(int top, int height, const QString& caption);
    QLineEdit* MakeEdit(QFrame* panel, int left, int top, int width, const std::string& text);
    QPushButton* MakeButton(const QString& caption, int left, int top, int tag, bool enabled,
                            void (TFormLoan::*handler)(QObject*));
};

}  // namespace hensai
