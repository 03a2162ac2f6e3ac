// The application object: start-up settings, the title, and the one place
// where errors raised while an event is handled are caught and shown.
#pragma once

#include <QApplication>
#include <QString>

#include <functional>
#include <string>

namespace hensai {

class Application : public QApplication {
public:
    Application(int& argc, char** argv);

    // The title shown as every error box's caption.
    static QString Title();

    // Runs an event handler; an error it raises ends it and is shown in the
    // error box, after which the event loop goes on.
    static void RunHandler(const std::function<void()>& handler);

    // The message is UTF-8, as the errors carry it.
    static void ShowError(const std::string& message);
};

// The program file's name up to its first ".", all but the first character
// in lower case: /opt/CALC.EXE gives "Calc", rate.table gives "rate".
QString ApplicationTitle(const QString& programPath);

}  // namespace hensai
