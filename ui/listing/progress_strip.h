// The progress of long work: rows done of the total, and 中止 to stop it.
// It shows itself only once the work has run for half a second.
#pragma once

#include <QElapsedTimer>
#include <QFrame>
#include <QProgressBar>
#include <QPushButton>

#include <cstdint>

namespace hensai {

class ProgressStrip : public QFrame {
    Q_OBJECT

public:
    static constexpr int kDelayMs = 500;

    explicit ProgressStrip(QWidget* parent = nullptr);

    // Counted in `unit`: rows, or what else the work counts.
    void Start(std::int64_t total, const QString& unit = QStringLiteral("行"));
    void SetDone(std::int64_t done);
    void Finish();

    // While one piece of work replaces another, the strip stays as it is:
    // hidden only if nothing has started again when the hold ends.
    class Hold {
    public:
        explicit Hold(ProgressStrip* strip) : strip_(strip) { strip_->held_ = true; }
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        ProgressStrip* strip_;
    };

    QPushButton* StopButton() const { return stop_; }
    QProgressBar* Bar() const { return bar_; }

signals:
    void stopRequested();

private:
    QProgressBar* bar_;
    QPushButton* stop_;
    QElapsedTimer started_;
    std::int64_t total_ = 0;
    QString unit_;
    bool held_ = false;
};

// "1,234 / 5,678 行" in the user's locale.
QString ProgressText(std::int64_t done, std::int64_t total, const QString& unit = QStringLiteral("行"));

}  // namespace hensai
