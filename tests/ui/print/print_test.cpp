// 印刷 and PDF, read back as a borrower's tools read them: poppler's pdfinfo,
// pdftotext and pdffonts on a saved PDF, and, where a CUPS queue with a PDF
// printer is there, a job sent to it.
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPrintDialog>
#include <QTabWidget>
#include <QDir>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include "ui/application.h"
#include "ui/error_boxes.h"
#include "ui/form/form_loan.h"
#include "ui/shown_form.h"
#include "ui/print/print_document.h"
#include "ui/print/print_listing.h"
#include "ui/program_output.h"

using namespace hensai;

namespace {

// Trims the ends and turns each run of whitespace into one space, so "  4   2005/12/25" becomes "4
// 2005/12/25". Both sides of a comparison go through it, which leaves the words and their order to
// decide.
QString Simplified(const QString& line) { return line.simplified(); }

// What a PDF's pages say, page by page, laid out as on paper.
QStringList PagesOf(const QString& pdf)
{
    // With "-layout" the cells of a table row stay on one text line, which the row checks below
    // depend on. The "-" sends the text to standard output, where a form feed ends each page.
    QStringList pages = Run("pdftotext", {"-layout", pdf, "-"}).split(QChar('\f'));
    // The form feed after the last page leaves an empty piece at the end of the split. Dropping it
    // makes the list's size the page count, which is later held against pdfinfo's.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The lines of the pages, each as its words: pdftotext spaces the columns
// of a fixed-pitch line by its own reckoning.
QStringList PrintedLines(const QStringList& pages)
{
    // Page borders vanish here: the lines of all pages form one list in reading order, so a search
    // can run on from one page to the next. Blank lines stay in as empty strings.
    QStringList printed;
    for (const QString& page : pages)
        for (const QString& line : page.split('\n'))
            printed << Simplified(line);
    return printed;
}

// A row of the command line's listing as the printed table gives it: the
// number, the full payment date, the amounts and the rate in force; an
// event line as its words.
QString AsPrinted(const QString& line, int firstDay, const QString& rate)
{
    // Captures the row number, the year, the month and everything after the closing parenthesis.
    // The spaces allowed inside the parentheses take in a padded month such as "(2006/ 8)".
    static const QRegularExpression row(R"(^\s*(\d+) \(\s*(\d+)/\s*(\d+)\)\s+(.*)$)");
    const QRegularExpressionMatch match = row.match(line);
    // A line without the number and "(year/month)" start is an event line. It keeps its words and
    // loses a leading "* ", which has to go after simplifying, since the pattern is anchored to
    // the very start.
    if (!match.hasMatch())
        return Simplified(line).remove(QRegularExpression("^\\* "));
    const int year = match.captured(2).toInt();
    const int month = match.captured(3).toInt();
    // A row 4 in 2005/12 comes out as "4 2005/12/25", then its amounts, then "2.375%". The last
    // call fills %5 and %6 together, and the final percent sign is literal text. The day is worked
    // out by PaymentDay, because the command line's row gives just year and month.
    return Simplified(QString("%1 %2/%3/%4 %5 %6%")
                          .arg(match.captured(1))
                          .arg(year)
                          .arg(month)
                          .arg(PaymentDay(year, month, firstDay))
                          .arg(match.captured(4), rate));
}

// Every row and event line of the command line's listing is a line of the
// pages' table, in order.
void ExpectListingIn(const QStringList& pages, const QString& listing, int firstDay = 25,
                     const QString& rate = "2.375")
{
    // The cursor moves forward and never back, so a row printed before its predecessor is not
    // found. Printed lines that match nothing, such as column headers and yearly subtotals, are
    // stepped over. mid(1) drops the listing's own header line.
    const QStringList printed = PrintedLines(pages);
    qsizetype at = 0;
    const QStringList lines = listing.split('\n', Qt::SkipEmptyParts).mid(1);
    for (const QString& line : lines) {
        const QString expected = AsPrinted(line, firstDay, rate);
        // A prefix is enough, because the printed row may go on with further columns after the
        // rate, such as unpaid interest or the bonus part.
        while (at < printed.size() && !printed[at].startsWith(expected))
            ++at;
        // A failed check leaves this helper and marks the running test as failed, but the calling
        // test goes on with its next statement.
        QVERIFY2(at < printed.size(), qPrintable("not printed: " + expected));
    }
}

// Every line of the yearly table is a line of the pages, in order.
void ExpectYearlyIn(const QStringList& pages, const QString& yearly)
{
    // Unlike the listing's rows, a yearly line has to equal a printed line in full once the
    // spacing is evened out. The search restarts from the last hit, which enforces the order.
    const QStringList printed = PrintedLines(pages);
    qsizetype at = 0;
    for (const QString& line : yearly.split('\n', Qt::SkipEmptyParts).mid(1)) {
        at = printed.indexOf(Simplified(line), at);
        // Returning here on a miss also keeps the -1 from serving as the next search's starting
        // index, where it would count from the end of the list.
        QVERIFY2(at >= 0, qPrintable("not printed: " + line));
    }
}

// The eight column names joined by single spaces, as they read after Simplified. Optional columns
// are appended behind them by the test that expects them.
const QString kTableHeader = "回 返済日 返済額 利息 元金 返済総額 残高 適用金利";

// A word of a PDF page and its box, in points.
struct Word {
    // The text as it stands in pdftotext's markup: entities are not turned back into characters.
    // The box's y grows downwards from the top of the page, so top() is smaller than bottom().
    QString text;
    QRectF box;
};

// Reads the markup of "pdftotext -bbox" with patterns instead of an XML parser. The outer list has
// one entry per page, even for a page without words, so index 0 is the first page.
QList<QList<Word>> WordsOf(const QString& pdf)
{
    QList<QList<Word>> pages;
    static const QRegularExpression page("<page ");
    static const QRegularExpression word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    // What stands before the first "<page " is the document's head, hence mid(1).
    for (const QString& text : Run("pdftotext", {"-bbox", pdf, "-"}).split(page).mid(1)) {
        QList<Word> words;
        for (auto match = word.globalMatch(text); match.hasNext();) {
            const auto m = match.next();
            // The captures are xMin, yMin, xMax and yMax in that order, which makes the two corner
            // points top left and bottom right.
            words.append({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                                QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
        }
        pages.append(words);
    }
    return pages;
}

// The x of every column of pixels that is dark all down the band (a rule
// drawn through it), in points.
QList<int> DarkColumns(const QImage& image, qreal scale, qreal top, qreal bottom)
{
    // top and bottom are points and become pixel rows through scale, while the x values returned
    // are pixel columns of the image. Lists from the same image can therefore be compared
    // directly, as the event line test does.
    QList<int> columns;
    // The band is drawn in by about a pixel at both ends, so that a horizontal rule on its border
    // does not take part. At scale 2 a band from 100 to 110 points is read from row 201 to row
    // 219.
    const int from = static_cast<int>(top * scale) + 1;
    const int to = static_cast<int>(bottom * scale) - 1;
    for (int x = 0; x < image.width(); ++x) {
        // A band with fewer than two pixel rows finds nothing; without this start value every
        // column of an empty band would count as dark.
        bool dark = to > from;
        // The limit of 200 out of 255 lets grey or softened rules count as dark. The loop leaves a
        // column at its first light pixel, so text, with gaps above or below its strokes, mostly
        // drops out.
        for (int y = from; dark && y <= to; ++y)
            dark = qGray(image.pixel(x, y)) < 200;
        if (dark)
            columns << x;
    }
    return columns;
}

}  // namespace

// Tests that print share one path: fill in the form, click a calculation button, wait until
// PressRunning is false, then hand GatherPrintContent's result to SavePdf or PrintOn. Two others
// go through PrintWithDialog and act on the open dialog from a timer. What the form calculates is
// held against Cli run with the matching terms. Qt Test runs each private slot as a test, with the
// _data slots supplying rows to the slot of the same name.
class PrintTest : public ShownFormTest {
    Q_OBJECT

private slots:
    void aSavedPdfReadsBackAsTheListing()
    {
        // The prepayment is entered before the button is pressed, so the schedule includes it. The
        // Cli calls further down repeat it as "2006/8:1000000" and must change together with these
        // values.
        form->DialogKuriageKinri->EntryYear->setText("2006");
        form->DialogKuriageKinri->EntryMonth->setText("8");
        form->DialogKuriageKinri->EntryValue->setText("1000000");
        QVERIFY(form->DialogKuriageKinri->AddEntry());
        // Printing is off until a calculation has produced something to print; the same action is
        // checked again after the press.
        QVERIFY(!form->ActionPrint->isEnabled());
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        // The content is gathered from Results as well as from the listing, so the test waits for
        // the comparisons too and not just for the press to end.
        QTRY_VERIFY(!form->PressRunning() && form->Results->ComparisonsFinished());
        QVERIFY(form->ActionPrint->isEnabled());
        QCOMPARE(form->ActionPrint->shortcut(), QKeySequence(QKeySequence::Print));

        QTemporaryDir dir;
        // A Japanese name with a capital extension. SavePdf takes a std::string, so the name
        // passes through encodeName, and pdfinfo finding the file shows that it came through
        // unchanged.
        const QString path = dir.filePath("返済予定表.PDF");
        PrintOptions options;
        options.Yearly->setChecked(true);
        options.Chart->setChecked(true);
        SavePdf(form, QFile::encodeName(path).toStdString(),
                GatherPrintContent({form->MemoHensai->Listing(), form->Inputs(), form->Results}, options));

        const QString info = Run("pdfinfo", {path});
        // A4 is 210 by 297 mm, about 595.3 by 841.9 points. The pattern takes 841 or 842 with any
        // decimals, and pdfinfo has to recognise the size as A4 itself.
        QVERIFY2(info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)")), qPrintable(info));
        const QStringList pages = PagesOf(path);
        // Two independent counts have to agree: pdfinfo's number and the pages split from the
        // text.
        QVERIFY2(info.contains(QRegularExpression(QString("Pages:\\s+%1\\n").arg(pages.size()))), qPrintable(info));
        QVERIFY(pages.size() >= 4);
        // Page 1: the title, the terms and the totals.
        for (const char* text : {"返済予定表", "借入金額", "10,000,000 円", "返済方法", "元利均等返済", "初回返済日",
                                 "2005/9/25", "繰上返済 2006/8 1,000,000 円", "総返済額", "11,019,149"})
            QVERIFY2(pages[0].contains(text), text);
        // Every page: its number of the whole, and the column header where rows are.
        for (int i = 0; i < pages.size(); ++i) {
            // Checks the number and the total together, such as "1 / 5" on the first of five
            // pages, so the total must be known by the time the first page is drawn.
            QVERIFY2(pages[i].contains(QString("%1 / %2").arg(i + 1).arg(pages.size())), qPrintable(pages[i]));
            QVERIFY2(pages[i].contains("作成"), qPrintable(pages[i]));
        }
        // The first two pages are both expected to carry table rows, so the header has to be
        // repeated after a page break.
        for (int i = 0; i < 2; ++i) {
            QVERIFY2(Simplified(pages[i]).contains(kTableHeader), qPrintable(pages[i]));
            QVERIFY2(pages[i].contains("単位：円"), qPrintable(pages[i]));
        }
        ExpectListingIn(pages, Cli({"--method", "level", "--prepay", "2006/8:1000000"}));
        ExpectYearlyIn(pages, Cli({"--method", "level", "--prepay", "2006/8:1000000", "--yearly"}));
        // Each year's subtotal after its last row: 2006 as the yearly table adds up its rows.
        QVERIFY2(PrintedLines(pages).contains("2006年 計 1,124,224 212,716 911,508"), qPrintable(pages[0] + pages[1]));
        // Every font embedded.
        const QStringList fonts = Run("pdffonts", {path}).split('\n', Qt::SkipEmptyParts).mid(2);
        QVERIFY(!fonts.isEmpty());
        // Fields are counted from the right because a font's type can itself contain spaces. In a
        // line ending "yes yes yes 12 0" the last two fields are the object number, -3 is the
        // Unicode map, -4 the subset flag and -5 the embedded flag.
        for (const QString& font : fonts)
            QVERIFY2(QRegularExpression("\\s+yes\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+$").match(font).hasMatch() &&
                         font.section(QRegularExpression("\\s+"), -5, -5) == "yes",
                     qPrintable(font));
    }

    void pageOneListsTheCostsAndTheAges()
    {
        // The numbers asserted below follow from these entries. The fee is 2.2% of 30,000,000,
        // which is 660,000, and the guarantee added to the loan gives 30,000,000 + 618,420 =
        // 30,618,420. The fee is taken on the amount before that addition.
        EnterLoanOf2026(form, "30000000", "0.8", "420");
        form->DialogSyohiyou->Fee->setText("2.2%");
        form->DialogSyohiyou->Guarantee->setText("618420");
        // Index 1 is the choice printed as 借入に加算, which puts the guarantee into the loan. The
        // fee's choice is left alone and prints as 現金.
        form->DialogSyohiyou->GuaranteePaid->setCurrentIndex(1);
        // Born in July 1991, the borrower turns 60 in 2051/7, the month the page names for the
        // remaining balance.
        form->DialogSyohiyou->BirthYear->setText("1991");
        form->DialogSyohiyou->BirthMonth->setText("7");
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning() && form->Results->ComparisonsFinished());
        QTemporaryDir dir;
        const QString path = dir.filePath("page1.pdf");
        PrintOptions options;
        SavePdf(form, QFile::encodeName(path).toStdString(),
                GatherPrintContent({form->MemoHensai->Listing(), form->Inputs(), form->Results}, options));
        // The whole page becomes one line, so the phrases below are found whatever spacing the
        // layout puts between a label and its value.
        const QString page = Simplified(PagesOf(path)[0]);
        for (const char* text : {"借入金額 30,000,000 円 (諸費用を加えて 30,618,420 円)", "事務手数料 (2.2%, 現金) 660,000 円",
                                 "保証料 (借入に加算) 618,420 円", "生年月 1991/7", "実質金利", "完済時年齢 69 歳",
                                 "60 歳 (2051/7) の残高"})
            QVERIFY2(page.contains(text), qPrintable(QString(text) + "\n" + page));
    }

    void theRateColumnIsTheRateInForce()
    {
        // Row 1 is 2005/9, so row 12 is 2006/8 and row 32 is 2008/4. A new rate shows from the row
        // after the month entered: row 12 still has 2.375 and row 13 has 3, row 32 still has 3 and
        // row 33 has 1.5.
        EventsDialog* dialog = form->DialogKuriageKinri.get();
        dialog->EntryKind->setCurrentIndex(1);  // 金利変更
        dialog->EntryYear->setText("2006");
        dialog->EntryMonth->setText("8");
        dialog->EntryValue->setText("3");
        QVERIFY(dialog->AddEntry());
        dialog->EntryKind->setCurrentIndex(2);  // 借り換え
        dialog->EntryYear->setText("2008");
        dialog->EntryMonth->setText("4");
        dialog->EntryValue->setText("1.5");
        QVERIFY(dialog->AddEntry());
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning() && form->Results->ComparisonsFinished());
        const QStringList rows =
            Cli({"--method", "level", "--rate-change", "2006/8:3", "--refinance", "2008/4:1.5"}).split('\n');
        // Looks a row up by its number, right-aligned to three places as the command line prints
        // it, so 12 is sought as " 12 (". The opening parenthesis keeps other lines that start
        // with digits from matching.
        const auto row = [&](int number) {
            for (const QString& line : rows)
                if (line.startsWith(QString("%1 (").arg(number, 3)))
                    return line;
            return QString();
        };
        QTemporaryDir dir;
        for (const bool range : {false, true}) {
            // The whole listing, and the years from 2010 on: what was in force
            // before the first row printed.
            const QString path = dir.filePath(range ? "range.pdf" : "all.pdf");
            PrintOptions options;
            // SetYears is called in both rounds, but the range counts just when its box is
            // checked. The first round thus also shows that an unchecked range cuts nothing off.
            options.YearRange->setChecked(range);
            options.SetYears(2010, 2010);
            SavePdf(form, QFile::encodeName(path).toStdString(),
                    GatherPrintContent({form->MemoHensai->Listing(), form->Inputs(), form->Results}, options));
            const QStringList printed = PrintedLines(PagesOf(path));
            // Rows 53 and 64 are 2010/1 and 2010/12, the first and last of the printed year. The
            // 1.5 they must show was set in 2008, in a row that is not printed.
            const QList<std::pair<int, QString>> expected =
                range ? QList<std::pair<int, QString>>{{53, "1.5"}, {64, "1.5"}}
                      : QList<std::pair<int, QString>>{{12, "2.375"}, {13, "3"}, {32, "3"}, {33, "1.5"}, {120, "1.5"}};
            for (const auto& [number, rate] : expected) {
                const QString line = AsPrinted(row(number), 25, rate);
                // Compared as a whole line and not as a prefix: this schedule has no optional
                // columns, so the rate has to be the last thing on the line.
                QVERIFY2(std::any_of(printed.begin(), printed.end(), [&](const QString& at) { return at == line; }),
                         qPrintable(line));
            }
        }
    }

    void anEventLineRunsAcrossTheColumns()
    {
        form->DialogKuriageKinri->EntryYear->setText("2005");
        form->DialogKuriageKinri->EntryMonth->setText("11");
        form->DialogKuriageKinri->EntryValue->setText("1000000");
        QVERIFY(form->DialogKuriageKinri->AddEntry());
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning() && form->Results->ComparisonsFinished());
        QTemporaryDir dir;
        const QString path = dir.filePath("events.pdf");
        PrintOptions options;
        SavePdf(form, QFile::encodeName(path).toStdString(),
                GatherPrintContent({form->MemoHensai->Listing(), form->Inputs(), form->Results}, options));
        // Row 4 and the prepayment's line after it, on page 1.
        const QList<Word> words = WordsOf(path).value(0);
        // Returns the box of the first word with exactly this text, or a null box when there is
        // none. pdftotext splits at spaces, so the text sought must be one unbroken piece.
        const auto find = [&](const QString& text) {
            for (const Word& word : words)
                if (word.text == text)
                    return word.box;
            return QRectF();
        };
        const QRectF row = find("2005/12/25");
        const QRectF event = find("(期間短縮型):");
        QVERIFY(!row.isNull() && !event.isNull());
        constexpr int kDpi = 144;
        // "-singlefile" keeps the page number out of the file name, so the picture is page.png.
        // The program is expected to print nothing; any output counts as a failure.
        QVERIFY(Run("pdftoppm", {"-f", "1", "-l", "1", "-r", QString::number(kDpi), "-png", "-singlefile", path,
                                 dir.filePath("page")})
                    .isEmpty());
        const QImage page(dir.filePath("page.png"));
        QVERIFY(!page.isNull());
        // PDF points are 1/72 inch, so 144 dots per inch make 2 pixels per point. It converts the
        // word boxes to rows of the picture.
        const qreal scale = kDpi / 72.0;
        // Rules run down a row between its columns; along an event's line
        // only the table's edges stand.
        const QList<int> ruled = DarkColumns(page, scale, row.top(), row.bottom());
        // Eight columns have nine vertical rules, both edges included. The count may be higher,
        // since a rule can be wider than one pixel.
        QVERIFY2(ruled.size() >= 9, qPrintable(QString::number(ruled.size())));
        // A dark column along the event line counts against the test where a normal row has a rule
        // too. The two pixels next to the outermost rules are left out, because the table's edges
        // are meant to run on.
        QList<int> struck;
        for (const int x : DarkColumns(page, scale, event.top(), event.bottom()))
            if (ruled.contains(x) && x > ruled.first() + 2 && x < ruled.last() - 2)
                struck << x;
        QVERIFY2(struck.isEmpty(), qPrintable(QString::number(struck.size())));
    }

    void aYearRangePrintsTheRowsOfThoseYears()
    {
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        QTemporaryDir dir;
        const QString path = dir.filePath("years.pdf");
        PrintOptions options;
        // The schedule starts in 2005/9, so these two years are rows 17 to 40, and there are rows
        // before and after them that must stay out.
        options.YearRange->setChecked(true);
        options.SetYears(2007, 2008);
        SavePdf(form, QFile::encodeName(path).toStdString(),
                GatherPrintContent({form->MemoHensai->Listing(), form->Inputs(), form->Results}, options));
        const QStringList printed = PrintedLines(PagesOf(path));
        // The command line without arguments has to give the same schedule as this button with the
        // form's initial terms.
        const QStringList rows = Cli({}).split('\n', Qt::SkipEmptyParts);
        for (const QString& row : rows.mid(1)) {
            const bool inRange = row.contains("(2007/") || row.contains("(2008/");
            const QString expected = AsPrinted(row, 25, "2.375");
            const bool found = std::any_of(printed.begin(), printed.end(),
                                           [&](const QString& line) { return line.startsWith(expected); });
            // Works in both directions: a row inside the range must be printed and a row outside
            // it must not be.
            QVERIFY2(found == inRange, qPrintable(row));
        }
    }

    void theTableHasTheColumnsOfItsSchedule_data()
    {
        // terms holds amount, rate and number of payments, and an empty list leaves the form as it
        // opens. rules turns on the rate rise together with the 5-year rule. columns names the
        // optional columns expected after the eight fixed ones.
        QTest::addColumn<QStringList>("terms");
        QTest::addColumn<QString>("bonus");
        QTest::addColumn<bool>("rules");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("plain") << QStringList{} << "" << false << QStringList{};
        QTest::newRow("a bonus part") << QStringList{} << "3000000" << false << QStringList{"ボーナス分"};
        QTest::newRow("the 5-year rules") << QStringList{"30000000", "0.5", "420"} << "" << true
                                          << QStringList{"未払利息"};
    }
    void theTableHasTheColumnsOfItsSchedule()
    {
        QFETCH(QStringList, terms);
        QFETCH(QString, bonus);
        QFETCH(bool, rules);
        QFETCH(QStringList, columns);
        if (!terms.isEmpty()) {
            form->EditGankin->setText(terms[0]);
            form->EditRiritsu->setText(terms[1]);
            form->EditKaisuu->setText(terms[2]);
        }
        EventsDialog* dialog = form->DialogKuriageKinri.get();
        dialog->BonusAmount->setText(bonus);
        if (rules) {
            // Index 1 is the rate change. The rate goes to 5% from row 13 on while the 5-year rule
            // holds the payment at its old amount, which is how unpaid interest comes about.
            dialog->EntryKind->setCurrentIndex(1);
            dialog->EntryYear->setText("2006");
            dialog->EntryMonth->setText("8");
            dialog->EntryValue->setText("5");
            QVERIFY(dialog->AddEntry());
            dialog->FiveYearRule->setChecked(true);
        }
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning() && form->Results->ComparisonsFinished());
        QTemporaryDir dir;
        const QString path = dir.filePath("columns.pdf");
        PrintOptions options;
        // Three years hold all the rows checked below and keep the long 420-payment schedule from
        // filling the file.
        options.YearRange->setChecked(true);
        options.SetYears(2005, 2007);
        SavePdf(form, QFile::encodeName(path).toStdString(),
                GatherPrintContent({form->MemoHensai->Listing(), form->Inputs(), form->Results}, options));
        const QStringList pages = PagesOf(path);
        const QStringList printed = PrintedLines(pages);
        const QString header = kTableHeader + (columns.isEmpty() ? QString() : " " + columns.join(' '));
        // The header has to equal a whole line, so an unexpected extra column makes this fail as
        // well.
        QVERIFY2(std::any_of(printed.begin(), printed.end(), [&](const QString& line) { return line == header; }),
                 qPrintable(pages.value(1)));
        // Whichever optional column the row does not name must not follow the fixed header
        // anywhere in the file.
        for (const QString& absent : QStringList{"未払利息", "ボーナス分"})
            if (!columns.contains(absent))
                QVERIFY(!Simplified(pages.join('\n')).contains(kTableHeader + " " + absent));
        // A month's interest at 5% on 29,213,694 is 121,723 yen, and the payment stays at 77,875.
        // The payment goes entirely to interest, 121,723 - 77,875 = 43,848 is left unpaid, and the
        // balance does not move. Row 12, still at 0.5%, prints 0 in the same column.
        if (rules) {
            // Row 13 leaves 43,848 unpaid, in its own column; the rate is the one in force.
            QVERIFY2(printed.contains("13 2006/9/25 77,875 77,875 0 1,010,970 29,213,694 5% 43,848"),
                     qPrintable(pages.join('\n')));
            QVERIFY2(printed.contains("12 2006/8/25 77,875 12,199 65,676 933,095 29,213,694 0.5% 0"),
                     qPrintable(pages.join('\n')));
        }
        if (!bonus.isEmpty()) {
            // Row 4 (2005/12) pays the bonus part's first payment beside the month's.
            const QString row4 = AsPrinted(Cli({"--method", "level", "--bonus", "3000000:6"}).split('\n')[4], 25, "2.375");
            // The added space demands that something follows the rate on this line, namely a value
            // in the bonus column.
            QVERIFY2(std::any_of(printed.begin(), printed.end(),
                                 [&](const QString& line) { return line.startsWith(row4 + " "); }),
                     qPrintable(row4));
        }
    }

    void thePaymentDayIsTheFirstOrTheMonthsLast_data()
    {
        // The year is 64 bits wide here, while month and day are plain ints. firstDay is the day
        // of the first payment, and day is what PaymentDay must return for that month.
        QTest::addColumn<qint64>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("firstDay");
        QTest::addColumn<int>("day");
        QTest::newRow("a day every month has") << qint64(2025) << 2 << 27 << 27;
        QTest::newRow("31 in April") << qint64(2025) << 4 << 31 << 30;
        QTest::newRow("31 in February") << qint64(2025) << 2 << 31 << 28;
        QTest::newRow("a leap February") << qint64(2024) << 2 << 30 << 29;
        QTest::newRow("1900 is no leap year") << qint64(1900) << 2 << 29 << 28;
        QTest::newRow("2000 is") << qint64(2000) << 2 << 29 << 29;
        // The largest year a 32-bit int holds, in December, where the following month would
        // already lie in a year beyond it.
        QTest::newRow("the last year") << qint64(2147483647) << 12 << 31 << 31;
    }
    void thePaymentDayIsTheFirstOrTheMonthsLast()
    {
        QFETCH(qint64, year);
        QFETCH(int, month);
        QFETCH(int, firstDay);
        QFETCH(int, day);
        // The result is firstDay where the month has that day and the month's last day otherwise:
        // 31 gives 30 in April, and 29 gives 28 in February 1900 but 29 in 2000.
        QCOMPARE(PaymentDay(year, month, firstDay), day);
    }

    void yearsWithoutARowAreRefusedBesideTheRange_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("message");
        QTest::newRow("before the loan") << 1990 << 1991 << "1990〜1991 年に返済はありません (返済は 2005〜2015 年)";
        QTest::newRow("reversed") << 2031 << 2030 << "最初の年 2031 が最後の年 2030 より後です";
        QTest::newRow("after it") << 2016 << 2020 << "2016〜2020 年に返済はありません (返済は 2005〜2015 年)";
        // An empty message stands for an accepted range. 2014 to 2020 runs past the loan's end,
        // but 2014 and 2015 have payments, so it is accepted.
        QTest::newRow("overlapping it") << 2014 << 2020 << "";
    }
    void yearsWithoutARowAreRefusedBesideTheRange()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QString, message);
        PrintOptions options;
        // These are the years that have payments, and the messages quote them. The fields are
        // changed afterwards, so they have to take years outside that span without clamping them.
        options.SetYears(2005, 2015);
        options.YearRange->setChecked(true);
        options.FirstYear->setValue(first);
        options.LastYear->setValue(last);
        // CheckRange both answers and fills RangeMessage, so it has to run before the text and the
        // accessible description are read.
        QCOMPARE(options.CheckRange(), message.isEmpty());
        QCOMPARE(options.RangeMessage->text(), message);
        // The reason for the refusal is also the year field's description, so a screen reader can
        // give it where the correction is made.
        QCOMPARE(QAccessible::queryAccessibleInterface(options.FirstYear)->text(QAccessible::Description), message);
        // Unchecked, any years stand.
        options.YearRange->setChecked(false);
        QVERIFY(options.CheckRange());
    }

    void theOptionsReadInScreenOrder()
    {
        PrintOptions options;
        options.show();
        // The positions compared below exist once the window has been laid out and shown.
        QVERIFY(QTest::qWaitForWindowExposed(&options));
        options.YearRange->setChecked(true);
        const QList<QWidget*> expected = {options.Borrower, options.Contract, options.Listing, options.YearRange,
                                          options.FirstYear, options.LastYear, options.Yearly, options.Chart};
        // Each Tab stop as the control it belongs to (a spin box's own line edit is the spin box).
        QList<QWidget*> order;
        // Walks Qt's focus chain from the first control until eight stops are collected. A link in
        // the chain may be an inner widget, so its parents are climbed until one of the expected
        // controls turns up. Links that do not take Tab are passed over, and a control met twice
        // in a row counts once.
        for (QWidget* at = options.Borrower; order.size() < expected.size(); at = at->nextInFocusChain()) {
            QWidget* control = at;
            while (control != nullptr && !expected.contains(control))
                control = control->parentWidget();
            if (control != nullptr && (at->focusPolicy() & Qt::TabFocus) && (order.isEmpty() || order.last() != control))
                order << control;
        }
        QCOMPARE(order, expected);
        // Down the screen, or on along a line.
        const auto middle = [&](QWidget* control) { return control->mapTo(&options, control->rect().center()); };
        // Two centres at most 2 pixels apart in height count as one line, and there the next
        // control has to lie further right. Otherwise it has to lie lower.
        for (int i = 1; i < expected.size(); ++i)
            QVERIFY(middle(expected[i]).y() > middle(expected[i - 1]).y() + 2 ||
                    (std::abs(middle(expected[i]).y() - middle(expected[i - 1]).y()) <= 2 &&
                     middle(expected[i]).x() > middle(expected[i - 1]).x()));
        // Named without their letters.
        QCOMPARE(QAccessible::queryAccessibleInterface(options.Listing)->text(QAccessible::Name), QString("返済予定表"));
        QCOMPARE(QAccessible::queryAccessibleInterface(options.YearRange)->text(QAccessible::Name),
                 QString("返済予定表はこの年だけ"));
        // Letters Qt's print dialog does not take: 名前(N), プロパティ(R), オプション(O), 印刷(P), 出力ファイル名(F).
        for (QCheckBox* box : {options.Listing, options.YearRange, options.Yearly, options.Chart})
            QVERIFY2(!QRegularExpression("\\(&[NROPF]\\)").match(box->text()).hasMatch(), qPrintable(box->text()));
    }

    void aFailedPressPrintsItsError()
    {
        // The year cannot step past 2147483647/12: the press ends in an error after row 2.
        form->EditKariireNen->setText("2147483647");
        form->EditSyokaiNen->setText("2147483647");
        form->EditSyokaiTsuki->setText("11");
        form->EditKariireTsuki->setText("10");
        // Has to exist before the click, since it collects the text of the error box that the
        // press brings up.
        ErrorBoxes boxes;
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        QTRY_COMPARE(boxes.texts.size(), 1);
        QTemporaryDir dir;
        const QString path = dir.filePath("failed.pdf");
        PrintOptions options;
        SavePdf(form, QFile::encodeName(path).toStdString(),
                GatherPrintContent({form->MemoHensai->Listing(), form->Inputs(), form->Results}, options));
        const QString first = Simplified(PagesOf(path).value(0));
        // The rows made before the error are still printed, and the page says that its totals
        // cover payments 1 to 2 and quotes the error.
        QVERIFY2(first.contains("エラーで終わりました: 1〜2 回目 の集計) 整数のオーバーフロー"), qPrintable(first));
    }

    void aStoppedPrintLeavesNoFile()
    {
        // Long enough for the print to be caught midway, yet within the page limit: at about 3,000
        // pages for 200,000 rows, 120,000 rows take about 1,800 of the 2,000 allowed.
        form->EditKaisuu->setText("120000");
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!form->PressRunning(), 20000);
        QTemporaryDir dir;
        const QString path = dir.filePath("stopped.pdf");
        // The test sets up the printer itself because PrintOn takes one ready made. Resolution,
        // output format and file name have to be set before printing begins.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        UseA4(printer);
        PrintOptions options;
        // 中止 once the progress shows, pages along; it counts pages.
        QString progressText;
        QString barName;
        QTimer stopper;
        // PrintOn does not return until it is done, so the button is pressed from a timer that
        // fires while PrintOn handles events. The variables captured by reference outlive the
        // timer, which is local to the same function.
        connect(&stopper, &QTimer::timeout, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* progress = qobject_cast<QProgressDialog*>(top);
                // More than 20 pages are done by then, so there is work that has to be undone.
                // wasCanceled keeps a later tick from clicking again.
                if (progress != nullptr && progress->isVisible() && progress->value() > 20 && !progress->wasCanceled()) {
                    QVERIFY(progress->value() < progress->maximum());
                    progressText = progress->labelText();
                    barName = progress->findChild<QProgressBar*>()->accessibleName();
                    QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);  // 中止
                }
            }
        });
        stopper.start(20);
        PrintOn(form, printer, GatherPrintContent({form->MemoHensai->Listing(), form->Inputs(), form->Results}, options));
        // The text stays empty if the timer never caught the progress window, so this also proves
        // that the print really was stopped.
        QVERIFY2(progressText.endsWith(" ページ"), qPrintable(progressText));
        QCOMPARE(barName, QString("印刷の進み具合"));
        QVERIFY(!QFileInfo::exists(path));
        // Hidden files are listed as well, so a partial or temporary file left beside the target
        // would show up too.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void tooManyPagesAreRefusedAtOnce_data()
    {
        // payments is the number of payments typed into the form, listing says whether the listing
        // is to be printed, and advice is the end of the message expected in return.
        QTest::addColumn<QString>("payments");
        QTest::addColumn<bool>("listing");
        QTest::addColumn<QString>("advice");
        // A listing of 200,000 rows takes some 3,000 pages, its yearly table 200.
        QTest::newRow("the listing") << "200000" << true << "年の範囲を絞るか、返済予定表を外して年別返済額だけを印刷してください";
        // 2,400,000 rows are 200,000 years: the yearly table alone is too long.
        QTest::newRow("the yearly table") << "2400000" << false << "年別返済額を外し、返済予定表を年の範囲を絞って印刷してください";
        QTest::newRow("both") << "2400000" << true << "年別返済額を外し、返済予定表を年の範囲を絞って印刷してください";
    }
    void tooManyPagesAreRefusedAtOnce()
    {
        QFETCH(QString, payments);
        QFETCH(bool, listing);
        QFETCH(QString, advice);
        form->EditKaisuu->setText(payments);
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!form->PressRunning(), 30000);
        QTemporaryDir dir;
        const QString path = dir.filePath("long.pdf");
        PrintOptions options;
        options.Listing->setChecked(listing);
        // The three rows come out as listing alone, yearly table alone, and both. The yearly table
        // is on whenever the listing is off, and also for 2,400,000 payments.
        options.Yearly->setChecked(!listing || payments == "2400000");
        QString message;
        try {
            // If nothing is thrown, message stays empty and the pattern below fails, so a print
            // that goes through cannot pass unnoticed. Exceptions of other types are not caught
            // here.
            SavePdf(form, QFile::encodeName(path).toStdString(),
                    GatherPrintContent({form->MemoHensai->Listing(), form->Inputs(), form->Results}, options));
        } catch (const ETooManyPages& refused) {
            message = QString::fromStdString(refused.what());
        }
        // The refusal comes before any output, so not even an empty file may appear.
        QVERIFY(!QFileInfo::exists(path));
        // The pages counted as amounts are, and what to print instead is what can be printed.
        QVERIFY2(QRegularExpression("^印刷するページが \\d{1,3}(,\\d{3})+ ページ(以上)?になり、2,000 ページを超えます: ")
                     .match(message)
                     .hasMatch(),
                 qPrintable(message));
        QVERIFY2(message.endsWith(advice), qPrintable(message));
        // Follows the message's own advice: 200,000 payments are about 16,667 years, some 200
        // pages of yearly table, which is well below the limit.
        if (payments == "200000") {
            // The yearly table alone prints.
            options.Listing->setChecked(false);
            options.Yearly->setChecked(true);
            SavePdf(form, QFile::encodeName(path).toStdString(),
                    GatherPrintContent({form->MemoHensai->Listing(), form->Inputs(), form->Results}, options));
            QVERIFY(QFileInfo::exists(path));
        }
    }

    void theDialogOpensOnItsOwnTabInJapanese()
    {
        // Installed before the dialog is built, because widgets fetch their translated texts as
        // they are created.
        QVERIFY(Application::InstallQtTranslations(QLocale(QLocale::Japanese, QLocale::Japan)));
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        QString current;
        QStringList texts;
        bool seen = false;
        QTimer looker;
        // PrintWithDialog blocks in the dialog's own event loop, so the dialog is looked at from a
        // timer running inside that loop. The first tick that sees it merely notes the fact, and
        // the next one reads it.
        connect(&looker, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible())
                return;
            if (!seen) {
                // Once its first events are through.
                seen = true;
                return;
            }
            // Stopped before anything else, so no further tick works on a dialog that is being
            // closed.
            looker.stop();
            // A dialog may hold several tab widgets. The one that contains PrintOptions gives the
            // title of its open tab, while the titles of all tabs go into texts.
            for (QTabWidget* tabs : dialog->findChildren<QTabWidget*>()) {
                if (tabs->findChild<PrintOptions*>() != nullptr && tabs->currentWidget()->isVisible())
                    current = tabs->tabText(tabs->currentIndex());
                for (int i = 0; i < tabs->count(); ++i)
                    texts << tabs->tabText(i);
            }
            for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
                texts << button->text() << button->toolTip();
            for (QGroupBox* group : dialog->findChildren<QGroupBox*>())
                texts << group->title();
            for (QLabel* label : dialog->findChildren<QLabel*>())
                texts << label->text();
            for (QComboBox* box : dialog->findChildren<QComboBox*>())
                for (int i = 0; i < box->count(); ++i)
                    texts << box->itemText(i);
            // Rejecting ends the dialog without printing and lets PrintWithDialog return.
            dialog->reject();
        });
        looker.start(50);
        PrintWithDialog(form, {form->MemoHensai->Listing(), form->Inputs(), form->Results});
        // Goes back to the default locale, so that the tests that follow do not run with the
        // Japanese texts.
        Application::InstallQtTranslations(QLocale());
        QCOMPARE(current, QString("印刷する内容"));
        QVERIFY(texts.contains("両面印刷") && texts.contains("長辺とじ") && texts.contains("ページ指定"));
        // The list is searched for whole entries, so "Off" is found as a complete label or choice
        // and not inside a longer text.
        for (const char* english : {"Pages", "Double Sided Printing", "Off", "Long side binding", "Short side binding"})
            QVERIFY2(!texts.contains(english), english);
        // And what the printer's properties and the file dialog show.
        for (const auto& [context, source] : {std::pair{"QPrintPropertiesWidget", "Advanced"},
                                              std::pair{"QAbstractFileIconProvider", "Folder"}}) {
            QVERIFY(Application::InstallQtTranslations(QLocale(QLocale::Japanese, QLocale::Japan)));
            const QString japanese = QCoreApplication::translate(context, source);
            Application::InstallQtTranslations(QLocale(QLocale::English, QLocale::UnitedStates));
            const QString english = QCoreApplication::translate(context, source);
            Application::InstallQtTranslations(QLocale());
            QVERIFY2(!japanese.isEmpty() && japanese != source, source);
            QCOMPARE(english, QString(source));
        }
    }


    // print_small_screen_test.sh runs this on a screen of the window's size
    // under a window manager: the print dialog and its printer properties
    // (opened by their letter) stand whole on the screen, title bar to
    // buttons, and Tab shows every control it reaches; the properties scroll
    // only where they would not fit, Esc closes them.
    void theDialogsStandOnTheScreen()
    {
        QVERIFY(Application::InstallQtTranslations(QLocale(QLocale::Japanese, QLocale::Japan)));
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        // The part of the screen that windows may use, without panels and docks. Window frames and
        // buttons are measured against it.
        const QRect area = form->screen()->availableGeometry();
        struct Seen {
            QRect frame;
            QRect button;  // 印刷 or OK, on the screen
            QStringList outOfSight;  // controls Tab reached that could not be seen
            bool scrolls = false;
            bool overflows = false;  // its contents taller than the room for them
        };
        // Filled in from the timer while the dialogs are open and checked after PrintWithDialog
        // has returned.
        Seen print;
        Seen properties;
        QDialog* propertiesDialog = nullptr;
        bool escapeClosedProperties = false;
        // Stage 0 waits for the print dialog, 1 for its properties after Alt+R, 2 for the
        // properties to close after Esc, and 3 means all of it happened. Each tick of the timer
        // takes at most one step.
        int stage = 0;
        // Waits up to 3 seconds for the window manager to frame a dialog. After that the test goes
        // on without a frame, as on a platform that draws none.
        QDeadlineTimer frameWait(3000);
        // Measures one open dialog, then sends Tab round all its controls. It has to run while the
        // dialog has the keyboard, since it starts from the widget in focus and ends when the
        // focus is back there.
        const auto look = [&](QDialog* dialog, Seen& seen) {
            seen.frame = dialog->frameGeometry();
            // Direct children alone are searched, so a button box nested in some part of the
            // dialog is not mistaken for the dialog's own.
            QPushButton* button =
                dialog->findChild<QDialogButtonBox*>(QString(), Qt::FindDirectChildrenOnly)->button(QDialogButtonBox::Ok);
            // A button that is clipped away leaves the rectangle empty, and the final check treats
            // that as a failure.
            if (!button->visibleRegion().isEmpty())
                seen.button = QRect(button->mapToGlobal(QPoint()), button->size());
            auto* const scroll = dialog->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
            seen.scrolls = scroll != nullptr;
            seen.overflows = scroll != nullptr && scroll->widget()->height() > scroll->viewport()->height();
            QWidget* const first = QApplication::focusWidget();
            // The limit of 100 stops the walk should the focus never come back to where it began.
            for (int i = 0; i < 100; ++i) {
                // The contents scrolled to their end while the buttons have
                // the focus: Tab coming round to the top must bring it back.
                if (scroll != nullptr && !scroll->isAncestorOf(QApplication::focusWidget()))
                    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QWidget* const at = QApplication::focusWidget();
                // An empty visible region means that no part of the control shows, for example
                // because it is scrolled out of view. Its class and object name are kept for the
                // failure message.
                if (at->visibleRegion().isEmpty())
                    seen.outOfSight << at->metaObject()->className() + QString(" ") + at->objectName();
                if (at == first)
                    break;
            }
        };
        QTimer looker;
        QDeadlineTimer giveUp(30000);
        connect(&looker, &QTimer::timeout, [&] {
            // After 30 seconds every open dialog is closed, so PrintWithDialog returns and the
            // stage check fails instead of the test hanging.
            if (giveUp.hasExpired()) {
                looker.stop();
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (auto* open = qobject_cast<QDialog*>(top); open != nullptr && open->isVisible())
                        open->reject();
                return;
            }
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible())
                return;
            auto* printDialog = qobject_cast<QPrintDialog*>(dialog);
            // With the properties gone, the print dialog is the active modal window again.
            // propertiesDialog is read after its closing here, so the object has to outlive being
            // hidden.
            if (stage == 2 && printDialog != nullptr) {
                escapeClosedProperties = !propertiesDialog->isVisible() && propertiesDialog->result() == QDialog::Rejected;
                stage = 3;
                looker.stop();
                dialog->reject();
                return;
            }
            // Once the window manager has framed it (offscreen, nothing
            // frames it) and it has the keyboard.
            if ((dialog->windowHandle()->frameMargins().isNull() && !frameWait.hasExpired()) ||
                !dialog->isActiveWindow() || QApplication::focusWidget() == nullptr)
                return;
            if (stage == 0 && printDialog != nullptr) {
                look(dialog, print);
                stage = 1;
                // The properties dialog gets its own 3 seconds to be framed.
                frameWait.setRemainingTime(3000);
                // Sent from a zero timer so that this slot returns first. Alt+R opens a modal
                // dialog with its own event loop, and Qt does not fire a timer again while its
                // slot is still running, so looker would otherwise stand still.
                QTimer::singleShot(0, dialog, [dialog] { QTest::keyClick(dialog, Qt::Key_R, Qt::AltModifier); });
            } else if (stage == 1 && printDialog == nullptr) {
                propertiesDialog = dialog;
                look(dialog, properties);
                stage = 2;
                QTimer::singleShot(0, dialog, [dialog] { QTest::keyClick(dialog, Qt::Key_Escape); });
            }
        });
        looker.start(50);
        PrintWithDialog(form, {form->MemoHensai->Listing(), form->Inputs(), form->Results});
        Application::InstallQtTranslations(QLocale());
        // Stage 3 is reached when both dialogs were measured and the properties had closed again.
        // Without it, the empty measurements below would mean nothing.
        QCOMPARE(stage, 3);
        QVERIFY(escapeClosedProperties);
        for (const Seen* seen : {&print, &properties}) {
            QVERIFY2(area.contains(seen->frame), qPrintable(QString("%1 x %2 at %3, %4")
                                                                .arg(seen->frame.width())
                                                                .arg(seen->frame.height())
                                                                .arg(seen->frame.x())
                                                                .arg(seen->frame.y())));
            QVERIFY(!seen->button.isEmpty() && area.contains(seen->button));
            QVERIFY2(seen->outOfSight.isEmpty(), qPrintable(seen->outOfSight.join(", ")));
        }
        // A scroll area only where it has something to scroll.
        QVERIFY(!print.scrolls);
        // Holds both ways: the properties have a scroll area when their contents are taller than
        // the room for them, and none when they fit.
        QCOMPARE(properties.overflows, properties.scrolls);
    }

    void aStoppedJobSendsNothing()
    {
        // Set by print_queue_test.sh, which starts CUPS with a PDF printer.
        const QString printerName = qEnvironmentVariable("HENSAI_TEST_PRINTER");
        const QString output = qEnvironmentVariable("HENSAI_TEST_PRINTER_OUTPUT");
        if (printerName.isEmpty())
            QSKIP("no CUPS queue: run by print_queue_test.sh");
        // As in the stopped PDF, a print long enough to be interrupted while it runs.
        form->EditKaisuu->setText("120000");
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!form->PressRunning(), 20000);
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(printerName);
        UseA4(printer);
        PrintOptions options;
        bool stopped = false;
        QTimer stopper;
        connect(&stopper, &QTimer::timeout, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* progress = qobject_cast<QProgressDialog*>(top);
                // The flag makes the click happen once, and it is checked afterwards to show that
                // the progress window was caught at all.
                if (progress != nullptr && progress->isVisible() && progress->value() > 20 && !stopped) {
                    stopped = true;
                    QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);  // 中止
                }
            }
        });
        stopper.start(20);
        PrintOn(form, printer, GatherPrintContent({form->MemoHensai->Listing(), form->Inputs(), form->Results}, options));
        QVERIFY(stopped);
        // No job in the queue, and nothing printed.
        QCOMPARE(Run("lpstat", {"-o", printerName}).trimmed(), QString());
        // Gives a job that did get through two seconds to turn up as a file before the folder is
        // called empty.
        QTest::qWait(2000);
        QCOMPARE(QDir(output).entryList({"*.pdf"}, QDir::Files), QStringList());
    }

    void aJobSentToACupsQueue()
    {
        // Set by print_queue_test.sh, which starts CUPS with a PDF printer.
        const QString printerName = qEnvironmentVariable("HENSAI_TEST_PRINTER");
        const QString output = qEnvironmentVariable("HENSAI_TEST_PRINTER_OUTPUT");
        if (printerName.isEmpty())
            QSKIP("no CUPS queue: run by print_queue_test.sh");
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(printerName);
        // An unknown printer name would otherwise show up much later, as a wait for a file that
        // never comes.
        QVERIFY2(printer.isValid(), qPrintable(printerName));
        UseA4(printer);
        PrintOptions options;
        // Gathered once and used for both the count and the print, so the page count expected is
        // that of the same content on the same printer and paper.
        const PrintContent content =
            GatherPrintContent({form->MemoHensai->Listing(), form->Inputs(), form->Results}, options);
        const std::int64_t pages = PrintDocument(content, printer).PageCount();
        PrintOn(form, printer, content);
        QString pdf;
        // The queue works in the background, so the folder is polled for up to 30 seconds. The
        // path is assigned inside the condition and kept for the checks below. Taking the first
        // PDF relies on there being no other in the folder.
        QTRY_VERIFY_WITH_TIMEOUT(!(pdf = [&] {
                                      const QFileInfoList files = QDir(output).entryInfoList({"*.pdf"}, QDir::Files);
                                      return files.isEmpty() ? QString() : files.first().absoluteFilePath();
                                  }()).isEmpty(),
                                 30000);
        // Whole once the printer has closed it: its page count stands.
        QString info;
        // The file can appear before it is completely written, and until then pdfinfo gives no
        // page count. The output of the successful call stays in info.
        QTRY_VERIFY_WITH_TIMEOUT((info = Run("pdfinfo", {pdf})).contains(QString("Pages:")), 10000);
        QVERIFY2(info.contains(QRegularExpression(QString("Pages:\\s+%1\\n").arg(pages))), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts")),
                 qPrintable(info));
        // What was printed is the listing, every row of it.
        ExpectListingIn(PagesOf(pdf), Cli({"--method", "level"}));
    }
};

// Written out because the tests need the program's own Application object, built before any
// widget. qExec returns the number of failed tests, which becomes the exit code, so 0 means that
// everything passed.
int main(int argc, char** argv)
{
    Application application(argc, argv);
    PrintTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "print_test.moc"
