/*
 * Shows how far long work has come, with a button that only emits a stop request. Start resets the
 * count and the clock, SetDone updates the bar and may reveal the strip, and Finish ends the run.
 * A valid clock means work is under way.
 */
#include "ui/listing/progress_strip.h"

#include <QHBoxLayout>
#include <QLocale>

namespace hensai {

QString ProgressText(std::int64_t done, std::int64_t total, const QString& unit)
{
    const QLocale locale;
    return QStringLiteral("%1 / %2 %3").arg(locale.toString(static_cast<qlonglong>(done)),
                                            locale.toString(static_cast<qlonglong>(total)), unit);
}

ProgressStrip::ProgressStrip(QWidget* parent)
    : QFrame(parent), bar_(new QProgressBar(this)), stop_(new QPushButton(QStringLiteral("中止"), this))
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    stop_->setAutoDefault(false);
    stop_->setAccessibleName(QStringLiteral("中止"));
    bar_->setAccessibleName(QStringLiteral("進行状況"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(bar_, 1);
    layout->addWidget(stop_);
    connect(stop_, &QPushButton::clicked, this, &ProgressStrip::stopRequested);
    // An explicit hide keeps the strip down when its parent is shown.
    hide();
}

void ProgressStrip::Start(std::int64_t total, const QString& unit)
{
    total_ = total;
    unit_ = unit;
    // Row counts fit an int: at most 2,147,483,647.
    bar_->setRange(0, static_cast<int>(total));
    SetDone(0);
    started_.start();
}

void ProgressStrip::SetDone(std::int64_t done)
{
    bar_->setValue(static_cast<int>(done));
    bar_->setFormat(ProgressText(done, total_, unit_));
    // No timer reveals the strip, only a report: one at 499 ms leaves it hidden, one at 500 shows
    // it.
    if (isHidden() && started_.isValid() && started_.elapsed() >= kDelayMs)
        show();
}

void ProgressStrip::Finish()
{
    started_.invalidate();
    if (!held_)
        hide();
}

ProgressStrip::Hold::~Hold()
{
    strip_->held_ = false;
    // A Start during the hold made the clock valid again, so the strip stays.
    if (!strip_->started_.isValid())
        strip_->hide();
}

}  // namespace hensai
