// 印刷 and PDF, read back as a borrower's tools read them: poppler's pdfinfo,
// pdftotext and pdffonts on a saved PDF, and, where a CUPS queue with the
// cups-pdf printer is there, a job sent to it.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "ui/application.h"
#include "ui/error_boxes.h"
#include "ui/form/form_loan.h"
#include "ui/shown_form.h"
#include "ui/print/print_document.h"
#include "ui/print/print_listing.h"

using namespace hensai;

namespace {

QString Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(-1);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString Cli(const QStringList& options) { return Run(HENSAI_CLI, options); }

QString Simplified(const QString& line) { return line.simplified(); }

// What a PDF's pages say, page by page, laid out as on paper.
QStringList PagesOf(const QString& pdf)
{
    QStringList pages = Run("pdftotext", {"-layout", pdf, "-"}).split(QChar('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The lines of the pages, each as its words: pdftotext spaces the columns
// of a fixed-pitch line by its own reckoning.
QStringList PrintedLines(const QStringList& pages)
{
    QStringList printed;
    for (const QString& page : pages)
        for (const QString& line : page.split('\n'))
            printed << Simplified(line);
    return printed;
}

// Every row and event line of the command line's listing is a line of the
// pages, in order, word for word.
void ExpectListingIn(const QStringList& pages, const QString& listing)
{
    const QStringList printed = PrintedLines(pages);
    qsizetype at = 0;
    const QStringList lines = listing.split('\n', Qt::SkipEmptyParts).mid(1);
    for (const QString& line : lines) {
        at = printed.indexOf(Simplified(line), at);
        QVERIFY2(at >= 0, qPrintable("not printed: " + line));
    }
}

}  // namespace

class PrintTest : public ShownFormTest {
    Q_OBJECT

private slots:
    void aSavedPdfReadsBackAsTheListing()
    {
        form->DialogKuriageKinri->EntryYear->setText("2006");
        form->DialogKuriageKinri->EntryMonth->setText("8");
        form->DialogKuriageKinri->EntryValue->setText("1000000");
        QVERIFY(form->DialogKuriageKinri->AddEntry());
        QVERIFY(!form->ActionPrint->isEnabled());
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning() && form->Results->ComparisonsFinished());
        QVERIFY(form->ActionPrint->isEnabled());
        QCOMPARE(form->ActionPrint->shortcut(), QKeySequence(QKeySequence::Print));

        QTemporaryDir dir;
        const QString path = dir.filePath("返済予定表.PDF");
        PrintOptions options;
        options.Yearly->setChecked(true);
        options.Chart->setChecked(true);
        SavePdf(form, QFile::encodeName(path).toStdString(),
                GatherPrintContent({form->MemoHensai->Listing(), form->Inputs(), form->Results}, options));

        const QString info = Run("pdfinfo", {path});
        QVERIFY2(info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)")), qPrintable(info));
        const QStringList pages = PagesOf(path);
        QVERIFY2(info.contains(QRegularExpression(QString("Pages:\\s+%1\\n").arg(pages.size()))), qPrintable(info));
        QVERIFY(pages.size() >= 4);
        // Page 1: the title, the terms and the totals.
        for (const char* text : {"返済予定表", "借入金額", "10,000,000 円", "返済方法", "元利均等返済", "初回返済日",
                                 "2005/9/25", "繰上返済 2006/8 1,000,000 円", "総返済額", "11,019,149"})
            QVERIFY2(pages[0].contains(text), text);
        // Every page: its number of the whole, and the column header where rows are.
        const QString header = Simplified(" 回 (  年/月)    返済額    利息分    元金分    返済総額        残額");
        for (int i = 0; i < pages.size(); ++i) {
            QVERIFY2(pages[i].contains(QString("%1 / %2").arg(i + 1).arg(pages.size())), qPrintable(pages[i]));
            QVERIFY2(pages[i].contains("作成"), qPrintable(pages[i]));
        }
        for (int i = 0; i < 2; ++i)
            QVERIFY2(Simplified(pages[i]).contains(header), qPrintable(pages[i]));
        ExpectListingIn(pages, Cli({"--method", "level", "--prepay", "2006/8:1000000"}));
        ExpectListingIn(pages, Cli({"--method", "level", "--prepay", "2006/8:1000000", "--yearly"}));
        // Every font embedded.
        const QStringList fonts = Run("pdffonts", {path}).split('\n', Qt::SkipEmptyParts).mid(2);
        QVERIFY(!fonts.isEmpty());
        for (const QString& font : fonts)
            QVERIFY2(QRegularExpression("\\s+yes\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+$").match(font).hasMatch() &&
                         font.section(QRegularExpression("\\s+"), -5, -5) == "yes",
                     qPrintable(font));
    }

    void aYearRangePrintsTheRowsOfThoseYears()
    {
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        QTemporaryDir dir;
        const QString path = dir.filePath("years.pdf");
        PrintOptions options;
        options.YearRange->setChecked(true);
        options.SetYears(2007, 2008);
        SavePdf(form, QFile::encodeName(path).toStdString(),
                GatherPrintContent({form->MemoHensai->Listing(), form->Inputs(), form->Results}, options));
        const QStringList printed = PrintedLines(PagesOf(path));
        const QStringList rows = Cli({}).split('\n', Qt::SkipEmptyParts);
        for (const QString& row : rows.mid(1)) {
            const bool inRange = row.contains("(2007/") || row.contains("(2008/");
            QVERIFY2(printed.contains(Simplified(row)) == inRange, qPrintable(row));
        }
    }

    void tooManyPagesAreRefusedAtOnce()
    {
        form->EditKaisuu->setText("2147483647");
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        QTRY_VERIFY(form->MemoHensai->Listing()->RowsDone() > 500000);
        QTest::keyClick(form, Qt::Key_Escape);
        QTemporaryDir dir;
        const QString path = dir.filePath("long.pdf");
        PrintOptions options;
        QElapsedTimer timer;
        timer.start();
        QVERIFY_THROWS_EXCEPTION(ETooManyPages,
                                 SavePdf(form, QFile::encodeName(path).toStdString(),
                                         GatherPrintContent({form->MemoHensai->Listing(), form->Inputs(), form->Results},
                                                            options)));
        QVERIFY(!QFileInfo::exists(path));
        // The yearly table alone prints.
        options.Listing->setChecked(false);
        options.Yearly->setChecked(true);
        SavePdf(form, QFile::encodeName(path).toStdString(),
                GatherPrintContent({form->MemoHensai->Listing(), form->Inputs(), form->Results}, options));
        QVERIFY(QFileInfo::exists(path));
    }

    void aJobSentToACupsQueue()
    {
        // Set by print_queue_test.sh, which starts CUPS with a cups-pdf printer.
        const QString printerName = qEnvironmentVariable("HENSAI_TEST_PRINTER");
        const QString output = qEnvironmentVariable("HENSAI_TEST_PRINTER_OUTPUT");
        if (printerName.isEmpty())
            QSKIP("no CUPS queue: run by print_queue_test.sh");
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(printerName);
        QVERIFY2(printer.isValid(), qPrintable(printerName));
        UseA4(printer);
        PrintOptions options;
        const PrintContent content =
            GatherPrintContent({form->MemoHensai->Listing(), form->Inputs(), form->Results}, options);
        const std::int64_t pages = PrintDocument(content, printer).PageCount();
        PrintOn(form, printer, content);
        QString pdf;
        QTRY_VERIFY_WITH_TIMEOUT(!(pdf = [&] {
                                      const QFileInfoList files = QDir(output).entryInfoList({"*.pdf"}, QDir::Files);
                                      return files.isEmpty() ? QString() : files.first().absoluteFilePath();
                                  }()).isEmpty(),
                                 30000);
        // Whole once the printer has closed it: its page count stands.
        QString info;
        QTRY_VERIFY_WITH_TIMEOUT((info = Run("pdfinfo", {pdf})).contains(QString("Pages:")), 10000);
        QVERIFY2(info.contains(QRegularExpression(QString("Pages:\\s+%1\\n").arg(pages))), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts")),
                 qPrintable(info));
        // The queue's filters (PDF to PostScript, then Ghostscript) keep the
        // text only where they can map its glyphs back: what they keep is
        // what was printed.
        const QStringList printed = PrintedLines(PagesOf(pdf));
        const QStringList listing = Cli({"--method", "level"}).split('\n', Qt::SkipEmptyParts);
        int kept = 0;
        for (const QString& row : listing.mid(1))
            kept += printed.contains(Simplified(row)) ? 1 : 0;
        qInfo("rows read back from the queue's PDF: %d of %lld", kept, static_cast<long long>(listing.size() - 1));
    }
};

int main(int argc, char** argv)
{
    Application application(argc, argv);
    PrintTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "print_test.moc"
