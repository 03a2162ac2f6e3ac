#include "ui/listing_save.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QTimer>

#include <optional>
#include <thread>

#include "calc/listing_text.h"
#include "calc/records.h"
#include "save/listing_file.h"
#include "ui/progress_strip.h"

namespace hensai {

ListingSave::ListingSave(std::string path, std::shared_ptr<const ComputedListing> listing, ListingFormat format)
    : path_(std::move(path)), listing_(std::move(listing)), format_(format)
{
}

void ListingSave::Run(QWidget* window)
{
    const std::int64_t total = listing_ ? listing_->RowsDone() : 0;
    std::atomic<std::int64_t> rowsWritten{0};
    std::atomic<bool> done{false};
    std::exception_ptr error;

    std::thread writer([&] {
        std::optional<ListingText> text;
        if (listing_)
            text.emplace(listing_->Text(format_));
        std::string headerAlone =
            std::string(format_ == ListingFormat::Csv ? CsvHeaderLine() : MakeHeaderLine()) + "\r\n";
        try {
            WriteListingFile(path_, [&]() -> std::string_view {
                if (stop_)
                    throw SaveStopped();
                if (!text)
                    return std::exchange(headerAlone, std::string());
                const std::string_view piece = text->Next();
                rowsWritten.store(text->RowsMade(), std::memory_order_relaxed);
                return piece;
            });
        } catch (const SaveStopped&) {
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        // Wakes the waiting loop below.
        QMetaObject::invokeMethod(qApp, [] {}, Qt::QueuedConnection);
    });

    QProgressDialog progress(ProgressText(0, total), QStringLiteral("中止"), 0, static_cast<int>(total), window);
    progress.setWindowTitle(QStringLiteral("保存"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setMinimumDuration(std::numeric_limits<int>::max());  // shown below, by our own clock
    QObject::connect(&progress, &QProgressDialog::canceled, [this] { Stop(); });

    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const std::int64_t rows = rowsWritten.load(std::memory_order_relaxed);
        progress.setLabelText(ProgressText(rows, total));
        progress.setValue(static_cast<int>(rows));
        if (!progress.isVisible() && clock.elapsed() >= ProgressStrip::kDelayMs)
            progress.show();
    });
    tick.start(50);

    // Until the progress shows, input waits: the window must not change
    // under a save, nor start a second one.
    while (!done) {
        QEventLoop::ProcessEventsFlags flags = QEventLoop::WaitForMoreEvents;
        if (!progress.isVisible())
            flags |= QEventLoop::ExcludeUserInputEvents;
        QCoreApplication::processEvents(flags);
    }
    writer.join();
    if (error)
        std::rethrow_exception(error);
}

}  // namespace hensai
