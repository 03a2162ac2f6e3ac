/*
 * Exposes the string returned by a callback as read-only text, both as the widget's description
 * and value and through the text interface. The callback runs anew at each request, so nothing is
 * cached here and the answers follow its current result.
 */
#include "ui/listing/accessible_text.h"

namespace hensai {

AccessibleText::AccessibleText(QWidget* widget, QAccessible::Role role, std::function<QString()> text)
    : QAccessibleWidget(widget, role), text_(std::move(text))
{
}

void* AccessibleText::interface_cast(QAccessible::InterfaceType type)
{
    // The text interface is a second base, so its own address must be handed out, not that of
    // this.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString AccessibleText::text(QAccessible::Text type) const
{
    if (type == QAccessible::Description || type == QAccessible::Value)
        return text_();
    return QAccessibleWidget::text(type);
}

void AccessibleText::selection(int, int* startOffset, int* endOffset) const { *startOffset = *endOffset = 0; }

QString AccessibleText::text(int startOffset, int endOffset) const
{
    return text_().mid(startOffset, endOffset - startOffset);
}

int AccessibleText::characterCount() const { return static_cast<int>(text_().size()); }

// The whole text is one run without attributes, whatever the offset.
QString AccessibleText::attributes(int, int* startOffset, int* endOffset) const
{
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

}  // namespace hensai
