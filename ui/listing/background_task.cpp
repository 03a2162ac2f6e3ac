/*
 * Runs the work on a worker thread while the calling thread keeps an event loop turning, so the
 * call blocks its caller but not the display. The two sides share the done counter, the ended flag
 * and the caller's stop flag. A timer reads the counter to update the dialog. Cancelling only sets
 * stop; the loop still waits for the work to return by itself.
 */
#include "ui/listing/background_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTimer>

#include <exception>
#include <limits>
#include <thread>

#include "ui/listing/progress_strip.h"

namespace hensai {

void RunWithProgress(QWidget* window, const QString& title, std::int64_t total, std::atomic<bool>& stop,
                     const std::function<void(std::atomic<std::int64_t>& done)>& work, const QString& unit)
{
    std::atomic<std::int64_t> done{0};
    std::atomic<bool> ended{false};
    std::exception_ptr error;

    // An exception leaving a thread's function would end the program, so it is kept and raised
    // again on the calling thread.
    std::thread worker([&] {
        try {
            work(done);
        } catch (...) {
            error = std::current_exception();
        }
        ended = true;
        // Wakes the waiting loop below.
        QMetaObject::invokeMethod(qApp, [] {}, Qt::QueuedConnection);
    });

    // The bar counts in int: a total of 3,000,000,000 gives a bar that is full at 2,147,483,647,
    // while the label keeps showing the real count.
    const int range = static_cast<int>(std::min<std::int64_t>(total, std::numeric_limits<int>::max()));
    QProgressDialog progress(ProgressText(0, total, unit), QStringLiteral("中止"), 0, range, window);
    progress.setWindowTitle(title);
    progress.setWindowModality(Qt::WindowModal);
    // Otherwise the dialog would reset itself on reaching its maximum, even with the work still
    // running.
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setMinimumDuration(std::numeric_limits<int>::max());  // shown below, by our own clock
    QObject::connect(&progress, &QProgressDialog::canceled, [&stop] { stop = true; });
    // The bar is named for the work, for screen readers.
    if (auto* bar = progress.findChild<QProgressBar*>())
        bar->setAccessibleName(title + QStringLiteral("の進み具合"));

    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const std::int64_t count = done.load(std::memory_order_relaxed);
        progress.setLabelText(ProgressText(count, total, unit));
        progress.setValue(static_cast<int>(std::min<std::int64_t>(count, range)));
        if (!progress.isVisible() && clock.elapsed() >= ProgressStrip::kDelayMs)
            progress.show();
    });
    tick.start(50);

    // Until the progress shows, input waits: the window must not change
    // under the work, nor start a second one.
    while (!ended) {
        QEventLoop::ProcessEventsFlags flags = QEventLoop::WaitForMoreEvents;
        if (!progress.isVisible())
            flags |= QEventLoop::ExcludeUserInputEvents;
        QCoreApplication::processEvents(flags);
    }
    // The worker uses this function's locals by reference, so it must have ended before they go
    // away.
    worker.join();
    if (error)
        std::rethrow_exception(error);
}

}  // namespace hensai
