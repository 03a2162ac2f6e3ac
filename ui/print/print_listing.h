// 印刷… and PDF: the options (which sections, which years), Qt's print
// dialog for any printer the system has, and saving a PDF through the one
// writer. Pages are laid out and drawn on a thread of their own, with
// progress and 中止, as saves are.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QSpinBox>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "calc/terms/loan_terms.h"
#include "calc/views/computed_listing.h"
#include "ui/print/print_document.h"
#include "ui/what_if/result_views.h"

namespace hensai {

struct PrintSource;

// What to print, chosen in the print dialog's own tab or before a PDF is saved.
class PrintOptions : public QWidget {
    Q_OBJECT

public:
    explicit PrintOptions(QWidget* parent = nullptr);

    // For page 1: whose schedule and which contract, both optional.
    QLineEdit* Borrower;
    QLineEdit* Contract;
    QCheckBox* Listing;
    QCheckBox* Yearly;
    QCheckBox* Chart;
    QCheckBox* Comparison;  // 比較, when plans are kept
    QCheckBox* Rises;       // 金利上昇, once its table is worked out
    // The listing of these years only, when checked.
    QCheckBox* YearRange;
    QSpinBox* FirstYear;
    QSpinBox* LastYear;
    // Why the years cannot be printed; hidden when they can.
    QLabel* RangeMessage;

    // The years the listing's rows fall in.
    void SetYears(int first, int last);
    // 比較 and 金利上昇 can be chosen once they have something to print.
    void EnableFor(const PrintSource& source);
    // Whether the range chosen holds rows (or none is chosen); the refusal shows beside it.
    bool CheckRange();

signals:
    void rangeChecked(bool printable);

private:
    int firstYear_ = 0;
    int lastYear_ = 0;
};

// What a press printed from: the listing and what the window shows of it.
struct PrintSource {
    std::shared_ptr<const ComputedListing> listing;  // none before the first press
    LoanInputs inputs;  // the texts the press read
    ResultViews* results;
};

// The pages for the choices made; raises ETooManyPages.
PrintContent GatherPrintContent(const PrintSource& source, const PrintOptions& options);

// A4 portrait with 15 mm margins, the layout every document starts from.
void UseA4(QPagedPaintDevice& device);

// Draws the document on a thread of its own, with progress and 中止, into a
// PDF of its own, and only once every page is drawn sends it to the printer
// (or, printing to a file, puts the file in place whole): a stop sends no
// job and leaves no file. Raises EPrintError when CUPS refuses the job.
void PrintOn(QWidget* window, QPrinter& printer, PrintContent content);

// Saves the document as a PDF at `path`, whole or not at all, through the
// writer of every save; raises its errors.
void SavePdf(QWidget* window, const std::string& path, PrintContent content,
             const QString& title = QStringLiteral("保存"));

// 印刷…: the print dialog with the options tab, then the printing.
void PrintWithDialog(QWidget* window, const PrintSource& source);

// A PDF save: the options first (none when cancelled), then the save.
void SavePdfWithOptions(QWidget* window, const std::string& path, const PrintSource& source);

}  // namespace hensai
