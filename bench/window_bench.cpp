// Timings of the window, run under a display (Xvfb will do):
//   window_bench press            default press of each button, click to listing painted
//   window_bench first-rows       2,147,483,647 payments: click to the first rows painted, and the
//                                 longest stall of the event loop while the work runs
//   window_bench big-press        2,147,483,647 equal-principal payments to the end: memory above
//                                 the idle window, then a jump to the last line and its paint
//   window_bench what-if          2,147,483,647 payments with a prepayment: click to the summary's
//                                 first figures, the longest stall with the yearly table and with
//                                 the chart shown, memory as the three schedules run, and the
//                                 chart's sampling at 2^31 rows against 120
//   window_bench reviews          2,147,483,647 payments under the 5-year rules, a review every five
//                                 years (35,791,394): the press to its end, the longest stall of the
//                                 event loop, memory above the idle window, and 概要's line
//   window_bench rises            2,147,483,647 payments in the 金利上昇 view: the longest stall of the
//                                 event loop while its schedules are worked out, and 中止
//   window_bench save CLI         saving 10,000,000 rows against hensai-cli -o for the same bytes
//   window_bench startup hensai   start-up of the program's window, exits once it is painted
//   window_bench startup bare     the same for a bare Qt window, for comparison
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPdfWriter>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ui/application.h"
#include "ui/form/form_loan.h"
#include "ui/print/print_document.h"
#include "ui/print/print_listing.h"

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

double ResidentMegabytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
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

// The longest gap between the turns of the event loop over `ms` milliseconds.
double LongestStall(int ms)
{
    QElapsedTimer clock;
    clock.start();
    double longest = 0;
    qint64 last = clock.nsecsElapsed();
    while (clock.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, (now - last) / 1e6);
        last = now;
    }
    return longest;
}

int FirstRows(TFormLoan& form)
{
    // Ticks keep the loop turning, so that a gap measures a stall, not idleness.
    QTimer tick;
    tick.start(1);
    form.EditKaisuu->setText("2147483647");
    form.EditRiritsu->setText("0.0001");  // level payments of that many rows need a small rate
    for (QPushButton* button : {form.ButtonGanriKintou, form.ButtonGankinKintou}) {
        const double ms = TimedPress(form, button);
        const double stall = LongestStall(3000);
        std::printf("%s of 2,147,483,647 payments: first rows painted %.2f ms after the click; "
                    "longest event-loop stall over 3 s of work %.2f ms; %lld rows done\n",
                    button->text().toUtf8().constData(), ms, stall,
                    static_cast<long long>(form.MemoHensai->LineCount() - 1));
        form.StopPress();
    }
    return 0;
}

int Rises(TFormLoan& form)
{
    QTimer tick;
    tick.start(1);
    form.EditKaisuu->setText("2147483647");
    form.ButtonGankinKintou->click();
    QElapsedTimer clock;
    clock.start();
    form.Results->ShowView(hensai::ResultViews::RisePage);
    hensai::RiseView* rises = form.Results->Rises;
    const double shown = clock.nsecsElapsed() / 1e6;
    const double stall = LongestStall(3000);
    clock.restart();
    rises->Progress->StopButton()->click();
    const double stopped = clock.nsecsElapsed() / 1e6;
    std::printf("金利上昇 of 2,147,483,647 payments: view shown and its work started in %.2f ms; longest event-loop "
                "stall over 3 s of its work %.2f ms (with the press's own); 中止 %.2f ms\n",
                shown, stall, stopped);
    form.StopPress();
    return 0;
}

int BigPress(TFormLoan& form)
{
    const double idle = ResidentMegabytes();
    form.EditKaisuu->setText("2147483647");
    QElapsedTimer clock;
    clock.start();
    form.ButtonGankinKintou->click();
    double highest = 0;
    while (form.PressRunning()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        highest = std::max(highest, ResidentMegabytes());
    }
    std::printf("equal principal of 2,147,483,647 payments: %.1f s, %lld lines, resident %.1f MB idle, "
                "highest %.1f MB (+%.1f MB), peak %.1f MB\n",
                clock.elapsed() / 1000.0, static_cast<long long>(form.MemoHensai->LineCount()), idle, highest,
                highest - idle, PeakMegabytes());

    std::vector<double> times;
    for (int i = 0; i < 21; ++i) {
        form.MemoHensai->ScrollToLine(0);
        QApplication::processEvents();
        QElapsedTimer jump;
        jump.start();
        QTest::keyClick(form.MemoHensai, Qt::Key_End, Qt::ControlModifier);
        form.MemoHensai->viewport()->repaint();
        times.push_back(jump.nsecsElapsed() / 1e6);
    }
    std::printf("jump to the end of the listing and paint it: median %.2f ms, max %.2f ms\n", Median(times),
                *std::max_element(times.begin(), times.end()));
    return 0;
}

// 2,147,483,647 payments at 0.0001 % (level payments of that many rows need
// a small rate) with one event of the events dialog's kind `kind`.
void EnterLongestLoan(TFormLoan& form, int kind, const char* year, const char* month, const char* value)
{
    form.EditKaisuu->setText("2147483647");
    form.EditRiritsu->setText("0.0001");
    hensai::EventsDialog& events = *form.DialogKuriageKinri;
    events.EntryKind->setCurrentIndex(kind);
    events.EntryYear->setText(year);
    events.EntryMonth->setText(month);
    events.EntryValue->setText(value);
    events.AddEntry();
}

int Reviews(TFormLoan& form)
{
    QTimer tick;
    tick.start(1);
    const double idle = ResidentMegabytes();
    // A payment of 0 yen that the rise leaves short of the interest: every
    // review is held to its cap, which Int(0 × 1.25) keeps at 0.
    EnterLongestLoan(form, 1, "2005", "10", "0.0003");  // 金利変更
    form.DialogKuriageKinri->FiveYearRule->setChecked(true);
    QElapsedTimer clock;
    clock.start();
    form.ButtonGanriKintou->click();
    double longest = 0;
    double highest = 0;
    qint64 last = clock.nsecsElapsed();
    while (form.PressRunning() || !form.Results->ComparisonsFinished()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, (now - last) / 1e6);
        last = now;
        highest = std::max(highest, ResidentMegabytes());
    }
    form.Results->Refresh();
    const QString figures = form.Results->Summary->Figures();
    const qsizetype rules = figures.indexOf(QStringLiteral("5年ルール"));
    std::printf("level payments of 2,147,483,647 under the 5-year rules, to the end with its comparisons: %.1f s, "
                "longest event-loop stall %.2f ms, resident %.1f MB idle, highest %.1f MB (+%.1f MB), peak %.1f MB\n"
                "  %s\n",
                clock.elapsed() / 1000.0, longest, idle, highest, highest - idle, PeakMegabytes(),
                figures.mid(rules, figures.indexOf(QLatin1Char('\n'), rules) - rules).toUtf8().constData());
    return 0;
}

int WhatIf(TFormLoan& form)
{
    QTimer tick;
    tick.start(1);
    const double idle = ResidentMegabytes();
    EnterLongestLoan(form, 0, "2010", "1", "1000000");  // 繰上返済
    for (QPushButton* button : {form.ButtonGanriKintou, form.ButtonGankinKintou}) {
        QElapsedTimer clock;
        clock.start();
        button->click();
        const double clicked = clock.nsecsElapsed() / 1e6;
        while (!form.Results->Summary->Figures().contains(QStringLiteral("総返済額")))
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        form.Results->Summary->repaint();
        const double first = clock.nsecsElapsed() / 1e6;
        form.Results->ShowView(hensai::ResultViews::YearlyPage);
        QTest::keyClick(form.Results->Yearly, Qt::Key_End, Qt::ControlModifier);
        const double yearlyStall = LongestStall(3000);
        form.Results->ShowView(hensai::ResultViews::ChartPage);
        const double chartStall = LongestStall(3000);
        std::printf("%s of 2,147,483,647 payments with a prepayment: first figures %.2f ms after the click (%.2f ms in the click); "
                    "longest stall with the yearly table at its end %.2f ms, with the chart %.2f ms; "
                    "%lld rows done, %lld years shown; resident %.1f MB (+%.1f MB over idle)\n",
                    button->text().toUtf8().constData(), first, clicked, yearlyStall, chartStall,
                    static_cast<long long>(form.MemoHensai->Listing()->RowsDone()),
                    static_cast<long long>(form.Results->Yearly->LineCount() - 1), ResidentMegabytes(),
                    ResidentMegabytes() - idle);
        form.StopPress();
        form.Results->ShowView(hensai::ResultViews::ListingPage);
    }
    // Sampling a long schedule costs what a short one does.
    for (const char* rows : {"120", "2147483647"}) {
        form.EditKaisuu->setText(rows);
        form.ButtonGankinKintou->click();
        LongestStall(rows[1] == '2' ? 120 : 2000);
        form.StopPress();
        std::vector<double> times;
        for (int i = 0; i < 21; ++i) {
            QElapsedTimer clock;
            clock.start();
            (void)hensai::SampleBalance(*form.MemoHensai->Listing(), hensai::ChartView::kBalanceSamples);
            (void)hensai::SampleYears(hensai::YearlyLines(form.MemoHensai->Listing()), hensai::ChartView::kYearSamples);
            times.push_back(clock.nsecsElapsed() / 1e6);
        }
        std::printf("chart samples of %s payments (%lld rows done): median %.3f ms\n", rows,
                    static_cast<long long>(form.MemoHensai->Listing()->RowsDone()), Median(times));
    }
    return 0;
}

double SecondsOf(const std::function<void()>& action)
{
    QElapsedTimer clock;
    clock.start();
    action();
    return clock.nsecsElapsed() / 1e9;
}

int Save(TFormLoan& form, const char* cli)
{
    form.EditKaisuu->setText("10000000");
    form.ButtonGankinKintou->click();
    while (form.PressRunning())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    const std::string window = "/tmp/hensai-bench-window.txt";
    const std::string command = "/tmp/hensai-bench-cli.txt";
    std::vector<double> ratios;
    for (int i = 0; i < 5; ++i) {
        const double saving = SecondsOf([&] {
            hensai::ListingSave save(window, form.MemoHensai->Listing(), hensai::ListingFormat::TextCp932);
            save.Run(&form);
        });
        const double cliTime = SecondsOf([&] {
            QProcess::execute(cli, {"--method", "equal", "--payments", "10000000", "-o",
                                    QString::fromStdString(command)});
        });
        ratios.push_back(saving / cliTime);
        std::printf("saving 10,000,000 rows: window %.3f s, hensai-cli -o %.3f s, ratio %.2f\n", saving, cliTime,
                    saving / cliTime);
    }
    std::printf("median ratio %.2f\n", Median(ratios));
    ::unlink(window.c_str());
    ::unlink(command.c_str());
    return 0;
}

// The PDF of a listing of `payments` rows: the time to the file and the peak memory.
void PdfOf(TFormLoan& form, const char* payments, const char* what)
{
    form.EditKaisuu->setText(payments);
    form.ButtonGankinKintou->click();
    while (form.PressRunning())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    const std::string path = "/tmp/hensai-bench.pdf";
    std::vector<double> times;
    std::int64_t pages = 0;
    for (int i = 0; i < 3; ++i) {
        hensai::PrintOptions options;
        times.push_back(SecondsOf([&] {
            hensai::PrintContent content = hensai::GatherPrintContent(
                {form.MemoHensai->Listing(), form.Inputs(), form.Results}, options);
            QPdfWriter probe(QStringLiteral("/dev/null"));
            hensai::UseA4(probe);
            pages = hensai::PrintDocument(content, probe).PageCount();
            hensai::SavePdf(&form, path, std::move(content));
        }));
    }
    std::printf("PDF of %s (%lld pages): median %.3f s, peak memory %.1f MiB\n", what, static_cast<long long>(pages),
                Median(times), PeakMegabytes());
    ::unlink(path.c_str());
}

int Pdf(TFormLoan& form)
{
    PdfOf(form, "1000", "1,000 rows");
    // Near 2,000 pages of the table (about 68 rows and their years'
    // subtotals a page): the most a document may have.
    PdfOf(form, "135000", "135,000 rows");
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
    if (std::strcmp(mode, "first-rows") == 0)
        return FirstRows(form);
    if (std::strcmp(mode, "big-press") == 0)
        return BigPress(form);
    if (std::strcmp(mode, "what-if") == 0)
        return WhatIf(form);
    if (std::strcmp(mode, "reviews") == 0)
        return Reviews(form);
    if (std::strcmp(mode, "rises") == 0)
        return Rises(form);
    if (std::strcmp(mode, "save") == 0 && argc > 2)
        return Save(form, argv[2]);
    if (std::strcmp(mode, "pdf") == 0)
        return Pdf(form);
    std::fprintf(stderr,
                 "usage: window_bench press|first-rows|big-press|what-if|reviews|rises|save CLI|pdf|startup hensai|startup bare\n");
    return 2;
}
