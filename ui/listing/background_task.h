// Work the window waits for, run on a thread of its own: until half a
// second has passed input waits; then a progress dialog shows the count
// done with 中止.
#pragma once

#include <QString>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>

namespace hensai {

// Runs work(done) on a thread and returns when it has ended; raises what it
// raised. 中止 sets `stop`, which the work watches; `total` is what `done`
// counts up to.
void RunWithProgress(QWidget* window, const QString& title, std::int64_t total, std::atomic<bool>& stop,
                     const std::function<void(std::atomic<std::int64_t>& done)>& work,
                     const QString& unit = QStringLiteral("行"));

}  // namespace hensai
