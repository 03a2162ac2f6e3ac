/*
 * Builds the save dialog and turns its answer, a file name and a chosen filter, into what is to be
 * saved. The filter texts serve as keys: they are compared whole, so the list offered and the
 * later decisions must share the same strings. SavesPdf has to be asked besides SaveFormatFor,
 * which has no value for PDF.
 */
#include "ui/listing/save_dialog.h"

#include <QFileInfo>
#include <QScreen>

namespace hensai {

namespace {

const QString& CsvFilter()
{
    static const QString filter = QStringLiteral("CSV ファイル (*.csv)");
    return filter;
}

const QString& PdfFilter()
{
    static const QString filter = QStringLiteral("PDF (*.pdf)");
    return filter;
}

// A name typed without an extension gets the one of the type chosen.
QString DefaultSuffixFor(const QString& filter)
{
    if (filter == PdfFilter())
        return "pdf";
    return filter == CsvFilter() || filter == YearlyCsvFilter() ? "csv" : "txt";
}

}  // namespace

const QString& YearlyCsvFilter()
{
    static const QString filter = QStringLiteral("年別 CSV (*.csv)");
    return filter;
}

const QStringList& SaveFilters()
{
    static const QStringList filters = {QStringLiteral("テキストファイル (*.txt)"),
                                        QStringLiteral("すべてのファイル (*)"), CsvFilter(), YearlyCsvFilter(),
                                        PdfFilter()};
    return filters;
}

QFileDialog* MakeSaveDialog(QWidget* parent, const QString& fileName, const QString& filter)
{
    auto* dialog = new QFileDialog(parent);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(SaveFilters());
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog,
                     [dialog](const QString& chosen) { dialog->setDefaultSuffix(DefaultSuffixFor(chosen)); });
    dialog->selectFile(fileName);
    dialog->selectNameFilter(filter);
    // The handler above answers a change of type; this sets the suffix for the type proposed at
    // the start.
    dialog->setDefaultSuffix(DefaultSuffixFor(filter));
    // Horizontally centred on the window's monitor, a third of the way down.
    const QRect monitor = parent->screen()->geometry();
    const QSize size = dialog->sizeHint().expandedTo(dialog->size());
    dialog->resize(size);
    // On a 1920 by 1080 monitor at 0, 0, a dialog of 800 by 600 goes to x = 1120 / 2 = 560 and y =
    // 480 / 3 = 160.
    dialog->move(monitor.x() + (monitor.width() - size.width()) / 2,
                 monitor.y() + (monitor.height() - size.height()) / 3);
    return dialog;
}

ListingFormat SaveFormatFor(const QString& fileName, const QString& filter)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("csv"))
        return ListingFormat::Csv;
    if (suffix == QLatin1String("txt"))
        return ListingFormat::TextCp932;
    // Reached for other extensions or none: "a.bak" is Csv under either CSV type and text under
    // the rest.
    return filter == CsvFilter() || filter == YearlyCsvFilter() ? ListingFormat::Csv : ListingFormat::TextCp932;
}

bool SavesPdf(const QString& fileName, const QString& filter)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("pdf"))
        return true;
    // A typed .txt or .csv outweighs the PDF type: "a.csv" gives false, "a.bak" gives true.
    return filter == PdfFilter() && suffix != QLatin1String("txt") && suffix != QLatin1String("csv");
}

}  // namespace hensai
