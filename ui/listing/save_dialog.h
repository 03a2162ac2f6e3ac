// The save dialog and what its answer means: the file types it offers and
// the format a chosen name is saved in.
#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include "calc/text/listing_text.h"

namespace hensai {

// "テキストファイル (*.txt)", "すべてのファイル (*)", "CSV ファイル (*.csv)",
// "年別 CSV (*.csv)", "PDF (*.pdf)".
const QStringList& SaveFilters();
// The type that saves the yearly table instead of the listing.
const QString& YearlyCsvFilter();

// A dialog made anew for each save, so that it lists the files as they are
// now; it proposes `fileName` with `filter` selected.
QFileDialog* MakeSaveDialog(QWidget* parent, const QString& fileName, const QString& filter);

// The extension decides when it is .csv or .txt; otherwise the type chosen.
ListingFormat SaveFormatFor(const QString& fileName, const QString& filter);

// A name ending in .pdf (any case), or with no .txt or .csv and the PDF type
// chosen, saves the printed pages instead.
bool SavesPdf(const QString& fileName, const QString& filter);

}  // namespace hensai
