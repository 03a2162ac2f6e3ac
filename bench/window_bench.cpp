// Timings of the window, run under a display (Xvfb will do):
//   window_bench press            default press of each button, click to listing painted
//   window_bench big-press        level payments of 262,143 payments, with peak memory
//   window_bench startup hensai   start-up of the program's window, exits once it is painted
//   window_bench startup bare     the same for a bare Qt window, for comparison
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ui/application.h"
#include "ui/form_loan.h"

namespace {

using hensai::TFormLoan;

// Clicks and waits until the listing has been painted; returns milliseconds.
double TimedPress(TFormLoan& form, QPushButton* button)
{
    QElapsedTimer timer;
    timer.start();
    button->click();
    form.MemoHensai->viewport()->repaint();
    QApplication::processEvents();
    return timer.nsecsElapsed() / 1e6;
}

double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int Press(TFormLoan& form)
{
    for (QPushButton* button : {form.ButtonGanriKintou, form.ButtonGankinKintou}) {
        std::vector<double> times;
        for (int i = 0; i < 51; ++i)
            times.push_back(TimedPress(form, button));
        std::printf("default press %s: median %.2f ms, max %.2f ms over %zu presses\n",
                    button->text().toUtf8().constData(), Median(times),
                    *std::max_element(times.begin(), times.end()), times.size());
    }
    return 0;
}

int BigPress(TFormLoan& form)
{
    form.EditKaisuu->setText("262143");
    const double before = PeakMegabytes();
    const double ms = TimedPress(form, form.ButtonGanriKintou);
    std::printf("level press of 262,143 payments: %.0f ms, %d lines, peak resident %.0f MB (%.0f MB before)\n", ms,
                static_cast<int>(form.MemoHensai->LineCount()), PeakMegabytes(), before);
    return 0;
}

// Quits as soon as the window has been painted once.
class QuitOnFirstPaint : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return false;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "startup") == 0 && argc > 2 && std::strcmp(argv[2], "bare") == 0) {
        QApplication application(argc, argv);
        QWidget window;
        window.resize(784, 415);
        QuitOnFirstPaint quit;
        window.installEventFilter(&quit);
        window.show();
        return application.exec();
    }

    hensai::Application application(argc, argv);
    TFormLoan form;
    if (std::strcmp(mode, "startup") == 0) {
        QuitOnFirstPaint quit;
        form.installEventFilter(&quit);
        form.ShowCentred();
        return application.exec();
    }
    form.ShowCentred();
    QApplication::processEvents();
    if (std::strcmp(mode, "press") == 0)
        return Press(form);
    if (std::strcmp(mode, "big-press") == 0)
        return BigPress(form);
    std::fprintf(stderr, "usage: window_bench press|big-press|startup hensai|startup bare\n");
    return 2;
}
