/*
 * Paints the caption one character at a time, moving 12 or 6 pixels after each one, so the font's
 * own advances never shift a word.
 */
#include "ui/form/caption_label.h"

#include <QPainter>

namespace hensai {

namespace {
// Anything from 0x80 up takes a full cell: in " 借入" the space takes 6, so 借 starts at 6 and 入 at
// 18.
int CellWidth(QChar c) { return c.unicode() < 0x80 ? CaptionLabel::kHalfWidth : CaptionLabel::kFullWidth; }
}  // namespace

CaptionLabel::CaptionLabel(const QString& caption, QWidget* panel) : QLabel(caption, panel)
{
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

int CaptionLabel::CellLeft(const QString& caption, int index)
{
    int left = 0;
    for (int i = 0; i < index; ++i)
        left += CellWidth(caption[i]);
    return left;
}

void CaptionLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QFontMetrics metrics(font());
    // Vertically centred, as the label would place a line of its own.
    const int baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    const QString caption = text();
    int left = 0;
    for (const QChar c : caption) {
        // A space draws nothing but still moves `left` on.
        if (!c.isSpace())
            painter.drawText(QPoint(left, baseline), QString(c));
        left += CellWidth(c);
    }
}

}  // namespace hensai
