// The fixture of the window's tests: every test function gets a main window
// of its own, shown centred and active, deleted after it.
#pragma once

#include <QApplication>
#include <QtTest>

#include "ui/form/form_loan.h"

class ShownFormTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        form = new hensai::TFormLoan;
        form->ShowCentred();
        QApplication::setActiveWindow(form);
        QVERIFY(QTest::qWaitForWindowActive(form));
    }
    void cleanup() { delete form; }

protected:
    hensai::TFormLoan* form = nullptr;
};

// Types a level loan borrowed 2026/3/27 and first repaid 2026/4/27 into
// the boxes; its options for hensai-cli.
inline QStringList EnterLoanOf2026(hensai::TFormLoan* form, const QString& principal, const QString& rate, const QString& payments)
{
    for (const auto& [box, text] :
         {std::pair{form->EditGankin, principal}, std::pair{form->EditKariireNen, QString("2026")},
          std::pair{form->EditKariireTsuki, QString("3")}, std::pair{form->EditKariireHi, QString("27")},
          std::pair{form->EditRiritsu, rate}, std::pair{form->EditKaisuu, payments},
          std::pair{form->EditSyokaiNen, QString("2026")}, std::pair{form->EditSyokaiTsuki, QString("4")},
          std::pair{form->EditSyokaiHi, QString("27")}})
        box->setText(text);
    return {"--method",     "level", "--principal",  principal, "--rate",      rate,   "--payments",
            payments,       "--borrow-year", "2026", "--borrow-month", "3", "--borrow-day", "27",
            "--first-year", "2026",  "--first-month", "4",      "--first-day", "27"};
}
