// A panel's caption laid out on the character grid of the fonts the window
// was designed with: every full-width character 12 pixels wide, every
// half-width one 6, from the panel's left edge. The runs of spaces then
// leave exactly the room of the edit boxes laid over the caption, and its
// words stand in the gaps between them, whatever the stand-in font's own
// advances (the IPA Mincho's are 11 and 5.5).
#pragma once

#include <QLabel>

namespace hensai {

class CaptionLabel : public QLabel {
    Q_OBJECT

public:
    static constexpr int kFullWidth = 12;
    static constexpr int kHalfWidth = 6;

    CaptionLabel(const QString& caption, QWidget* panel);

    // Where the character at `index` of the caption starts, from the label's left edge.
    static int CellLeft(const QString& caption, int index);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace hensai
