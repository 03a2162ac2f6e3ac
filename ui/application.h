// The application object: start-up settings, the title, and the one place
// where errors raised while an event is handled are caught and shown.
#pragma once

#include <QApplication>
#include <QLocale>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>

namespace hensai {

// The most a box of the window takes: far more than any number needs,
// blanks included; a paste of megabytes would hold the box for minutes.
constexpr int kEditMaxLength = 1 << 20;

class Application : public QApplication {
public:
    Application(int& argc, char** argv);

    // The title shown as every error box's caption.
    static QString Title();

    // Runs an event handler; an error it raises ends it and is shown in the
    // error box, after which the event loop goes on.
    static void RunHandler(const std::function<void()>& handler);

    // The message is UTF-8, as the errors carry it. The box belongs to the
    // main window; a long quoted input is shown cut (ShownMessage).
    static void ShowError(const std::string& message);

    // The window every error box belongs to.
    static void SetMainWindow(QWidget* window);

    // Qt's own texts (its buttons, the print and file dialogs) in the
    // language of `locale`, from Qt's translations, and in Japanese the few
    // its catalogue lacks; false when there are none for it (English stays).
    static bool InstallQtTranslations(const QLocale& locale);

protected:
    // An error that escapes any other event (a paint, a key) ends up in the
    // error box too, never in std::terminate.
    bool notify(QObject* receiver, QEvent* event) override;
};

// The message as the error box shows it: a quoted input (wherever the
// message quotes it) of more than `shown` characters is cut there, with "…"
// where it is cut.
constexpr qsizetype kShownInput = 200;
QString ShownMessage(const QString& message, qsizetype shown = kShownInput);

// The program file's name up to its first ".", all but the first character
// in lower case: /opt/CALC.EXE gives "Calc", rate.table gives "rate".
QString ApplicationTitle(const QString& programPath);

}  // namespace hensai
