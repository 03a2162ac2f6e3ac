#include "ui/print/dialog_fit.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWindow>

#include <algorithm>

namespace hensai {

namespace {

// Whether `dialog` is `owner` or stands over it, however many dialogs up.
bool OpenedFrom(const QWidget* dialog, const QDialog& owner)
{
    for (const QWidget* at = dialog; at != nullptr; at = at->parentWidget())
        if (at == &owner)
            return true;
    return false;
}

// Called as `dialog` is shown, its size set and its place not yet.
void FitOnScreen(QDialog& dialog)
{
    QWidget* const under = dialog.parentWidget() != nullptr ? dialog.parentWidget()->window() : nullptr;
    // The dialog's own frame is known only once the window manager has
    // framed it: the window it stands over has the same.
    const QWidget& framed = under != nullptr ? *under : dialog;
    const QMargins frame = framed.windowHandle() != nullptr ? framed.windowHandle()->frameMargins() : QMargins();
    const QRect area = framed.screen()->availableGeometry();
    const int room = area.height() - frame.top() - frame.bottom();
    auto* column = qobject_cast<QBoxLayout*>(dialog.layout());
    if (dialog.height() <= room || column == nullptr)
        return;

    auto* scroll = new QScrollArea(&dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes on through the contents, not to the scroll area itself.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* contents = new QWidget;
    auto* inner = new QVBoxLayout(contents);
    inner->setContentsMargins(QMargins());
    inner->setSpacing(column->spacing());
    // In the dialog before the widgets move, so that their Tab order stays.
    scroll->setWidget(contents);
    int first = -1;
    for (int i = 0; i < column->count();) {
        QWidget* widget = column->itemAt(i)->widget();
        if (widget == nullptr || qobject_cast<QDialogButtonBox*>(widget) != nullptr) {
            ++i;
            continue;
        }
        if (first < 0)
            first = i;
        const bool shown = !widget->isHidden();
        column->removeWidget(widget);
        inner->addWidget(widget);
        widget->setVisible(shown);
    }
    column->insertWidget(std::max(first, 0), scroll);
    scroll->show();
    QObject::connect(qApp, &QApplication::focusChanged, scroll, [scroll](QWidget*, QWidget* now) {
        if (now != nullptr && scroll->widget()->isAncestorOf(now))
            scroll->ensureWidgetVisible(now);
    });

    // As wide as before with room for the scroll bar, over the middle of
    // the window it belongs to.
    const int width = std::min(dialog.width() + scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll),
                               area.width() - frame.left() - frame.right());
    const int outerWidth = width + frame.left() + frame.right();
    const int middle = under != nullptr ? under->frameGeometry().center().x() : area.center().x();
    const QPoint outer(std::clamp(middle - outerWidth / 2, area.left(), area.left() + area.width() - outerWidth), area.top());
    // The layout's least size, the whole contents until now, taken again.
    column->activate();
    // The client area placed inside the frame: a position given for the
    // frame is at times taken for the client area's before the window
    // manager has framed the dialog, its title bar then above the screen.
    dialog.setGeometry(QRect(outer + QPoint(frame.left(), frame.top()), QSize(width, room)));
}

}  // namespace

FitDialogsOnScreen::FitDialogsOnScreen(QDialog& owner) : owner_(owner)
{
    qApp->installEventFilter(this);
}

bool FitDialogsOnScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog != nullptr && dialog->isWindow() && OpenedFrom(dialog, owner_))
            FitOnScreen(*dialog);
    }
    return false;
}

}  // namespace hensai
