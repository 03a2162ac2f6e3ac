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
