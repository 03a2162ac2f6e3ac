// Answers every error box with OK as it opens and keeps its texts, for tests
// whose presses or saves fail on purpose.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

class ErrorBoxes : public QObject {
public:
    QStringList texts;
    ErrorBoxes()
    {
        connect(&poll_, &QTimer::timeout, this, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        poll_.start(10);
    }

private:
    QTimer poll_;
};
