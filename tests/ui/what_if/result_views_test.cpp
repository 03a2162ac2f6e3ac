// The summary, the events list, the yearly table and the chart in the real
// window, offscreen: each against what hensai-cli gives for the same terms
// and events.
#include <QAccessible>
#include <QClipboard>
#include <QMenu>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <tuple>

#include <map>

#include "calc/text/cp932.h"
#include "calc/text/listing_text.h"
#include "calc/schedule/scenario.h"
#include "ui/application.h"
#include "ui/form/form_loan.h"
#include "ui/shown_form.h"
#include "ui/error_boxes.h"
#include "ui/listing/listing_save.h"
#include "ui/listing/save_dialog.h"
#include "ui/print/print_listing.h"
#include "ui/program_output.h"
#include "ui/what_if/error_label.h"

using namespace hensai;

namespace {

// The bytes are returned as they come, where Cli reads them as UTF-8: saved files are compared
// byte for byte, and a CP932 listing would not survive that reading.
QByteArray CliBytes(const QStringList& options)
{
    QProcess cli;
    cli.start(HENSAI_CLI, options);
    cli.waitForFinished(-1);
    return cli.readAllStandardOutput();
}

// The marker for a file that cannot be opened keeps it apart from an empty one when it is
// compared.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// hensai-cli --summary as heading → value; the plain schedule's under "plain ".
std::map<QString, QString> CliSummary(const QStringList& options)
{
    std::map<QString, QString> figures;
    for (const QString& line : Cli(options + QStringList{"--summary"}).split('\n', Qt::SkipEmptyParts)) {
        // Two leading blanks mark the lines under a block's heading. They are looked at before
        // trimming, so an indented 総返済額 is stored as "plain 総返済額" beside the main schedule's own.
        const bool plain = line.startsWith("  ");
        // The heading, then at least two spaces, then the value.
        const QStringList parts = line.trimmed().split(QRegularExpression(" {2,}"));
        // A line without a value, such as a block's heading, is passed over.
        if (parts.size() < 2)
            continue;
        // A heading met twice keeps the value printed last. Blanks in a value come back as one,
        // since the split took out the wider gaps.
        figures[(plain ? "plain " : "") + parts[0]] = parts.mid(1).join(' ');
    }
    return figures;
}

// Clicks through the events dialog as a user does: the entry, then 追加.
bool AddEvent(TFormLoan* form, int kind, const QString& year, const QString& month, const QString& value,
              int mode = 0)
{
    // `kind` is the index in the dialog's list: 0 a prepayment, 1 a rate change, 2 a refinance.
    // The texts go in as typed, so a test can also enter bad ones.
    EventsDialog* dialog = form->DialogKuriageKinri.get();
    dialog->EntryKind->setCurrentIndex(kind);
    dialog->EntryYear->setText(year);
    dialog->EntryMonth->setText(month);
    dialog->EntryValue->setText(value);
    // The mode belongs to a prepayment alone: 0 shortens the term, 1 reduces the payment, 2
    // shortens it with the payment kept, which are hensai-cli's plain form, ":reduce" and ":keep".
    if (kind == 0)
        dialog->EntryMode->setCurrentIndex(mode);
    const int before = dialog->List->topLevelItemCount();
    QTest::mouseClick(dialog->AddButton, Qt::LeftButton);
    // Success is read from the list, which must have grown by exactly one. On a refusal the result
    // is false and the reason stands in the dialog's Message.
    return dialog->List->topLevelItemCount() == before + 1;
}


// Page 1 of a print without the listing, as pdftotext reads it, its blanks run together.
QString FirstPageText(TFormLoan* form)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("page.pdf");
    PrintOptions options;
    // Without the listing the first page is the one with the summary on it.
    options.Listing->setChecked(false);
    SavePdf(form, QFile::encodeName(path).toStdString(),
            GatherPrintContent({form->MemoHensai->Listing(), form->Inputs(), form->Results}, options));
    QProcess text;
    // This needs pdftotext on the path. Where it cannot be started the text is empty, and the
    // caller's check for a phrase fails.
    text.start("pdftotext", {"-layout", path, "-"});
    text.waitForFinished(-1);
    // Blanks and line ends become single blanks, so a phrase broken over two printed lines is
    // still found. A caller looking for a line with wide gaps must run it through simplified() as
    // well.
    return QString::fromUtf8(text.readAllStandardOutput()).simplified();
}

// Removes every event from the list as a user does, one at a time.
void RemoveEvents(EventsDialog* dialog)
{
    while (dialog->List->topLevelItemCount() > 0) {
        // The top entry is chosen afresh on each turn, since a removal moves the others up. The
        // loop relies on each click taking one entry away.
        dialog->List->setCurrentItem(dialog->List->topLevelItem(0));
        QTest::mouseClick(dialog->RemoveButton, Qt::LeftButton);
    }
}

// The text of the 比較 table's cell in the row headed `row`.
QString Cell(ComparisonView* plans, const QString& row, int slot)
{
    // The row is found by its heading, so these tests do not depend on row numbers. An unknown
    // heading gives a text that names it, and the comparison fails with that.
    for (int at = 0; at < plans->Table->rowCount(); ++at)
        if (plans->Table->verticalHeaderItem(at)->text() == row)
            return plans->Table->item(at, slot)->text();
    return "<no row " + row + ">";
}

// Where a painter writes each text, and nothing drawn: a chart's layout read back.
class TextPlaces : public QPaintDevice {
public:
    // The engine points back to this device and is a member of it, so the two live and die
    // together and a TextPlaces stays where it was made.
    explicit TextPlaces(QSize size) : size_(size) { engine_.owner = this; }
    // The colours below run parallel to these: texts[i] was written in textColours[i].
    // drawTextItem adds to both together, and joining a piece to the last text adds to neither.
    std::vector<std::pair<QString, QRectF>> texts;
    // Each text's colour; each straight line and each path, with theirs.
    std::vector<QColor> textColours;
    std::vector<std::pair<QLineF, QColor>> lines;
    std::vector<std::pair<QPainterPath, QColor>> paths;
    QPaintEngine* paintEngine() const override { return &engine_; }
    // The box of the text that reads `text`, empty if none.
    QRectF Place(const QString& text) const
    {
        // The whole text must match, and the first one written wins. The empty box returned
        // otherwise is what callers test with isEmpty().
        for (const auto& [written, box] : texts)
            if (written == text)
                return box;
        return {};
    }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        // A painter asks the device for its size and resolution. The fixed 96 dots an inch keep
        // the layout from depending on the screen the tests run on.
        switch (metric) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatioScaled:
            // This metric is the pixel ratio times Qt's scale factor, so returning the factor
            // itself says a ratio of 1.
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    struct Engine : QPaintEngine {
        // Claiming every feature keeps QPainter from replacing a call with simpler ones of its
        // own, so texts, lines and paths arrive as the chart draws them.
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        TextPlaces* owner = nullptr;
        // There is nothing to open or close, but QPainter goes on only when told that it worked.
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& state) override
        {
            // The state says which parts have changed, and the pen is read only when it is one of
            // them. Its colour then holds for the calls that follow until the next change.
            if (state.state() & QPaintEngine::DirtyPen)
                colour = state.pen().color();
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        // The colour kept with a path is the pen's, also where the shape is filled with a brush of
        // another colour.
        void drawPath(const QPainterPath& path) override { owner->paths.push_back({path, colour}); }
        // Polygons and pixmaps are dropped: the checks read only texts, lines and paths.
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawLines(const QLineF* lines, int count) override
        {
            for (int i = 0; i < count; ++i)
                owner->lines.push_back({lines[i], colour});
        }
        void drawTextItem(const QPointF& at, const QTextItem& item) override
        {
            // A text is placed by its baseline, so its top is the ascent above that point. With a
            // baseline at 100, an ascent of 12 and a descent of 4, the box runs from 88 to 104.
            const QRectF box(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
            // A text comes in pieces, a script each, one after the other on its baseline.
            auto& texts = owner->texts;
            // A piece continues the last text when it starts within half a unit of its right edge
            // and has the same bottom. Without the joining, a heading such as "残高 (万円)" could be
            // two texts, and Place would not find it.
            if (!texts.empty() && std::abs(texts.back().second.right() - box.left()) < 0.5 &&
                std::abs(texts.back().second.bottom() - box.bottom()) < 0.5) {
                // The joined text keeps the colour noted for its first piece, and its box becomes
                // the one around both.
                texts.back() = {texts.back().first + item.text(), texts.back().second | box};
            } else {
                texts.push_back({item.text(), box});
                owner->textColours.push_back(colour);
            }
        }
        QColor colour;
        Type type() const override { return User; }
    };
    QSize size_;
    // paintEngine() is const but must hand out an engine that can be changed, hence mutable.
    mutable Engine engine_;
};

}  // namespace

// Most tests here follow one path: type into the form or its dialogs, click a method's button,
// wait, then compare the views with hensai-cli run on the same terms. A press works on after the
// click: PressRunning tells when its rows are done and ComparisonsFinished when the schedules
// beside it are. Refresh then brings the views up to date before they are read.
class ResultViewsTest : public ShownFormTest {
    Q_OBJECT

private slots:
    void atStartUpTheListingIsAlone()
    {
        QVERIFY(!form->Results->Summary->isVisible());
        QVERIFY(!form->Results->Views->isVisible());
        QVERIFY(!form->Results->Yearly->isVisible());
        // The entry boxes take the first 185 pixels and the listing has the rest, at full height,
        // as long as no summary or tab is shown.
        QCOMPARE(form->MemoHensai->geometry(), QRect(185, 0, form->width() - 185, form->height()));
        // Nothing new joins the Tab order: from 保存 back to the first box.
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        QCOMPARE(form->MemoHensai->mapTo(form, QPoint(0, 0)), QPoint(185, 0));
        form->ButtonHozon->setFocus();
        // The key goes to whatever has the focus, so this follows the real Tab order from 保存 and
        // would stop at a control newly put after it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form->EditGankin);
    }

    // Qt Test runs the function of the same name once for each row set up here. The fixture's init
    // and cleanup run around each of them, so no row sees the window another row has used.
    void theSummaryIsTheCommandLinesSummary_data()
    {
        QTest::addColumn<bool>("level");
        QTest::addColumn<bool>("withEvents");
        QTest::newRow("level") << true << false;
        QTest::newRow("equal principal") << false << false;
        QTest::newRow("level, prepayment and rise") << true << true;
        QTest::newRow("equal principal, prepayment and rise") << false << true;
    }
    void theSummaryIsTheCommandLinesSummary()
    {
        QFETCH(bool, level);
        QFETCH(bool, withEvents);
        QStringList events;
        if (withEvents) {
            QVERIFY(AddEvent(form, 0, "2006", "8", "1000000"));
            QVERIFY(AddEvent(form, 1, "2010", "1", "3"));
            // The same two events as typed above, in hensai-cli's form. The two lists have to be
            // changed together.
            events = {"--prepay", "2006/8:1000000", "--rate-change", "2010/1:3"};
        }
        QTest::mouseClick(level ? form->ButtonGanriKintou : form->ButtonGankinKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        QTRY_VERIFY(form->Results->ComparisonsFinished());
        form->Results->Refresh();
        QVERIFY(form->Results->Summary->isVisible());

        // The figures come as lines in a fixed order: the schedule shown, with events the one
        // without them, the other method, and with events the effects. `next` steps through them,
        // so that its last value can be checked as the number of lines.
        const QStringList lines = form->Results->Summary->Figures().split('\n');
        const auto cli = CliSummary(QStringList{"--method", level ? "level" : "equal"} + events);
        const QString shown = lines.value(0);
        QVERIFY2(shown.startsWith(level ? "元利均等返済: " : "元金均等返済: "), qPrintable(shown));
        for (const QString heading : {"総返済額", "利息総額", "返済回数", "完済"})
            QVERIFY2(shown.contains(heading + " " + cli.at(heading)), qPrintable(shown + " / " + cli.at(heading)));
        QString payment = "初回 " + cli.at("初回の返済額");
        // Level payments show one amount, or "before → after" when the events changed it. Equal
        // principal pays a different amount each time, so the first is shown, marked 初回.
        if (level) {
            payment = cli.at("毎回の返済額 (当初)");
            if (cli.at("毎回の返済額 (変更後)") != payment)
                payment += " → " + cli.at("毎回の返済額 (変更後)");
        }
        QVERIFY2(shown.contains("返済額 " + payment), qPrintable(shown));
        int next = 1;
        if (withEvents) {
            const QString plain = lines.value(next++);
            QVERIFY2(plain.startsWith("繰上返済・金利変更なし: "), qPrintable(plain));
            for (const QString heading : {"総返済額", "利息総額", "返済回数", "完済"})
                QVERIFY2(plain.contains(heading + " " + cli.at("plain " + heading)), qPrintable(plain));
        }
        // The other method, for the same terms and events.
        const QString other = lines.value(next++);
        // The other method's figures come from a second run, as one run of hensai-cli gives the
        // summary of one method.
        const auto otherCli = CliSummary(QStringList{"--method", level ? "equal" : "level"} + events);
        QVERIFY2(other.startsWith(level ? "元金均等返済: " : "元利均等返済: "), qPrintable(other));
        for (const QString heading : {"総返済額", "利息総額"})
            QVERIFY2(other.contains(heading + " " + otherCli.at(heading)), qPrintable(other));
        if (withEvents) {
            const QString savings = lines.value(next++);
            // The command line's effects, each in the window's sentence.
            int effects = 0;
            // Which of these effects appear depends on the terms, so the headings present in
            // hensai-cli's output decide what to look for. The window adds 円 to these amounts.
            for (const QString heading : {"利息軽減額", "利息増加額", "総返済額の減少", "総返済額の増加"}) {
                if (cli.count(heading) != 0) {
                    ++effects;
                    QVERIFY2(savings.contains(heading + " " + cli.at(heading) + " 円"), qPrintable(savings));
                }
            }
            // These values are looked for just as hensai-cli writes them, with no 円 put after
            // them.
            for (const QString heading : {"短縮期間", "延長期間", "毎回の返済額", "毎回の元金分"}) {
                if (cli.count(heading) != 0) {
                    ++effects;
                    QVERIFY2(savings.contains(heading + " " + cli.at(heading)), qPrintable(savings));
                }
            }
            // A heading that hensai-cli does not print is skipped, so without this count the two
            // loops could pass having checked nothing.
            QCOMPARE(effects, 3);
        }
        // No further line may follow those checked.
        QCOMPARE(lines.size(), next);

        // What a screen reader reads: the name, and the figures as text.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(form->Results->Summary);
        QVERIFY(accessible != nullptr);
        QCOMPARE(accessible->text(QAccessible::Name), QString("概要"));
        QVERIFY(accessible->textInterface() != nullptr);
        // The text interface must give the same figures as Figures(), without the markup the panel
        // is drawn from.
        QCOMPARE(accessible->textInterface()->text(0, accessible->textInterface()->characterCount()),
                 form->Results->Summary->Figures());
    }

    void figuresSayWhatTheyCover()
    {
        // Running, then stopped: the rows so far.
        form->EditKaisuu->setText("2147483647");
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        QVERIFY(form->PressRunning());
        // While the press runs, the summary says which rows its figures cover so far. The text is
        // polled, since it is brought up to date by the window itself.
        QTRY_VERIFY(form->Results->Summary->Figures().contains("計算中: 1〜"));
        QTest::keyClick(form, Qt::Key_Escape);
        // Escape stops the press before the key event returns, so no waiting is needed here. The
        // count of rows read below therefore no longer moves.
        QVERIFY(!form->PressRunning());
        // Figures so far are not set as a result is.
        QVERIFY2(!form->Results->Summary->text().contains("<b>"), qPrintable(form->Results->Summary->text()));
        const QString rows = QString::number(form->MemoHensai->Listing()->RowsDone());
        QVERIFY2(form->Results->Summary->Figures().startsWith("元金均等返済: 総返済額 "),
                 qPrintable(form->Results->Summary->Figures()));
        QVERIFY2(form->Results->Summary->Figures().contains("中止: 1〜" + rows + " 回目 の集計"),
                 qPrintable(form->Results->Summary->Figures()));

        // Failed part-way: the rows before the failure, and why.
        ErrorBoxes boxes;
        form->EditKaisuu->setText("2147483647");
        // Beginning 647 years short of the largest 32-bit number, the press gets through some
        // thousands of rows before the year can go no further. The number of rows is read from the
        // listing, not written here.
        form->EditKariireNen->setText("2147483000");
        form->EditSyokaiNen->setText("2147483000");
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        const QString failed = QString::number(form->MemoHensai->Listing()->RowsDone());
        QTRY_COMPARE(boxes.texts.size(), 1);
        // The panel gives the same reason as the error box, in brackets after the rows it covers.
        QString message = boxes.texts[0];
        message.chop(1);  // the box ends it with a full stop
        QVERIFY2(form->Results->Summary->Figures().contains("エラー: 1〜" + failed + " 回目 の集計 (" + message + ")"),
                 qPrintable(form->Results->Summary->Figures() + " / " + boxes.texts[0]));
    }

    void theWorkedCheckInTheWindow()
    {
        QVERIFY(AddEvent(form, 0, "2006", "8", "1000000"));
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(form->Results->ComparisonsFinished() && !form->PressRunning());
        form->Results->Refresh();
        const QString figures = form->Results->Summary->Figures();
        // The figures hang together: 11,019,149 less the 10,000,000 borrowed is 1,019,149 of
        // interest, and 120 payments less 107 are the 13, or 1 year and 1 month, by which the term
        // is shorter.
        for (const char* part : {"総返済額 11,019,149", "利息総額 1,019,149", "返済回数 107 回", "完済 2014/7",
                                 "返済額 93,702 → 93,652", "利息軽減額 222,876 円", "短縮期間 1 年 1 か月 (13 回)"})
            QVERIFY2(figures.contains(part), part);
    }

    void eventsEnteredInTheWindowGiveTheCommandLinesListing_data()
    {
        QTest::addColumn<bool>("level");
        QTest::newRow("level") << true;
        QTest::newRow("equal principal") << false;
    }
    void eventsEnteredInTheWindowGiveTheCommandLinesListing()
    {
        QFETCH(bool, level);
        QVERIFY(AddEvent(form, 0, "2006", "8", "1000000"));
        // The events are not entered in order of date: 2009/12 comes before 2007/1, here and in
        // the options below alike.
        QVERIFY(AddEvent(form, 0, "2009", "12", "500000", 1));
        QVERIFY(AddEvent(form, 1, "2007", "1", "3"));
        QVERIFY(AddEvent(form, 0, "2015", "8", "1"));  // at the last row: skipped
        QTest::mouseClick(level ? form->ButtonGanriKintou : form->ButtonGankinKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        const QString expected = Cli({"--method", level ? "level" : "equal", "--prepay", "2006/8:1000000", "--prepay",
                                      "2009/12:500000:reduce", "--rate-change", "2007/1:3", "--prepay", "2015/8:1"});
        // The listing's text has no line end after its last line, while hensai-cli writes one. The
        // same line end is added wherever a view is compared with its output.
        QCOMPARE(form->MemoHensai->toPlainText() + "\n", expected);
        // This makes sure that the comparison covered an event's line at all.
        QVERIFY(expected.contains("    * 2006/8 繰上返済"));

        // Saved with its event lines, as the command line writes them.
        QTemporaryDir dir;
        const QString path = dir.filePath("events.txt");
        // The save is run to its end here, before the file is read back and compared as bytes.
        ListingSave(QFile::encodeName(path).toStdString(), form->MemoHensai->Listing(), ListingFormat::TextCp932)
            .Run(form);
        QCOMPARE(ReadAll(path), CliBytes({"--cp932", "--method", level ? "level" : "equal", "--prepay",
                                          "2006/8:1000000", "--prepay", "2009/12:500000:reduce", "--rate-change",
                                          "2007/1:3", "--prepay", "2015/8:1"}));

        // Removed again, the next press is today's listing.
        EventsDialog* dialog = form->DialogKuriageKinri.get();
        while (dialog->List->topLevelItemCount() > 0) {
            dialog->List->setCurrentItem(dialog->List->topLevelItem(0));
            QTest::mouseClick(dialog->RemoveButton, Qt::LeftButton);
        }
        QTest::mouseClick(level ? form->ButtonGanriKintou : form->ButtonGankinKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        // With the list emptied, the window must give what hensai-cli gives without any event
        // option.
        QCOMPARE(form->MemoHensai->toPlainText() + "\n", Cli({"--method", level ? "level" : "equal"}));
    }

    void keepingThePaymentInTheWindow_data()
    {
        QTest::addColumn<bool>("level");
        QTest::newRow("level") << true;
        QTest::newRow("equal principal") << false;
    }
    void keepingThePaymentInTheWindow()
    {
        QFETCH(bool, level);
        EventsDialog* dialog = form->DialogKuriageKinri.get();
        // The third choice is named here in full, since the lines checked below quote it.
        QCOMPARE(dialog->EntryMode->itemText(2), QString("期間短縮型（返済額据置）"));
        QVERIFY(AddEvent(form, 0, "2006", "8", "1000000", 2));
        QVERIFY(AddEvent(form, 0, "2008", "8", "100", 2));  // below a row's principal: skipped
        QCOMPARE(dialog->List->topLevelItem(0)->text(3), QString("期間短縮型（返済額据置）"));
        QTest::mouseClick(level ? form->ButtonGanriKintou : form->ButtonGankinKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning() && form->Results->ComparisonsFinished());
        form->Results->Refresh();
        const QStringList options = {"--method", level ? "level" : "equal", "--prepay", "2006/8:1000000:keep",
                                     "--prepay", "2008/8:100:keep"};
        QCOMPARE(form->MemoHensai->toPlainText() + "\n", Cli(options));
        const QString figures = form->Results->Summary->Figures();
        // With the payment kept, a prepayment takes whole rows of principal and leaves the rest.
        // For equal principal a row is 83,333 yen, so 12 rows take 999,996 of 1,000,000 and 4 are
        // left. For level payments 13 rows take 995,679 and leave 4,321.
        const QString prepaid = level ? "995,679" : "999,996";
        const QString left = level ? "4,321" : "4";
        QVERIFY2(figures.contains(QString("繰上返済 2006/8 (期間短縮型（返済額据置）): %1 円を繰上返済, %2 回短縮 "
                                          "(1,000,000 円のうち %3 円は次の回の元金分に満たず、繰上返済されません)")
                                      .arg(prepaid, level ? "13" : "12", left)),
                 qPrintable(figures));
        // The 100 yen of 2008/8 do not cover the principal of one row. Nothing is prepaid, and the
        // summary has to say why.
        QVERIFY2(figures.contains("適用されなかった繰上返済 2008/8 (次回の元金分に満たない)"), qPrintable(figures));
        const auto cli = CliSummary(options);
        QVERIFY2(figures.contains("繰上返済額 " + cli.at("繰上返済額")), qPrintable(figures));
        // The command line names what was not prepaid too.
        QCOMPARE(cli.at("繰上返済されなかった額"), "2006/8 " + left);
    }

    void aKeptPaymentPrepaymentBeyondTheBalanceRepaysTheLoan()
    {
        QVERIFY(AddEvent(form, 0, "2006", "8", "20000000", 2));
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning() && form->Results->ComparisonsFinished());
        form->Results->Refresh();
        const QString figures = form->Results->Summary->Figures();
        // 2006/8 is the 12th of 120 payments, so paying off the balance there saves the other 108.
        // Only the 9,103,350 yen still owed are taken from the 20,000,000.
        QVERIFY2(figures.contains("繰上返済 2006/8 (期間短縮型（返済額据置）): 9,103,350 円を繰上返済して完済, 108 回短縮 "
                                  "(20,000,000 円のうち残高の 9,103,350 円まで)"),
                 qPrintable(figures));
        QVERIFY2(!figures.contains("満たず"), qPrintable(figures));
        const auto cli = CliSummary({"--method", "level", "--prepay", "2006/8:20000000:keep"});
        // The money beyond the balance is not reported as an amount too small for a row: that
        // heading is for a remainder while the loan goes on.
        QCOMPARE(cli.count("繰上返済されなかった額"), 0u);
        QCOMPARE(cli.at("繰上返済額"), QString("9,103,350"));
    }

    void theDeductionInTheWindow()
    {
        const QStringList loan = EnterLoanOf2026(form, "20000000", "1.0", "180");
        // The deduction's options must stay the last four, because the end of this test cuts them
        // off again by number.
        const QStringList terms = loan + QStringList{"--deduction", "new:zeh", "--deduction-cap", "20000000"};
        DeductionDialog* dialog = form->DialogKoujo.get();
        // Every control named; the table's figure shown as it is chosen, a refusal beside the entry.
        for (QWidget* control : std::initializer_list<QWidget*>{dialog->Enabled, dialog->MoveIn, dialog->Kind, dialog->Grade,
                                                               dialog->Family, dialog->Price, dialog->IncomeTax,
                                                               dialog->TaxableIncome, dialog->Cap, dialog->Years, dialog->Rate})
            QVERIFY(!QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name).isEmpty());
        dialog->Enabled->setChecked(true);
        dialog->Kind->setCurrentIndex(0);
        dialog->Grade->setCurrentIndex(3);  // その他: none in the table from 2024
        // Check() gives false for a combination the table has no figures for, and leaves the
        // reason in Message.
        QVERIFY(!dialog->Check());
        QCOMPARE(dialog->Message->text(),
                 QString("住宅ローン控除: 2026 年入居の新築・その他は表では対象外のため、控除限度額と控除期間を指定してください"));
        dialog->Grade->setCurrentIndex(1);  // ZEH水準
        QVERIFY(dialog->Check());
        // The limit and the years are marked as taken from the table. 13 years from 2026 end in
        // 2038.
        QVERIFY2(dialog->Used->text().contains("控除限度額 35,000,000 円 (表), 13 年 (表) (2026〜2038 年)"),
                 qPrintable(dialog->Used->text()));
        dialog->Cap->setText("20000000");
        // A limit typed in takes the place of the table's as soon as it is in the box, without a
        // call to Check().
        QVERIFY(dialog->Used->text().contains("控除限度額 20,000,000 円 (指定)"));
        // The deduction alone makes the events button count one condition.
        QCOMPARE(form->ButtonKuriageKinri->text(), QString("返済条件(&E)… 1件"));

        // A prepayment that ends it: the yearly view, 概要's total and its warning.
        QVERIFY(AddEvent(form, 0, "2029", "3", "7000000"));
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning() && form->Results->ComparisonsFinished());
        form->Results->Refresh();
        // The yearly view is compared in full, so the deduction's part of it is covered by the
        // same comparison.
        QCOMPARE(form->Results->Yearly->toPlainText() + "\n",
                 Cli(terms + QStringList{"--prepay", "2029/3:7000000", "--yearly"}));
        const QString figures = form->Results->Summary->Figures();
        QVERIFY2(figures.contains("住宅ローン控除: 控除見込み額 373,900 円 (2026〜2038 年, 限度額 20,000,000 円)"),
                 qPrintable(figures));
        // The warning weighs the loss against the gain: 1,025,500 without the prepayment less
        // 373,900 with it is 651,600.
        QVERIFY2(figures.contains("注意: 繰上返済 2029/3 で返済期間が 10 年未満になり、2029 年から住宅ローン控除がなくなります "
                                  "(控除見込み額 651,600 円減: 1,025,500 → 373,900 円、利息軽減額 "),
                 qPrintable(figures));
        // Any event: the deduction without the events beside it, as the command line gives it.
        const auto besideThePlain = [&](const QString& prepayment, const QString& expected) {
            EventsDialog* events = form->DialogKuriageKinri.get();
            events->List->setCurrentItem(events->List->topLevelItem(0));
            QTest::mouseClick(events->RemoveButton, Qt::LeftButton);
            QVERIFY(AddEvent(form, 0, "2029", "3", prepayment));
            QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
            QTRY_VERIFY(!form->PressRunning() && form->Results->ComparisonsFinished());
            form->Results->Refresh();
            const QString shown = form->Results->Summary->Figures();
            QVERIFY2(shown.contains(expected), qPrintable(shown));
            // These prepayments are small enough to leave the deduction in place, so no warning
            // may appear.
            QVERIFY2(!shown.contains("注意"), qPrintable(shown));
            const QString cli = Cli(terms + QStringList{"--prepay", "2029/3:" + prepayment, "--summary"});
            // The " +" in this pattern is one blank or more, not a plus sign: it spans the gap
            // between the heading and the figure, whatever its width.
            QVERIFY2(cli.contains(QRegularExpression("\n  繰上返済・金利変更なしの控除見込み額 +1,025,500\n")),
                     qPrintable(cli));
        };
        // 1,025,500 less 600,900 is the 424,600 given in the brackets.
        besideThePlain("6500000", "住宅ローン控除: 控除見込み額 600,900 円 (2026〜2038 年, 限度額 20,000,000 円), "
                                  "繰上返済・金利変更なしの控除見込み額 1,025,500 円 (424,600 円減)");
        besideThePlain("100000", "繰上返済・金利変更なしの控除見込み額 1,025,500 円 (");
        // Off again, the yearly view is today's.
        dialog->Enabled->setChecked(false);
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning() && form->Results->ComparisonsFinished());
        form->Results->Refresh();
        QVERIFY(!form->Results->Summary->Figures().contains("住宅ローン控除"));
        // Cutting four strings off `terms` leaves the loan without the deduction. The prepayment
        // of 100,000 is still in the list from the last call above, so it is among the options.
        QCOMPARE(form->Results->Yearly->toPlainText() + "\n",
                 Cli(terms.mid(0, terms.size() - 4) + QStringList{"--prepay", "2029/3:100000", "--yearly"}));
    }

    void theEventThatEndsTheDeductionIsNamed_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        // 116 payments left, or a new loan of 100: under ten years either way.
        QTest::newRow("a prepayment") << 0 << "繰上返済";
        QTest::newRow("a refinance") << 2 << "借り換え";
    }
    void theEventThatEndsTheDeductionIsNamed()
    {
        QFETCH(int, kind);
        QFETCH(QString, name);
        EnterLoanOf2026(form, "20000000", "1.0", "180");
        // The deduction is set up as in the test before this one; here the question is which event
        // the warning names.
        DeductionDialog* deduction = form->DialogKoujo.get();
        deduction->Enabled->setChecked(true);
        deduction->Kind->setCurrentIndex(0);
        deduction->Grade->setCurrentIndex(1);  // ZEH水準
        deduction->Cap->setText("20000000");
        EventsDialog* events = form->DialogKuriageKinri.get();
        events->EntryKind->setCurrentIndex(kind);
        events->EntryYear->setText("2029");
        events->EntryMonth->setText("3");
        // The same box takes an amount for a prepayment and a yearly rate for a refinance.
        events->EntryValue->setText(kind == 0 ? "7000000" : "1.0");
        if (kind == 2)
            events->EntryRows->setText("100");
        // The entry is added by the function itself and not through AddEvent, which cannot fill in
        // the number of payments.
        QVERIFY(events->AddEntry());
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning() && form->Results->ComparisonsFinished());
        form->Results->Refresh();
        const QString figures = form->Results->Summary->Figures();
        QVERIFY2(figures.contains("注意: " + name + " 2029/3 で返済期間が 10 年未満になり、2029 年から住宅ローン控除がなくなります"),
                 qPrintable(figures));
        const QString page = FirstPageText(form);
        // The printed page has wording of its own for this, shorter than the summary's, but must
        // name the same event.
        QVERIFY2(page.contains("(2029 年から控除なし: " + name + " 2029/3 で返済期間が 10 年未満)"), qPrintable(page));
    }

    void theRefinancesAnswerInTheSummary_data()
    {
        QTest::addColumn<QString>("costs");
        QTest::addColumn<int>("paid");
        QTest::addColumn<QString>("breakEven");
        // `paid` is the index in the costs' list: 0 in cash, 1 added to the loan. The row numbers
        // follow from the first payment in 2026/4: 2036/1 is 117 months on and so the 118th,
        // 2033/4 is 84 months on and so the 85th.
        QTest::newRow("in cash") << "720000" << 0 << "損益分岐 2036/1 (118 回目)";
        QTest::newRow("added to the loan") << "720000" << 1 << "損益分岐 2033/4 (85 回目)";
        QTest::newRow("never recovered") << "99999999" << 0 << "損益分岐 諸費用を回収できません";
    }
    void theRefinancesAnswerInTheSummary()
    {
        QFETCH(QString, costs);
        QFETCH(int, paid);
        QFETCH(QString, breakEven);
        const QStringList loan = EnterLoanOf2026(form, "30000000", "3.00", "420");
        EventsDialog* dialog = form->DialogKuriageKinri.get();
        dialog->EntryKind->setCurrentIndex(2);  // 借り換え
        dialog->EntryYear->setText("2033");
        dialog->EntryMonth->setText("3");
        dialog->EntryValue->setText("1.50");
        // 2033/3 is the 84th of 420 payments, so 336 is the number that would be left without the
        // prepayment entered below.
        dialog->EntryRows->setText("336");
        dialog->EntryCosts->setText(costs);
        dialog->EntryCostsPaid->setCurrentIndex(paid);
        QVERIFY(dialog->AddEntry());
        // And a prepayment, which the scenario without the refinance keeps.
        QVERIFY(AddEvent(form, 0, "2030", "1", "500000"));
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning() && form->Results->ComparisonsFinished());
        form->Results->Refresh();
        const QString figures = form->Results->Summary->Figures();
        QVERIFY2(figures.contains(breakEven), qPrintable(figures));
        // Every figure of the command line's 借り換え block, in its words.
        const QString cli = Cli(loan + QStringList{"--prepay", "2030/1:500000", "--refinance",
                                                   QString("2033/3:1.50:336:%1:%2").arg(costs, paid ? "loan" : "cash"),
                                                   "--summary"});
        // The part after the block's heading runs to the end of the output, so the block has to be
        // the summary's last. If the heading were missing this would be empty, and the count of 9
        // would fail.
        const QStringList block = cli.section("借り換え:\n", 1).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(block.size(), 9);
        for (const QString& line : block) {
            const QStringList parts = line.trimmed().split(QRegularExpression(" {2,}"));
            // Heading and value are joined by one blank, as the window writes them, where
            // hensai-cli lines them up in columns.
            QVERIFY2(figures.contains(parts.value(0) + " " + parts.value(1)), qPrintable(line + "\n" + figures));
        }
        // Page 1 of a print has the block as the command line writes it.
        const QString page = FirstPageText(form);
        for (const QString& line : block)
            QVERIFY2(page.contains(line.simplified()), qPrintable(line + "\n" + page));
        // The rate is printed as it was typed, "1.50", and the costs with their digits grouped.
        QVERIFY2(page.contains(QString("借り換え 2033/3 年 1.50 %, 336 回, 諸費用 %1 円 (%2)")
                                   .arg(costs == "720000" ? "720,000" : "99,999,999", paid ? "借入に加算" : "現金")),
                 qPrintable(page));
    }

    void aRefinanceNeverAppliedHasNoAnswer()
    {
        // Dated at the last row, it is skipped: nothing to compare.
        EventsDialog* dialog = form->DialogKuriageKinri.get();
        dialog->EntryKind->setCurrentIndex(2);
        // The loan set by the window's defaults has 120 payments from 2005/9, so 2015/8 is the
        // last. The dialog takes the entry, as there is a payment in that month.
        dialog->EntryYear->setText("2015");
        dialog->EntryMonth->setText("8");
        dialog->EntryValue->setText("1.5");
        QVERIFY(dialog->AddEntry());
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning() && form->Results->ComparisonsFinished());
        form->Results->Refresh();
        // The colon matters: the summary may name 借り換え elsewhere, as in its hint about the events
        // button, and only the answer's line begins like this.
        QVERIFY2(!form->Results->Summary->Figures().contains("借り換え: "), qPrintable(form->Results->Summary->Figures()));
        QVERIFY(!form->Results->RefinanceAnswer());
    }

    void costsAndAgesInTheWindow()
    {
        const QStringList terms = EnterLoanOf2026(form, "30000000", "0.8", "420");
        CostsDialog* dialog = form->DialogSyohiyou.get();
        // Reached from the events dialog, as the deduction's is; every control named.
        QVERIFY(form->DialogKuriageKinri->CostsButton->text().contains("(&G)"));
        for (QWidget* control : std::initializer_list<QWidget*>{dialog->Fee, dialog->FeePaid, dialog->Guarantee,
                                                               dialog->GuaranteePaid, dialog->Other, dialog->OtherPaid,
                                                               dialog->EffectiveRate, dialog->BirthYear, dialog->BirthMonth})
            QVERIFY(!QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name).isEmpty());
        // Each box's placeholder, which says what it takes, shows whole.
        dialog->show();
        // The boxes have their final width only once the dialog is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        for (QLineEdit* box : {dialog->Fee, dialog->Guarantee, dialog->Other, dialog->BirthYear}) {
            const int text = box->fontMetrics().horizontalAdvance(box->placeholderText());
            const int frame = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
            // The frame on both sides and 4 pixels more are counted in. A box just as wide as its
            // text would cut the last character.
            QVERIFY2(text + 2 * frame + 4 <= box->width(),
                     qPrintable(QString("%1: %2 in %3").arg(box->placeholderText()).arg(text).arg(box->width())));
        }
        dialog->hide();
        // A refusal beside the entry, in the press's words; what a choice means as it is chosen.
        dialog->Fee->setText("2.2345%");
        QVERIFY(!dialog->Check());
        QCOMPARE(dialog->Message->text(), QString("事務手数料 '2.2345%' は小数第 3 位までの百分率ではありません"));
        dialog->Fee->setText("2.2%");
        QVERIFY(dialog->Check());
        // 2.2 % of 30,000,000 is 660,000. Paid in cash it leaves the loan alone; added to it, as
        // chosen next, the rows are worked out for 30,660,000.
        QVERIFY2(dialog->Used->text().contains("事務手数料 660,000 円 (借入金額の 2.2%): 借入日に現金で払います"),
                 qPrintable(dialog->Used->text()));
        dialog->FeePaid->setCurrentIndex(1);
        QVERIFY2(dialog->Used->text().contains("返済は 30,660,000 円の借入として計算し、受け取るのは 30,000,000 円です"),
                 qPrintable(dialog->Used->text()));
        dialog->BirthYear->setText("1991");
        dialog->BirthMonth->setText("13");
        QVERIFY(!dialog->Check());
        QCOMPARE(dialog->Message->text(), QString("生月 13 は 1 から 12 の月ではありません"));
        dialog->BirthMonth->setText("7");
        // Born in July 1991, the borrower is still 34 in March 2026, and turns 60 and 65 in the
        // Julys of 2051 and 2056.
        QVERIFY(dialog->Used->text().contains("借入時 34 歳; 60 歳になるのは 2051 年 7 月、65 歳は 2056 年 7 月"));
        // The fee and the month of birth count as one condition each.
        QCOMPARE(form->ButtonKuriageKinri->text(), QString("返済条件(&E)… 2件"));

        // The press: the larger loan's rows, 年別 with 年齢, 概要's costs and ages, the chart's birthdays.
        const QStringList with = terms + QStringList{"--fee", "2.2%:loan", "--birth", "1991/7"};
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning() && form->Results->ComparisonsFinished());
        form->Results->Refresh();
        // The month of birth is left out here: ages change no row of the schedule, whereas the fee
        // added to the loan does.
        QCOMPARE(form->MemoHensai->toPlainText() + "\n", Cli(terms + QStringList{"--fee", "2.2%:loan"}));
        QCOMPARE(form->Results->Yearly->toPlainText() + "\n", Cli(with + QStringList{"--yearly"}));
        const QString figures = form->Results->Summary->Figures();
        QVERIFY2(figures.contains("諸費用: 事務手数料 (2.2%, 借入に加算) 660,000 円, 総支払額 35,163,454 円, 実質金利 0.931 %"),
                 qPrintable(figures));
        // The 420th payment falls in 2061/3, before that year's birthday, hence 69.
        QVERIFY2(figures.contains("年齢: 借入時 34 歳, 初回返済時 34 歳, 完済時 69 歳, 60 歳 (2051/7) の残高 9,419,996 円, "
                                  "65 歳 (2056/7) の残高 4,680,997 円"),
                 qPrintable(figures));
        QVERIFY(!figures.contains("80 歳以上"));
        form->Results->ShowView(ResultViews::ChartPage);
        QTRY_COMPARE(form->Results->Chart->AgeMarks().size(), std::size_t{2});
        // 2051/7 is 303 months after the first payment and so is row 304. The birthday's mark
        // therefore stands after row 303.
        QCOMPARE(form->Results->Chart->AgeMarks()[0].afterRow, 303);
        QCOMPARE(form->Results->Chart->AgeMarks()[1].text, QString("65 歳 (2056 年)"));

        // Kept in the plan and put back; from 80 on, the warning.
        const Plan plan = form->CurrentPlan();
        QCOMPARE(plan.costs.fee.amount, std::string("2.2%"));
        QVERIFY(plan.costs.fee.added);
        QCOMPARE(plan.birth->year, std::string("1991"));
        // The dialog is emptied first, so that what SetPlan puts back cannot be what was still
        // there. The button's text going back to its first form shows that it was emptied.
        dialog->SetInput({}, std::nullopt);
        QCOMPARE(form->ButtonKuriageKinri->text(), QString("繰上返済・金利変更(&E)…"));
        form->SetPlan(plan);
        QCOMPARE(dialog->Fee->text(), QString("2.2%"));
        QCOMPARE(dialog->FeePaid->currentIndex(), 1);
        // 1981/3 to the last payment in 2061/3 is exactly 80 years, the lowest age that gets the
        // warning.
        dialog->BirthYear->setText("1981");
        dialog->BirthMonth->setText("3");
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning() && form->Results->ComparisonsFinished());
        form->Results->Refresh();
        QVERIFY2(form->Results->Summary->Figures().contains("注意: 完済時年齢が 80 歳で、80 歳以上です"),
                 qPrintable(form->Results->Summary->Figures()));
    }

    void twoBanksOffersSideBySide()
    {
        EnterLoanOf2026(form, "30000000", "0.8", "420");
        CostsDialog* dialog = form->DialogSyohiyou.get();
        dialog->BirthYear->setText("1991");
        dialog->BirthMonth->setText("7");
        // A fee of 2.2 % in cash against a guarantee in cash, then the fee added to the loan.
        ComparisonView* plans = form->Results->Plans;
        // One press is enough for the three plans: Keep takes the terms as they stand in the
        // boxes, so a fee typed after the press is in the plan.
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        dialog->Fee->setText("2.2%");
        plans->Keep(0);
        dialog->Fee->clear();
        dialog->Guarantee->setText("618420");
        plans->Keep(1);
        dialog->Guarantee->clear();
        dialog->Fee->setText("2.2%");
        dialog->FeePaid->setCurrentIndex(1);
        plans->Keep(2);
        QTRY_VERIFY(plans->Finished());
        plans->Refresh();
        QCOMPARE(Cell(plans, "実質金利", 0), QString("0.934 %"));
        QCOMPARE(Cell(plans, "実質金利", 1), QString("0.925 %\n(−0.009 %)"));
        QCOMPARE(Cell(plans, "実質金利", 2), QString("0.931 %\n(−0.003 %)"));
        // The cash costs come on top of the 34,406,488 repaid: 660,000 make 35,066,488 and 618,420
        // make 35,024,908, which is 41,580 less. The third plan pays its fee through the loan and
        // comes to 96,966 more than the first.
        QCOMPARE(Cell(plans, "総支払額 (諸費用込み)", 0), QString("35,066,488"));
        QCOMPARE(Cell(plans, "総支払額 (諸費用込み)", 1), QString("35,024,908\n(−41,580)"));
        QCOMPARE(Cell(plans, "総支払額 (諸費用込み)", 2), QString("35,163,454\n(+96,966)"));
        QCOMPARE(Cell(plans, "諸費用 (現金)", 1), QString("618,420\n(−41,580)"));
        QCOMPARE(Cell(plans, "諸費用 (借入に加算)", 2), QString("660,000\n(+660,000)"));
        // The ages of the plans are equal, so the cell has no second line with a difference.
        QCOMPARE(Cell(plans, "完済時年齢", 1), QString("69 歳"));
    }

    void plansSideBySide()
    {
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        ComparisonView* plans = form->Results->Plans;
        // 案 A: the plan on screen; B equal principal; C with a prepayment; D a refinance with costs.
        plans->Keep(0);
        // The method is part of a plan and is set by the button pressed, so B is made by pressing
        // the other one before it is kept.
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        plans->Keep(1);
        QVERIFY(AddEvent(form, 0, "2006", "8", "1000000", 2));
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        plans->Keep(2);
        EventsDialog* dialog = form->DialogKuriageKinri.get();
        dialog->List->setCurrentItem(dialog->List->topLevelItem(0));
        QTest::mouseClick(dialog->RemoveButton, Qt::LeftButton);
        dialog->EntryKind->setCurrentIndex(2);  // 借り換え
        dialog->EntryYear->setText("2008");
        dialog->EntryMonth->setText("4");
        dialog->EntryValue->setText("1.5");
        dialog->EntryCosts->setText("300000");
        // The box for the number of payments is left empty, which is the empty field between the
        // colons in D's option below.
        dialog->EntryCostsPaid->setCurrentIndex(1);
        QTest::mouseClick(dialog->AddButton, Qt::LeftButton);
        QCOMPARE(dialog->List->topLevelItemCount(), 1);
        QCOMPARE(dialog->List->topLevelItem(0)->text(0), QString("借り換え"));
        plans->Keep(3);
        QTRY_VERIFY(plans->Finished());
        plans->Refresh();
        // One set of options for each slot, in slot order. Each must say the same as what was
        // typed for that plan.
        const QList<QStringList> cases = {
            {"--method", "level"},
            {"--method", "equal"},
            {"--method", "level", "--prepay", "2006/8:1000000:keep"},
            {"--method", "level", "--refinance", "2008/4:1.5::300000:loan"}};
        for (int slot = 0; slot < 4; ++slot) {
            const auto cli = CliSummary(cases[slot]);
            const QString total = Cell(plans, "総返済額", slot);
            // startsWith, since the cells of B, C and D go on with their difference from A on a
            // second line.
            QVERIFY2(total.startsWith(cli.at("総返済額")), qPrintable(total + " / " + cli.at("総返済額")));
            QCOMPARE(Cell(plans, "状態", slot), QString("完了"));
        }
        // Each against 案 A.
        QVERIFY2(Cell(plans, "利息総額", 2).endsWith("\n(−222,447)"), qPrintable(Cell(plans, "利息総額", 2)));
        QCOMPARE(plans->Table->horizontalHeaderItem(3)->text(), QString("案 D"));
        QCOMPARE(QAccessible::queryAccessibleInterface(plans->Table)->role(), QAccessible::Table);
        // A plan file read back equal, and hensai-cli --plan gives the window's listing.
        QTemporaryDir dir;
        const QString path = dir.filePath("plans.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(PlanText(plans->Plans())));
        // The file is closed before it is read back and before hensai-cli opens it, so that
        // neither sees a part of it.
        file.close();
        // The plans themselves are compared here, not their text, so a field lost in writing or
        // reading would show.
        QCOMPARE(ReadPlans(ReadAll(path).toStdString()), plans->Plans());
        // Restoring acts on the selected column, and column 2 is C. Its single prepayment takes
        // the place of the refinance that was in the events list.
        plans->Table->selectColumn(2);
        QTest::mouseClick(plans->RestoreButton, Qt::LeftButton);
        QCOMPARE(dialog->List->topLevelItemCount(), 1);
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        // The listing is checked against C read by name from the file and, next, against the same
        // terms given as options.
        QCOMPARE(form->MemoHensai->toPlainText() + "\n", Cli({"--plan", path, "--plan-name", "C"}));
        QCOMPARE(form->MemoHensai->toPlainText() + "\n", Cli(cases[2]));
        // Opened again from the file, the same plans.
        plans->SetPlans(ReadPlans(ReadAll(path).toStdString()));
        QCOMPARE(plans->Plans().size(), 4u);
        QTRY_VERIFY(plans->Finished());
        plans->Refresh();
        // 16 lines are one with the plans' names and 15 rows of figures.
        QVERIFY(plans->Lines().size() == 16 && plans->Lines()[0].contains("案 D"));
    }

    void refinancesSideBySide()
    {
        const QStringList loan = EnterLoanOf2026(form, "30000000", "3.00", "420");
        ComparisonView* plans = form->Results->Plans;
        // 案 A the loan as it stands; B, C and D refinanced, the costs in
        // cash, added to the loan, and more than it ever saves.
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        plans->Keep(0);
        EventsDialog* dialog = form->DialogKuriageKinri.get();
        const QList<std::pair<QString, int>> refinances = {{"720000", 0}, {"720000", 1}, {"99999999", 0}};
        for (int slot = 1; slot < 4; ++slot) {
            // The list is emptied for each plan, so that none holds the refinance of the plan
            // before it as well.
            RemoveEvents(dialog);
            dialog->EntryKind->setCurrentIndex(2);  // 借り換え
            dialog->EntryYear->setText("2033");
            dialog->EntryMonth->setText("3");
            dialog->EntryValue->setText("1.50");
            dialog->EntryRows->setText("336");
            dialog->EntryCosts->setText(refinances[slot - 1].first);
            dialog->EntryCostsPaid->setCurrentIndex(refinances[slot - 1].second);
            QVERIFY(dialog->AddEntry());
            plans->Keep(slot);
        }
        QTRY_VERIFY(plans->Finished());
        plans->Refresh();
        // 2036/4 is 120 months after the first payment and so the 121st. This differs from the
        // test with a prepayment, whose saving is reached in 2036/1.
        const QStringList expectedBreakEven = {"—", "2036/4 (121 回目)", "2033/4 (85 回目)", "回収できません"};
        for (int slot = 0; slot < 4; ++slot) {
            QStringList options = loan;
            double cash = 0;
            if (slot > 0) {
                const auto& [costs, added] = refinances[slot - 1];
                options << "--refinance" << QString("2033/3:1.50:336:%1:%2").arg(costs, added ? "loan" : "cash");
                // Costs added to the loan are already in 総返済額; only those paid in cash have to be
                // put on top.
                cash = added ? 0 : costs.toDouble();
            }
            const auto cli = CliSummary(options);
            const QString total = cli.at("総返済額");
            QVERIFY2(Cell(plans, "総返済額", slot).startsWith(total), qPrintable(Cell(plans, "総返済額", slot)));
            // With the costs in cash, the same for every plan.
            const double whole = QString(total).remove(',').toDouble() + cash;
            // The sum is worked out here from hensai-cli's total and the cash, and for A, which
            // has no costs, it is the total itself.
            QVERIFY2(Cell(plans, "総支払額 (諸費用込み)", slot).startsWith(QLocale(QLocale::English).toString(static_cast<qlonglong>(whole))),
                     qPrintable(Cell(plans, "総支払額 (諸費用込み)", slot)));
            if (slot > 0) {
                // The 借り換え block's lines, indented as the plain schedule's are.
                QVERIFY(Cell(plans, "諸費用 (現金)", slot).startsWith(cli.at("plain 諸費用 (現金)")));
                QVERIFY(Cell(plans, "諸費用 (借入に加算)", slot).startsWith(cli.at("plain 諸費用 (借入に加算)")));
                // 案 A is the loan without the refinance: the command line's break-even.
                QCOMPARE(cli.at("plain 損益分岐").simplified(),
                         slot == 3 ? QString("諸費用を回収できません") : expectedBreakEven[slot]);
            }
            QCOMPARE(Cell(plans, "損益分岐 (案 A に対して)", slot), expectedBreakEven[slot]);
        }
        QVERIFY(plans->Lines().join('\n').contains("総支払額 (諸費用込み)"));
        // Another 案 A, another break-even.
        RemoveEvents(dialog);
        // A rate of 5 % from 2027/3 goes into the plan kept as A below. The refinances in the
        // other slots stay as they are.
        QVERIFY(AddEvent(form, 1, "2027", "3", "5"));
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        plans->Keep(0);
        QTRY_VERIFY(plans->Finished());
        plans->Refresh();
        // A dearer 案 A: the refinance's savings cover its costs sooner.
        const QString sooner = Cell(plans, "損益分岐 (案 A に対して)", 1);
        // The cell must still name a payment. The test does not fix which, only that it is no
        // longer the one from before.
        QVERIFY2(sooner != expectedBreakEven[1] && sooner.endsWith(" 回目)"), qPrintable(sooner));
    }

    void costsAtBorrowingFromAPlanFile()
    {
        // The fee of the worked check, in cash and added to the loan.
        const QString loan = "method=level\nprincipal=30000000\nrate=0.8\npayments=420\nborrow-year=2026\n"
                             "borrow-month=3\nborrow-day=27\nfirst-year=2026\nfirst-month=4\nfirst-day=27\n";
        QTemporaryDir dir;
        const QString path = dir.filePath("costs.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Both plans carry the same loan and differ only in how the fee is paid, so the
        // differences come from that alone.
        file.write(("[A]\n" + loan + "fee=2.2%:cash\n[B]\n" + loan + "fee=2.2%:loan\n").toUtf8());
        file.close();
        ComparisonView* plans = form->Results->Plans;
        plans->SetPlans(ReadPlans(ReadAll(path).toStdString()));
        QTRY_VERIFY(plans->Finished());
        plans->Refresh();
        QCOMPARE(Cell(plans, "総返済額", 0), QString("34,406,488"));
        QCOMPARE(Cell(plans, "総支払額 (諸費用込み)", 0), QString("35,066,488"));
        QCOMPARE(Cell(plans, "諸費用 (現金)", 0), QString("660,000"));
        // With the fee in the loan, what is repaid and what is paid in all are the same
        // 35,163,454. For A they differ by the 660,000 paid in cash.
        QVERIFY2(Cell(plans, "総返済額", 1).startsWith("35,163,454"), qPrintable(Cell(plans, "総返済額", 1)));
        QVERIFY2(Cell(plans, "総支払額 (諸費用込み)", 1).startsWith("35,163,454"), qPrintable(Cell(plans, "総支払額 (諸費用込み)", 1)));
        QVERIFY2(Cell(plans, "諸費用 (借入に加算)", 1).startsWith("660,000"), qPrintable(Cell(plans, "諸費用 (借入に加算)", 1)));
        // As hensai-cli --plan gives them.
        for (const QString& name : {"A", "B"}) {
            const auto cli = CliSummary({"--plan", path, "--plan-name", name});
            QVERIFY2(Cell(plans, "総返済額", name == "A" ? 0 : 1).startsWith(cli.at("総返済額")), qPrintable(name));
        }
    }

    void theComparisonLetsTheKeyboardGo()
    {
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        ComparisonView* plans = form->Results->Plans;
        // Where Tab and Shift+Tab go from the listing.
        QMap<int, QWidget*> fromListing;
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            form->MemoHensai->setFocus();
            QTest::keyClick(form->MemoHensai, key);
            fromListing[key] = QApplication::focusWidget();
        }
        form->Results->ShowView(ResultViews::ComparisonPage);
        form->EditRiritsu->setFocus();
        // F6 goes from the terms to whichever view is open, here the comparison's table.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        QCOMPARE(QApplication::focusWidget(), plans->Table);
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            plans->Table->setFocus();
            QTest::keyClick(plans->Table, key);
            QCOMPARE(QApplication::focusWidget(), fromListing[key]);
        }
        // The plan box by its letter and its name; F6 from it goes on as from the table.
        QTest::keyClick(form, Qt::Key_N, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), plans->Slot);
        QCOMPARE(QAccessible::queryAccessibleInterface(plans->Slot)->text(QAccessible::Name), QString("入れる案"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        QCOMPARE(QApplication::focusWidget(), form->Results->Summary);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        // The round ends at the box it started from, not at the first of the boxes.
        QCOMPARE(QApplication::focusWidget(), form->EditRiritsu);
    }

    void theChartsLegendsStayClearOfTheirTitlesAndInside()
    {
        QVERIFY(AddEvent(form, 0, "2006", "8", "1000000"));
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning() && form->Results->ComparisonsFinished());
        for (int slot = 0; slot < 4; ++slot)
            form->Results->Plans->Keep(slot);
        QTRY_VERIFY(form->Results->Plans->Finished());
        form->Results->Plans->Refresh();
        form->Results->ShowView(ResultViews::ChartPage);
        ChartView* chart = form->Results->Chart;
        // On screen at the design size, narrower still, and as printed or saved (titled).
        for (const auto& [size, titled] : {std::pair{chart->size(), false}, std::pair{QSize(380, 300), false},
                                           std::pair{QSize(800, 500), true}}) {
            TextPlaces places(size);
            {
                // The painter has its own block so that it has finished before the places are
                // read.
                QPainter painter(&places);
                // The device is as large as the area drawn into, so a text beyond its width is one
                // that would be cut off.
                chart->Draw(painter, QRectF(QPointF(), size), titled);
            }
            const auto check = [&](const QString& title, const QStringList& keys) {
                const QRectF heading = places.Place(title);
                QStringList all;
                for (const auto& [text, box] : places.texts)
                    all << text;
                // A title that is not found is reported with the texts that were, which shows
                // whether its wording changed or it was not drawn.
                QVERIFY2(!heading.isEmpty(), qPrintable(title + " is not among " + all.join(", ")));
                // The title counts as the first text drawn. Each key is compared with those before
                // it, so that each pair is looked at once.
                std::vector<QRectF> drawn = {heading};
                for (const QString& key : keys) {
                    const QRectF box = places.Place(key);
                    QVERIFY2(!box.isEmpty(), qPrintable(key + " is not drawn"));
                    // Only the sides are checked here, as a legend too long for the chart runs off
                    // to the right.
                    QVERIFY2(box.left() >= 0 && box.right() <= size.width(), qPrintable(key + " runs off the chart"));
                    for (const QRectF& other : drawn)
                        QVERIFY2(!box.intersects(other), qPrintable(QString("%1 overlaps another text at %2 wide").arg(key).arg(size.width())));
                    drawn.push_back(box);
                }
            };
            check("残高 (万円)", {"残高", "案 A", "案 B", "案 C", "案 D", "繰上返済・金利変更なし"});
            check("年ごとの返済額 (万円)", {"利息", "元金", "繰上返済"});
        }
    }

    // Each label of lines down a plot 700 wide, labels 82 wide: which side of
    // its line it reads (L, R), on which line of text from the top (0, 1) or
    // the bottom (b0, b1), shortened (*) or left out (-).
    void marksLabelsAreClearOfTheLinesAndEachOther_data()
    {
        QTest::addColumn<QRectF>("plot");
        QTest::addColumn<QList<qreal>>("lines");
        QTest::addColumn<QList<QPolygonF>>("curves");
        QTest::addColumn<QString>("expected");
        // The plot runs from x = 86 to 786 and from y = 40 to 240.
        const QRectF plot(86, 40, 700, 200);
        const QList<QPolygonF> none;
        QTest::newRow("far apart, each away from the other") << plot << QList<qreal>{200, 600} << none << "L0 R0";
        // The worked loan's 60 and 65 at rows 303.5 and 363.5 of 420, maximised and narrow.
        QTest::newRow("five years apart in 35")
            << QRectF(86, 40, 1170, 600) << QList<qreal>{86 + 1170 * 303.5 / 420, 86 + 1170 * 363.5 / 420} << none
            << "L0 R0";
        // The lines fall at about 290 and 330 in a plot that ends at 368: 40 free between them and
        // 38 after the second, where a whole label needs 82. The second one is therefore
        // shortened.
        QTest::newRow("five years apart, narrow")
            << QRectF(86, 40, 282, 150) << QList<qreal>{86 + 282 * 303.5 / 420, 86 + 282 * 363.5 / 420} << none
            << "L0 L0*";
        QTest::newRow("close") << plot << QList<qreal>{400, 410} << none << "L0 R0";
        // Right of 770 only 16 are left, but between the lines there are 110, enough for one
        // label, so both read to the left.
        QTest::newRow("close at the right edge") << plot << QList<qreal>{660, 770} << none << "L0 L0";
        QTest::newRow("close at the left edge") << plot << QList<qreal>{100, 200} << none << "R0 R0";
        QTest::newRow("both at the edges") << plot << QList<qreal>{100, 770} << none << "R0 L0";
        // 14 are free outside the first line and 16 outside the second, so both labels go between
        // them. The 170 there would leave 6 for the gaps beside two labels of 82, and the second
        // goes to the next line of text.
        QTest::newRow("both at the edges of a narrow plot")
            << QRectF(86, 40, 200, 100) << QList<qreal>{100, 270} << none << "R0 L1";
        QTest::newRow("no room whole") << QRectF(86, 40, 100, 100) << QList<qreal>{110, 160} << none << "R0* L1*";
        QTest::newRow("no room for a second line")
            << QRectF(86, 40, 200, 20) << QList<qreal>{100, 270} << none << "R0 -";
        QTest::newRow("on the plot's edges") << plot << QList<qreal>{86, 786} << none << "R0 L0";
        QTest::newRow("one") << plot << QList<qreal>{400} << none << "R0";
        QTest::newRow("one at the right edge") << plot << QList<qreal>{780} << none << "L0";
        QTest::newRow("one in a plot too narrow") << QRectF(86, 40, 40, 100) << QList<qreal>{100} << none << "R0*";
        QTest::newRow("one with no room") << QRectF(86, 40, 4, 100) << QList<qreal>{88} << none << "-";
        // A balance falling from the top left: under it early on, over it late.
        const QList<QPolygonF> falling = {QPolygonF{QPointF(86, 40), QPointF(400, 140), QPointF(786, 240)}};
        // At x = 100 the curve is less than 5 below the top, inside the first line of text. The
        // labels go to the bottom, which the curve reaches only at the far right.
        QTest::newRow("early, under a falling balance") << plot << QList<qreal>{100, 200} << falling << "Rb0 Rb0";
        QTest::newRow("late, over a falling balance") << plot << QList<qreal>{580, 680} << falling << "L0 R0";
        QTest::newRow("one early") << plot << QList<qreal>{90} << falling << "Rb0";
        // The curve is level at 50, across the topmost line of text from 40 to 56, so both labels
        // go to the bottom. They do not fit side by side there either.
        QTest::newRow("stacked along the bottom") << QRectF(86, 40, 200, 100) << QList<qreal>{100, 270}
                                                  << QList<QPolygonF>{QPolygonF{QPointF(86, 50), QPointF(286, 50)}}
                                                  << "Rb0 Lb1";
        // Crossed along the bottom as along the top: kept at the top.
        QTest::newRow("crossed either way")
            << plot << QList<qreal>{100, 200}
            << QList<QPolygonF>{falling.front(), QPolygonF{QPointF(86, 240), QPointF(786, 40)}} << "R0 R0";
    }

    void marksLabelsAreClearOfTheLinesAndEachOther()
    {
        QFETCH(QRectF, plot);
        QFETCH(QList<qreal>, lines);
        QFETCH(QList<QPolygonF>, curves);
        QFETCH(QString, expected);
        constexpr qreal text = 82;
        constexpr qreal height = 16;
        const std::vector<qreal> xs(lines.begin(), lines.end());
        // One place comes back for each line, in the same order. A place without width is a label
        // left out.
        const std::vector<QRectF> places = PlaceMarkLabels(plot, xs, std::vector<qreal>(xs.size(), text), height,
                                                           std::vector<QPolygonF>(curves.begin(), curves.end()));
        QCOMPARE(places.size(), xs.size());
        // The curves as drawn, a pixel wide.
        QPainterPathStroker stroker;
        stroker.setWidth(1);
        std::vector<QPainterPath> strokes;
        for (const QPolygonF& curve : curves) {
            QPainterPath path;
            path.addPolygon(curve);
            // The stroke's outline is tested, not the curve: a path is taken as a filled shape
            // when asked what it intersects, so a bare curve would count the area it closes off.
            strokes.push_back(stroker.createStroke(path));
        }
        // This one case has curves across both the top and the bottom, so the check against curves
        // is lifted for it. The other checks still hold.
        const bool bothWays = QString(QTest::currentDataTag()) == "crossed either way";
        QStringList read;
        for (std::size_t i = 0; i < places.size(); ++i) {
            const QRectF& place = places[i];
            const QString where = QString("label %1 at %2..%3").arg(i).arg(place.left()).arg(place.right());
            if (place.width() <= 0) {
                read << "-";
                continue;
            }
            const bool right = place.left() > xs[i];
            // A label belongs to the edge of the plot it is nearer to, and its line of text is
            // counted from there.
            const bool atTop = place.top() - plot.top() < plot.bottom() - place.bottom();
            // The distance from that edge divided by the height gives 0 for the first line and 1
            // for the second. A place between two lines would print a fraction and so not match.
            read << QString("%1%2%3%4")
                        .arg(right ? "R" : "L", atTop ? "" : "b")
                        .arg((atTop ? place.top() - plot.top() : plot.bottom() - place.bottom()) / height)
                        .arg(place.width() < text ? "*" : "");
            QVERIFY2(std::abs((right ? place.left() : place.right()) - xs[i]) <= 4, qPrintable(where + ": not beside its line"));
            QVERIFY2(place.width() <= text && place.height() == height, qPrintable(where));
            QVERIFY2(plot.contains(place), qPrintable(where + ": off the plot"));
            // A line may touch a label's edge but not run through it. The label's own line is
            // among those checked.
            for (const qreal x : xs)
                QVERIFY2(x <= place.left() || x >= place.right(), qPrintable(QString("%1: crossed by the line at %2").arg(where).arg(x)));
            for (std::size_t j = 0; j < i; ++j)
                QVERIFY2(!place.intersects(places[j]), qPrintable(QString("%1: across label %2").arg(where).arg(j)));
            for (const QPainterPath& stroke : strokes)
                QVERIFY2(bothWays || !stroke.intersects(place), qPrintable(where + ": crossed by a curve"));
        }
        QCOMPARE(read.join(' '), expected);
    }

    // The birthdays as the chart draws them: each label beside its own line,
    // crossed by no line, no label and no curve and within the plot, on screen
    // at the design size and maximised, narrower still, printed and saved.
    void theAgeMarksLabelsCrossNoLineAndNoLabel_data()
    {
        QTest::addColumn<QString>("payments");
        QTest::addColumn<QString>("birthYear");
        // A loan first repaid in 2026/4 by someone born in 1966/5 has the 60th birthday after its
        // first row.
        QTest::addColumn<QString>("birthMonth");
        // 60 and 65 after rows 303 and 363 of 420, close to each other and to the end.
        QTest::newRow("the worked loan") << "420" << "1991" << "7";
        // 60 just after the first rows, where the balance is near the top.
        QTest::newRow("60 at the start") << "120" << "1966" << "5";
    }

    void theAgeMarksLabelsCrossNoLineAndNoLabel()
    {
        QFETCH(QString, payments);
        QFETCH(QString, birthYear);
        QFETCH(QString, birthMonth);
        EnterLoanOf2026(form, "30000000", "0.8", payments);
        form->DialogSyohiyou->BirthYear->setText(birthYear);
        form->DialogSyohiyou->BirthMonth->setText(birthMonth);
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        form->Results->ShowView(ResultViews::ChartPage);
        ChartView* chart = form->Results->Chart;
        QTRY_COMPARE(chart->AgeMarks().size(), std::size_t{2});
        // The window at its design size, 800 × 453, and maximised on a screen of 1280 × 1024.
        const QSize design = chart->size();
        // The chart is taken to grow with the window, by 480 across and 571 down.
        const QSize maximised = design + QSize(1280 - 800, 1024 - 453);
        // Lines, labels and curve are told apart by their colours alone. These must be the ones
        // the chart draws with, or nothing is found and the counts below fail.
        const QColor age(0x6a, 0x3d, 0x9a);
        const QColor grid(0xdd, 0xdd, 0xdd);
        for (const auto& [size, titled] : {std::pair{design, false}, std::pair{maximised, false},
                                           std::pair{QSize(380, 300), false}, std::pair{kChartPageSize, true},
                                           std::pair{QSize(800, 500), true}}) {
            TextPlaces places(size);
            {
                QPainter painter(&places);
                chart->Draw(painter, QRectF(QPointF(), size), titled);
            }
            // The balance's plot: across from its first grid line, down the age lines.
            QRectF plot;
            std::vector<qreal> marks;
            for (const auto& [line, colour] : places.lines) {
                // The first grid line alone gives the sides, since the chart draws a second plot
                // with a grid of its own. The full height set here is narrowed by the age lines
                // that follow.
                if (colour == grid && plot.isNull())
                    plot = QRectF(QPointF(line.x1(), 0), QPointF(line.x2(), size.height()));
                if (colour == age) {
                    marks.push_back(line.x1());
                    plot.setTop(line.y1());
                    plot.setBottom(line.y2());
                }
            }
            // The balance's curve, as wide as it is drawn.
            QPainterPathStroker stroker;
            stroker.setWidth(2);
            QPainterPath curve;
            for (const auto& [path, colour] : places.paths)
                if (colour == QColor(0x1f, 0x5f, 0xa8))
                    curve = stroker.createStroke(path);
            QVERIFY(!curve.isEmpty());
            std::vector<std::pair<QString, QRectF>> labels;
            for (std::size_t i = 0; i < places.texts.size(); ++i)
                if (places.textColours[i] == age)
                    labels.push_back(places.texts[i]);
            const QString at = QString("at %1×%2").arg(size.width()).arg(size.height());
            QCOMPARE(marks.size(), std::size_t{2});
            QCOMPARE(labels.size(), std::size_t{2});
            for (std::size_t i = 0; i < labels.size(); ++i) {
                const auto& [text, box] = labels[i];
                const QString where = QString("%1 %2 (%3..%4, lines at %5 and %6)")
                                          .arg(text, at).arg(box.left()).arg(box.right()).arg(marks[0]).arg(marks[1]);
                // Whole where there is room; else the age alone.
                const ChartView::AgeMark& mark = chart->AgeMarks()[i];
                // Only the widest window is certain to have room for the whole text. At the other
                // sizes the short form is allowed as well.
                if (size == maximised)
                    QCOMPARE(text, mark.text);
                QVERIFY2(text == mark.text || text == mark.age, qPrintable(where));
                // The nearer side counts, as a label may stand to the left or to the right of its
                // line.
                QVERIFY2(std::min(std::abs(box.left() - marks[i]), std::abs(box.right() - marks[i])) <= 4,
                         qPrintable(where + ": not beside its line"));
                QVERIFY2(plot.contains(box), qPrintable(where + ": off the plot"));
                for (const qreal x : marks)
                    QVERIFY2(x <= box.left() || x >= box.right(), qPrintable(where + ": crossed by a line"));
                if (i > 0)
                    QVERIFY2(!box.intersects(labels[0].second), qPrintable(where + ": across the other label"));
                QVERIFY2(!curve.intersects(box), qPrintable(where + ": crossed by the balance"));
            }
        }
    }

    void theWidestPlansFiguresAreNeverCut()
    {
        ComparisonView* plans = form->Results->Plans;
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        form->Results->ShowView(ResultViews::ComparisonPage);
        // The lambda returns the lines that do not fit, so that a failure names them and an empty
        // string means none was cut. The 6 pixels stand for the cell's margins.
        const auto cut = [plans] {
            // Every line of every cell within its column, the cell's margins left.
            QStringList cut;
            for (int row = 0; row < plans->Table->rowCount(); ++row)
                for (int column = 0; column < plans->Table->columnCount(); ++column)
                    for (const QString& line : plans->Table->item(row, column)->text().split('\n'))
                        if (plans->Table->fontMetrics().horizontalAdvance(line) + 6 > plans->Table->columnWidth(column))
                            cut << line;
            return cut.join(", ");
        };
        plans->Keep(0);
        QTRY_VERIFY(plans->Finished());
        plans->Refresh();
        QCOMPARE(cut(), QString());
        // Equal columns while they fit: the table fills the view.
        QVERIFY(std::abs(plans->Table->columnWidth(0) - plans->Table->columnWidth(3)) <= 1);
        // 案 B: totals of tens of trillions, and their differences from 案 A.
        form->EditGankin->setText("2147483647");
        form->EditRiritsu->setText("999");
        form->EditKaisuu->setText("100000");
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        plans->Keep(1);
        QTRY_VERIFY(plans->Finished());
        plans->Refresh();
        // Row 4 is 返済回数. A difference in it shows that the large plan was worked out and compared,
        // and that the check on widths is not run on empty cells.
        QVERIFY2(plans->Table->item(4, 1)->text().contains("\n(+"), qPrintable(plans->Table->item(4, 1)->text()));
        QCOMPARE(cut(), QString());
    }

    void howMuchCanIBorrow()
    {
        for (const auto& [box, text] : {std::pair{form->EditKariireNen, "2026"}, std::pair{form->EditKariireTsuki, "3"},
                                        std::pair{form->EditKariireHi, "27"}, std::pair{form->EditRiritsu, "1.34"},
                                        std::pair{form->EditKaisuu, "420"}, std::pair{form->EditSyokaiNen, "2026"},
                                        std::pair{form->EditSyokaiTsuki, "4"}, std::pair{form->EditSyokaiHi, "27"}})
            box->setText(text);
        BorrowingDialog* dialog = form->DialogKariire.get();
        for (QWidget* control : std::initializer_list<QWidget*>{dialog->Question, dialog->FromIncome, dialog->FromBudget,
                                                               dialog->Income, dialog->Burden, dialog->OtherRepayments,
                                                               dialog->Budget, dialog->Step, dialog->UseButton})
            QVERIFY(!QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name).isEmpty());
        // Answered as typed; the ratio it uses shown.
        dialog->Income->setText("4000000");
        // With nothing typed the box shows the ratio that will be used and why, here 35 for an
        // income of 4,000,000.
        QCOMPARE(dialog->Burden->placeholderText(), QString("35 (年収 400 万円以上)"));
        dialog->Burden->setText("35");
        // 35 % of 4,000,000 over 12 months is 116,666 yen. The answer's 116,647 a month come to
        // 1,399,764 a year, or 34.99 %, which is written as 34.9: the tenths are cut, not rounded
        // up.
        QCOMPARE(dialog->Answer->text(), QString("借入可能額 39,090,000 円 (毎月 116,647 円, 予算 116,666 円, 返済負担率 34.9 %)"));
        // Into 借入金額, and the next press shows its schedule.
        QTest::mouseClick(dialog->UseButton, Qt::LeftButton);
        QCOMPARE(form->EditGankin->text(), QString("39090000"));
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning() && form->Results->ComparisonsFinished());
        form->Results->Refresh();
        QVERIFY2(form->Results->Summary->Figures().contains("返済負担率 34.9 % (年収 4,000,000 円)"),
                 qPrintable(form->Results->Summary->Figures()));
        // Other repayments past the budget leave nothing to borrow, but the plan's ratio is still its answer.
        dialog->OtherRepayments->setText("2000000");
        // 1,400,000 a year less the 2,000,000 of other repayments is -600,000, or -50,000 a month.
        QCOMPARE(dialog->Message->text(), QString("毎月の返済に充てられる額 -50000 円は 0 円より多くありません"));
        // The ratio of the plan on screen takes in the other repayments: 1,399,764 and 2,000,000
        // are 84.99 % of the income. The summary follows the dialog without another press.
        QVERIFY2(form->Results->Summary->Figures().contains("返済負担率 84.9 % (年収 4,000,000 円)"),
                 qPrintable(form->Results->Summary->Figures()));
        dialog->OtherRepayments->clear();
        // 返済回数 from a monthly budget.
        form->EditGankin->setText("30000000");
        form->EditRiritsu->setText("0.5");
        dialog->FromBudget->setChecked(true);
        // The second question takes the principal from the window and gives the number of
        // payments.
        dialog->Question->setCurrentIndex(1);
        dialog->Budget->setText("100000");
        // The 321st payment is 320 months, or 26 years and 8 months, after 2026/4.
        QCOMPARE(dialog->Answer->text(), QString("返済回数 321 回 (2052/12 完済, 毎月 99,866 円, 予算 100,000 円)"));
        QTest::mouseClick(dialog->UseButton, Qt::LeftButton);
        QCOMPARE(form->EditKaisuu->text(), QString("321"));
        // Refused beside the entry.
        dialog->Budget->setText("0");
        QCOMPARE(dialog->Message->text(), QString("毎月の返済に充てられる額 0 円は 0 円より多くありません"));
        // The button that takes over an answer is off while there is none, so an old answer cannot
        // go into the window.
        QVERIFY(!dialog->UseButton->isEnabled());
    }

    void theBorrowingQuestionsRefuseWhatTheCommandLineRefuses()
    {
        BorrowingDialog* dialog = form->DialogKariire.get();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // The default ratio shows whole in its box, for either income.
        for (const QString& income : {QString("3000000"), QString("4000000")}) {
            dialog->Income->setText(income);
            const int text = dialog->Burden->fontMetrics().horizontalAdvance(dialog->Burden->placeholderText());
            const int frame = dialog->Burden->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
            QVERIFY2(text + 2 * frame + 4 <= dialog->Burden->width(),
                     qPrintable(QString("%1 in %2").arg(text).arg(dialog->Burden->width())));
        }
        QVERIFY(dialog->UseButton->isEnabled());
        // Too large for a box is said so.
        dialog->Income->setText("2147483648");
        QCOMPARE(dialog->Message->text(), QString("年収 '2147483648' は大きすぎます (2,147,483,647 まで)"));
        QVERIFY(!dialog->UseButton->isEnabled());
        // With events in the plan, no answer: the command line's refusal.
        dialog->Income->setText("4000000");
        QVERIFY(dialog->UseButton->isEnabled());
        // The event is entered in another dialog, and the refusal has to appear here without
        // anything being typed in this one.
        QVERIFY(AddEvent(form, 0, "2006", "8", "1000000"));
        QCOMPARE(dialog->Message->text(), QString("借入可能額と返済回数は繰上返済・金利変更などなしでのみ求められます"));
        QVERIFY(dialog->Answer->text().isEmpty());
        QVERIFY(!dialog->UseButton->isEnabled());
        // Only standard output is read by Cli, so a refusal shows as empty output.
        QVERIFY(Cli({"--method", "level", "--solve", "principal", "--income", "4000000", "--prepay", "2006/8:1000000"})
                    .isEmpty());
        EventsDialog* events = form->DialogKuriageKinri.get();
        events->List->setCurrentItem(events->List->topLevelItem(0));
        QTest::mouseClick(events->RemoveButton, Qt::LeftButton);
        // Once the event is gone the answer is back, again without a change in this dialog.
        QVERIFY(dialog->UseButton->isEnabled());
    }

    void theBurdenRatioOfAnyPlan_data()
    {
        QTest::addColumn<QString>("principal");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("payments");
        QTest::addColumn<QString>("income");
        QTest::addColumn<QString>("note");
        // Two payments of 2,147,483,647 yen at absurd rates: the ratio exact, or why there is none.
        QTest::newRow("tenths past 64 bits") << "2147483647" << "1e9" << "2" << "2147483647"
                                             << "返済負担率 1000000000.0 % (年収 2,147,483,647 円)";
        // At this rate a single payment is some 1.8e21 yen and is past 64 bits itself. The error
        // then takes the ratio's place in the note.
        QTest::newRow("payments past 64 bits") << "2147483647" << "1e15" << "2" << "2147483647"
                                               << "返済負担率 エラー: 整数のオーバーフロー (年収 2,147,483,647 円)";
        // A negative principal pays -93,702 a month.
        QTest::newRow("a negative ratio") << "-10000000" << "2.375" << "120" << "3000000"
                                          << "返済負担率 -37.5 % (年収 3,000,000 円)";
    }
    void theBurdenRatioOfAnyPlan()
    {
        QFETCH(QString, principal);
        QFETCH(QString, rate);
        QFETCH(QString, payments);
        QFETCH(QString, income);
        QFETCH(QString, note);
        form->EditGankin->setText(principal);
        form->EditRiritsu->setText(rate);
        form->EditKaisuu->setText(payments);
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning() && form->Results->ComparisonsFinished());
        // The income is typed after the press, and the summary takes it in without another one.
        form->DialogKariire->Income->setText(income);
        QVERIFY2(form->Results->Summary->Figures().contains(note), qPrintable(form->Results->Summary->Figures()));
    }

    void negativeIncomesAndRepaymentsAreRefusedInTheDialog()
    {
        BorrowingDialog* dialog = form->DialogKariire.get();
        struct Case {
            const char* income;
            const char* other;
            QString message;
        };
        for (const Case& c : {Case{"-1", "", "年収 -1 は 1 円以上ではありません"},
                              Case{"4000000", "-2000000000", "他の借入の年間返済額 -2000000000 は 0 円以上ではありません"}}) {
            dialog->Income->setText(c.income);
            dialog->OtherRepayments->setText(c.other);
            QCOMPARE(dialog->Message->text(), c.message);
            QCOMPARE(dialog->Answer->text(), QString());
            QVERIFY(!dialog->UseButton->isEnabled());
        }
    }

    void badEntriesAreCaughtWhereTheyAreTyped_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // The messages name the event by its month and quote the value, so they can be understood
        // away from the box they are about.
        QTest::newRow("amount 0") << 0 << "2006" << "8" << "0" << "繰上返済 2006/8 の金額 0 は 1 円以上ではありません";
        QTest::newRow("amount not an integer")
            << 0 << "2006" << "8" << "abc" << "繰上返済 2006/8 の金額 'abc' は整数ではありません";
        QTest::newRow("rate not a number")
            << 1 << "2007" << "1" << "x" << "金利変更 2007/1 の利率 'x' は浮動小数点数ではありません";
        // The window's loan ends in 2015/8, so 2030/1 has no payment to attach the event to.
        QTest::newRow("no payment that month")
            << 0 << "2030" << "1" << "1000" << "繰上返済 2030/1: この年月の返済はありません";
        QTest::newRow("year not an integer") << 0 << "20x6" << "8" << "1000" << "年: '20x6' は整数ではありません";
    }
    void badEntriesAreCaughtWhereTheyAreTyped()
    {
        QFETCH(int, kind);
        QFETCH(QString, year);
        QFETCH(QString, month);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QVERIFY(!AddEvent(form, kind, year, month, value));
        QCOMPARE(form->DialogKuriageKinri->Message->text(), message);
        // Neither the events behind the list nor the list itself may take in a refused entry.
        QVERIFY(form->DialogKuriageKinri->Events().empty());
        QCOMPARE(form->DialogKuriageKinri->List->topLevelItemCount(), 0);
    }

    void theViewsSayWhenTheTermsHaveChangedSinceThePress()
    {
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        // "stale" or "current", said in 概要, greyed in the listing (its
        // darkest pixel the greyed text's) and in its description alike.
        const auto state = [this] {
            const bool said = form->Results->Summary->Figures().contains("条件が変わっています: ");
            const QImage shown = form->MemoHensai->viewport()->grab().toImage();
            int darkest = 255;
            // Every second row of pixels is enough to meet the strokes of the text, and halves the
            // work.
            for (int y = 0; y < shown.height(); y += 2)
                for (int x = 0; x < shown.width(); ++x)
                    darkest = std::min(darkest, qGray(shown.pixel(x, y)));
            const bool greyed =
                darkest >= qGray(form->MemoHensai->palette().color(QPalette::Disabled, QPalette::Text).rgb()) - 8;
            const bool described = form->MemoHensai->accessibleDescription() == "前の条件の結果" &&
                                   form->Results->Yearly->accessibleDescription() == "前の条件の結果";
            // The three signs must agree. Where they do not, the text returned lists them and the
            // comparison fails with it.
            if (said == greyed && said == described)
                return QString(said ? "stale" : "current");
            return QString("said %1, greyed %2 (darkest %3), described %4").arg(said).arg(greyed).arg(darkest).arg(described);
        };
        QCOMPARE(state(), QString("current"));
        // A box changed, and changed back.
        form->EditGankin->setText("20000000");
        QCOMPARE(state(), QString("stale"));
        // The views compare the terms themselves and do not just note that a box was touched: the
        // old amount typed again makes them current.
        form->EditGankin->setText("10000000");
        QCOMPARE(state(), QString("current"));
        // An event, the interval, the deduction: each until the next press.
        QVERIFY(AddEvent(form, 0, "2006", "8", "1000000"));
        QCOMPARE(state(), QString("stale"));
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        QCOMPARE(state(), QString("current"));
        // Button 1 is two payments a year and button 0 one a month, which is the interval of the
        // last press.
        form->RadioGroupKubunItems->button(1)->setChecked(true);
        QCOMPARE(state(), QString("stale"));
        form->RadioGroupKubunItems->button(0)->setChecked(true);
        QCOMPARE(state(), QString("current"));
        form->DialogKoujo->Enabled->setChecked(true);
        QCOMPARE(state(), QString("stale"));
        form->DialogKoujo->Enabled->setChecked(false);
        QCOMPARE(state(), QString("current"));
        form->EditKaisuu->setText("240");
        QCOMPARE(state(), QString("stale"));
        // The other method pressed with the same terms is no change of them.
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        QCOMPARE(state(), QString("current"));
    }

    void theEventsDialogScrollsOnAScreenOfTheWindowsHeight()
    {
        EventsDialog* dialog = form->DialogKuriageKinri.get();
        dialog->show();
        QApplication::setActiveWindow(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        // Where the screen has room, all of it shows.
        auto* scroller = dialog->findChild<QScrollArea*>();
        QVERIFY(scroller != nullptr);
        QCOMPARE(scroller->verticalScrollBar()->maximum(), 0);
        // As low as the design's window, 453 less a title bar.
        dialog->resize(dialog->width(), 430);
        // This makes sure that the dialog gave way to the size asked for. A minimum height above
        // it would leave the rest of the test without meaning.
        QCOMPARE(dialog->height(), 430);
        // Every entry in view as the keyboard comes to it.
        for (QWidget* reached : std::initializer_list<QWidget*>{dialog->BonusAmount, dialog->BorrowingButton, dialog->EntryYear}) {
            reached->setFocus(Qt::ShortcutFocusReason);
            // The place is worked out in the dialog's coordinates. A control scrolled out of view
            // would lie above or below its rectangle.
            const QRect place(reached->mapTo(dialog, QPoint(0, 0)), reached->size());
            QVERIFY2(dialog->rect().contains(place), qPrintable(reached->accessibleName()));
        }
    }

    void eachNewEntryStartsAtTheDefaultChoices()
    {
        EventsDialog* dialog = form->DialogKuriageKinri.get();
        QVERIFY(AddEvent(form, 0, "2006", "8", "1000000", 2));  // 期間短縮型（返済額据置）
        QCOMPARE(dialog->EntryMode->currentIndex(), 0);
        dialog->EntryKind->setCurrentIndex(2);
        dialog->EntryValue->setText("1.5");
        // The year and month are not typed again: they stay in the boxes from the entry before,
        // and the refinance takes them.
        dialog->EntryCostsPaid->setCurrentIndex(1);
        QTest::mouseClick(dialog->AddButton, Qt::LeftButton);
        QCOMPARE(dialog->Events().size(), 2u);
        QVERIFY(dialog->Events()[1].costsAdded);
        // Adding an entry puts the costs' choice back to cash, as it put the mode back above.
        // Otherwise a choice made once would pass unseen into later entries.
        QCOMPARE(dialog->EntryCostsPaid->currentIndex(), 0);
        // The next prepayment, its mode untouched, is the default's.
        dialog->EntryKind->setCurrentIndex(0);
        dialog->EntryYear->setText("2007");
        dialog->EntryValue->setText("500000");
        QTest::mouseClick(dialog->AddButton, Qt::LeftButton);
        QCOMPARE(dialog->Events().size(), 3u);
        QCOMPARE(dialog->Events()[2].mode, PrepaymentMode::Shorten);
    }

    void aLongPasteKeepsTheDeductionDialogOnTheScreen()
    {
        DeductionDialog* dialog = form->DialogKoujo.get();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        dialog->Enabled->setChecked(true);
        QTest::qWait(50);
        // The width before the paste is kept so that the dialog can be seen to return to it.
        const int width = dialog->width();
        dialog->Price->setFocus();
        QApplication::clipboard()->setText(QString(1 << 20, '7'));
        QTest::keyClick(dialog->Price, Qt::Key_V, Qt::ControlModifier);
        // A line edit holds 32,767 characters unless set otherwise, so the check asks for a long
        // text and not for the whole million.
        QVERIFY(dialog->Price->text().size() > 1000);
        // The message quotes the first kShownInLine characters and an ellipsis; quoted whole, the
        // value would push the dialog wider than the screen.
        QVERIFY2(dialog->Message->text().startsWith("住宅ローン控除の取得対価 '" + QString(kShownInLine, '7') + "…' "),
                 qPrintable(dialog->Message->text().left(100)));
        QTest::qWait(50);
        QVERIFY2(dialog->width() <= dialog->screen()->availableGeometry().width(), qPrintable(QString::number(dialog->width())));
        dialog->Price->clear();
        QTest::qWait(50);
        // The growth must not outlast the text that caused it.
        QCOMPARE(dialog->width(), width);
    }

    void aChangedEntryReplacesTheSelectedOne()
    {
        QVERIFY(AddEvent(form, 0, "2006", "8", "1000000"));
        EventsDialog* dialog = form->DialogKuriageKinri.get();
        dialog->List->setCurrentItem(dialog->List->topLevelItem(0));
        // Selecting an entry fills the boxes with it, so a change starts from what is there.
        QCOMPARE(dialog->EntryValue->text(), QString("1000000"));
        dialog->EntryValue->setText("2000000");
        dialog->EntryMode->setCurrentIndex(1);
        QTest::mouseClick(dialog->ChangeButton, Qt::LeftButton);
        QCOMPARE(dialog->Events().size(), 1u);
        QCOMPARE(dialog->Events()[0].text, std::string("2000000"));
        QCOMPARE(dialog->Events()[0].mode, PrepaymentMode::Reduce);
        // The count stays at 1: the entry was replaced and not added to.
        QCOMPARE(form->ButtonKuriageKinri->text(), QString("返済条件(&E)… 1件"));
    }

    void theEventsListFromTheKeyboard()
    {
        EventsDialog* dialog = form->DialogKuriageKinri.get();
        dialog->show();
        QApplication::setActiveWindow(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QVERIFY(AddEvent(form, 0, "2006", "8", "1000000"));
        QVERIFY(AddEvent(form, 0, "2007", "8", "2000000"));
        QVERIFY(AddEvent(form, 0, "2008", "8", "3000000"));
        // The entry added is current but not selected: Enter adds the next.
        QCOMPARE(dialog->List->currentItem(), dialog->List->topLevelItem(2));
        QVERIFY(dialog->List->selectedItems().isEmpty());
        // Which button Enter presses depends on the selection: 追加 while nothing is selected, 変更
        // once an entry is.
        QVERIFY(dialog->AddButton->isDefault());
        QCOMPARE(dialog->List->topLevelItem(0)->text(2), QString("1,000,000 円"));

        // Coming to the list selects the current entry; Home the first.
        QTest::keyClick(dialog, Qt::Key_L, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), dialog->List);
        QCOMPARE(dialog->List->selectedItems(), QList<QTreeWidgetItem*>{dialog->List->topLevelItem(2)});
        QTest::keyClick(dialog->List, Qt::Key_Home);
        QCOMPARE(dialog->List->selectedItems(), QList<QTreeWidgetItem*>{dialog->List->topLevelItem(0)});
        QVERIFY(dialog->RemoveButton->isEnabled());
        // Down moves from the first entry to the second, the one that Delete then removes.
        QTest::keyClick(dialog->List, Qt::Key_Down);

        // Delete removes the second; the list is the first and the third,
        // once each, and the third is now selected.
        QTest::keyClick(dialog->List, Qt::Key_Delete);
        QCOMPARE(dialog->Events().size(), 2u);
        QCOMPARE(dialog->List->topLevelItemCount(), 2);
        QCOMPARE(dialog->List->topLevelItem(0)->text(1), QString("2006/8"));
        QCOMPARE(dialog->List->topLevelItem(1)->text(1), QString("2008/8"));
        // After a removal the selection goes to the entry that has moved into the place, and the
        // boxes follow it.
        QCOMPARE(dialog->List->selectedItems(), QList<QTreeWidgetItem*>{dialog->List->topLevelItem(1)});
        QCOMPARE(dialog->EntryYear->text(), QString("2008"));
        QCOMPARE(form->ButtonKuriageKinri->text(), QString("返済条件(&E)… 2件"));

        // With an entry selected, editing and Enter changes it.
        QVERIFY(dialog->ChangeButton->isDefault());
        // Moving to the box leaves the entry selected, which is why Enter still changes it.
        dialog->EntryValue->setFocus();
        dialog->EntryValue->setText("4000000");
        QTest::keyClick(dialog->EntryValue, Qt::Key_Return);
        QCOMPARE(dialog->Events().size(), 2u);
        QCOMPARE(dialog->Events()[1].text, std::string("4000000"));
        QCOMPARE(dialog->List->topLevelItem(1)->text(2), QString("4,000,000 円"));
    }

    void aRefusalReachesScreenReaders()
    {
        EventsDialog* dialog = form->DialogKuriageKinri.get();
        dialog->show();
        QVERIFY(!AddEvent(form, 0, "2006", "8", "0"));
        const QString message = "繰上返済 2006/8 の金額 0 は 1 円以上ではありません";
        QCOMPARE(dialog->Message->text(), message);
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(dialog->EntryValue);
        // The refusal is made the description of the box it concerns, so a screen reader reads it
        // out together with that box.
        QCOMPARE(field->text(QAccessible::Description), message);
        QCOMPARE(QAccessible::queryAccessibleInterface(dialog->Message)->text(QAccessible::Description), message);
        // Mended, the description goes.
        QVERIFY(AddEvent(form, 0, "2006", "8", "1"));
        QCOMPARE(field->text(QAccessible::Description), QString());
        // The choices are named for what they choose, their item the value.
        for (const auto& [box, name, value] : {std::tuple{dialog->EntryKind, "種類", "繰上返済"},
                                               std::tuple{dialog->EntryMode, "方式", "期間短縮型"}}) {
            QAccessibleInterface* choice = QAccessible::queryAccessibleInterface(box);
            QCOMPARE(choice->role(), QAccessible::ComboBox);
            QCOMPARE(choice->text(QAccessible::Name), QString(name));
            QCOMPARE(choice->text(QAccessible::Value), QString(value));
        }
    }

    void effectsWaitForBothSchedulesToBeComplete()
    {
        // Failed: a rate of 0 with level payments, named in the error.
        ErrorBoxes boxes;
        // The rate becomes 0 with the payment of 2005/10, and level payments divide by a term that
        // is then 0. The press fails after its first rows.
        QVERIFY(AddEvent(form, 1, "2005", "10", "0"));
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning() && form->Results->ComparisonsFinished());
        form->Results->Refresh();
        QTRY_COMPARE(boxes.texts.size(), 1);
        QCOMPARE(boxes.texts[0], QString("金利変更 2005/10: 0 による浮動小数点数除算."));
        // The effects are the summary's last line. While a schedule is incomplete it gives the
        // state and no amount of interest, since a difference between partial sums would mislead.
        QString effects = form->Results->Summary->Figures().section('\n', -1);
        QVERIFY2(effects.startsWith("効果: ") && effects.contains("エラー") && !effects.contains("利息"),
                 qPrintable(effects));

        // Running, then stopped.
        form->DialogKuriageKinri->List->setCurrentItem(form->DialogKuriageKinri->List->topLevelItem(0));
        form->DialogKuriageKinri->RemoveSelected();
        QVERIFY(AddEvent(form, 1, "2006", "8", "3"));
        form->EditKaisuu->setText("2147483647");
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        QVERIFY(form->PressRunning());
        // The press is still running at this point, so this Refresh shows the effects in that
        // state.
        form->Results->Refresh();
        effects = form->Results->Summary->Figures().section('\n', -1);
        QVERIFY2(effects.contains("計算中") && !effects.contains("利息"), qPrintable(effects));
        QTest::keyClick(form, Qt::Key_Escape);
        // Escape ends the press. Stop is called as well before the comparisons are waited for,
        // since the schedule beside it has as many rows.
        form->Results->Stop();
        QTRY_VERIFY(form->Results->ComparisonsFinished());
        form->Results->Refresh();
        effects = form->Results->Summary->Figures().section('\n', -1);
        QVERIFY2(effects.contains("中止") && !effects.contains("利息"), qPrintable(effects));
    }

    void aBonusPartGivesTheCommandLinesBytes_data()
    {
        QTest::addColumn<bool>("level");
        QTest::newRow("level") << true;
        QTest::newRow("equal principal") << false;
    }
    void aBonusPartGivesTheCommandLinesBytes()
    {
        QFETCH(bool, level);
        EventsDialog* dialog = form->DialogKuriageKinri.get();
        QCOMPARE(QAccessible::queryAccessibleInterface(dialog->BonusAmount)->text(QAccessible::Name),
                 QString("ボーナス返済分"));
        QCOMPARE(QAccessible::queryAccessibleInterface(dialog->BonusMonths)->text(QAccessible::Name),
                 QString("ボーナス月"));
        QCOMPARE(dialog->BonusMonths->count(), 6);
        dialog->BonusAmount->setText("3000000");
        // The list holds the six pairs of months half a year apart. The last is June and December,
        // which hensai-cli takes as ":6".
        dialog->BonusMonths->setCurrentIndex(5);  // 6月・12月
        QVERIFY(dialog->CheckBonus());
        QCOMPARE(form->ButtonKuriageKinri->text(), QString("返済条件(&E)… 1件"));
        QTest::mouseClick(level ? form->ButtonGanriKintou : form->ButtonGankinKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning() && form->Results->ComparisonsFinished());
        form->Results->Refresh();
        const QStringList options = {"--method", level ? "level" : "equal", "--bonus", "3000000:6"};
        QCOMPARE(form->MemoHensai->toPlainText() + "\n", Cli(options));
        // 概要: the two payments a borrower compares, and the other method's for the same bonus part.
        const QString figures = form->Results->Summary->Figures();
        // For level payments a bonus month costs 168,738 more than the others. Equal principal
        // falls from payment to payment, so its two amounts are those of the first, marked 初回.
        QVERIFY2(figures.contains(level ? "返済額 毎月 65,591・ボーナス月 234,329" : "返済額 初回 毎月 72,187・ボーナス月 245,591"),
                 qPrintable(figures));
        // 120 monthly payments hold 20 bonus months. The first is December 2005, the 4th payment
        // after a start in September.
        QVERIFY2(figures.contains("ボーナス併用払い: ボーナス返済分 3,000,000 円, 6 月・12 月, 20 回 (初回 4 回目)"),
                 qPrintable(figures));
        // The second line is the other method's. A bonus part is not an event, so no line for the
        // schedule without events comes between.
        const QString other = figures.split('\n').value(1);
        const auto otherCli = CliSummary({"--method", level ? "equal" : "level", "--bonus", "3000000:6"});
        QVERIFY2(other.contains("総返済額 " + otherCli.at("総返済額")), qPrintable(other));
        // Saved, as CSV too, with the bonus rows marked.
        QTemporaryDir dir;
        const QString path = dir.filePath("bonus.csv");
        ListingSave(QFile::encodeName(path).toStdString(), form->MemoHensai->Listing(), ListingFormat::Csv).Run(form);
        QCOMPARE(ReadAll(path), CliBytes(options + QStringList{"--format", "csv"}));
        form->Results->ShowView(ResultViews::YearlyPage);
        form->Results->Refresh();
        QCOMPARE(form->Results->Yearly->toPlainText() + "\n", Cli(options + QStringList{"--yearly"}));
    }

    void aBonusPartIsCheckedWhereItIsTyped()
    {
        EventsDialog* dialog = form->DialogKuriageKinri.get();
        // The dialog is still holding a monthly bonus while the interval is changed in the window;
        // the check has to look at both.
        form->RadioGroupKubunItems->button(1)->setChecked(true);  // 年２回
        dialog->BonusAmount->setText("3000000");
        QVERIFY(!dialog->CheckBonus());
        QCOMPARE(dialog->BonusMessage->text(), QString("ボーナス併用払いは毎月返済でのみ指定できます"));
        QCOMPARE(QAccessible::queryAccessibleInterface(dialog->BonusAmount)->text(QAccessible::Description),
                 QString("ボーナス併用払いは毎月返済でのみ指定できます"));
        form->RadioGroupKubunItems->button(0)->setChecked(true);
        // The bonus part is exactly the window's principal here. It must be below it, so that
        // something is left for the monthly part.
        dialog->BonusAmount->setText("10000000");
        QVERIFY(!dialog->CheckBonus());
        QCOMPARE(dialog->BonusMessage->text(), QString("ボーナス返済分 '10000000' は 1 以上、借入金額未満でなければなりません"));
        dialog->BonusAmount->setText("3000000");
        QVERIFY(dialog->CheckBonus());
        QCOMPARE(dialog->BonusMessage->text(), QString());
        // The press refuses as the entry did.
        ErrorBoxes boxes;
        QVERIFY(AddEvent(form, 0, "2006", "8", "1000000"));
        // The event is accepted into the list, and it is the bonus part that is reported as not
        // going with it.
        QCOMPARE(dialog->BonusMessage->text(), QString("ボーナス併用払いと繰上返済・金利変更は同時に指定できません"));
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_COMPARE(boxes.texts.size(), 1);
        // The box gives the dialog's sentence and ends it with a full stop.
        QCOMPARE(boxes.texts[0], QString("ボーナス併用払いと繰上返済・金利変更は同時に指定できません."));
    }

    void aBonusRefusalIsHeardShownAndNeverAddsAnEvent()
    {
        EventsDialog* dialog = form->DialogKuriageKinri.get();
        dialog->show();
        QApplication::setActiveWindow(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        // Ten digits show whole.
        QVERIFY(dialog->BonusAmount->width() >=
                dialog->BonusAmount->fontMetrics().horizontalAdvance("4000000000"));
        form->EditGankin->setText("30000000");
        dialog->BonusAmount->setFocus();
        dialog->BonusAmount->setText("40000000");
        // Enter checks the part and adds nothing.
        QTest::keyClick(dialog->BonusAmount, Qt::Key_Return);
        // 追加 is the dialog's default button, so Enter in this box would add an event if the box
        // did not take the key for itself.
        QCOMPARE(dialog->List->topLevelItemCount(), 0);
        QCOMPARE(dialog->Message->text(), QString());
        const QString refusal = "ボーナス返済分 '40000000' は 1 以上、借入金額未満でなければなりません";
        QCOMPARE(dialog->BonusMessage->text(), refusal);
        // Tab away: the keyboard comes back to the box, the refusal its description.
        QTest::keyClick(dialog->BonusAmount, Qt::Key_Tab);
        // The focus comes back only after the Tab has been dealt with, so it is waited for.
        QTRY_VERIFY(dialog->BonusAmount->hasFocus());
        QCOMPARE(QAccessible::queryAccessibleInterface(dialog->BonusAmount)->text(QAccessible::Description), refusal);
        // A refusal the window causes shows in the dialog while it holds.
        dialog->BonusAmount->setText("3000000");
        QVERIFY(dialog->CheckBonus());
        // The interval is changed in the main window while the dialog is open, and the message
        // comes and goes with it, with no check called.
        form->RadioGroupKubunItems->button(1)->setChecked(true);
        QCOMPARE(dialog->BonusMessage->text(), QString("ボーナス併用払いは毎月返済でのみ指定できます"));
        form->RadioGroupKubunItems->button(0)->setChecked(true);
        QCOMPARE(dialog->BonusMessage->text(), QString());
    }

    void theDecisionsAreNamedWhereANewUserLooks()
    {
        // Before a press: the empty listing and the events button name them all.
        const QString offer =
            "繰上返済、金利変更、借り換え、金利上昇、ボーナス併用払い、5年ルール・125%ルール、住宅ローン控除、借入可能額・返済期間、諸費用・年齢";
        // The tooltip and the screen reader's description carry the same text, so that what can be
        // found by pointing can also be heard.
        QCOMPARE(form->ButtonKuriageKinri->toolTip(), offer);
        QCOMPARE(QAccessible::queryAccessibleInterface(form->ButtonKuriageKinri)->text(QAccessible::Description), offer);
        QCOMPARE(QAccessible::queryAccessibleInterface(form->MemoHensai)->text(QAccessible::Description),
                 "繰上返済・金利変更(E)… (Alt+E) で: " + offer);
        QVERIFY(!form->Results->DecisionsButton->isVisible());
        // After it, one menu beside the views opens each.
        form->DialogKoujo->Enabled->setChecked(true);
        // The year of moving in, the limit and the number of years are all given, so the press
        // does not depend on the table for a loan of 2005.
        form->DialogKoujo->MoveIn->setText("2025");
        form->DialogKoujo->Cap->setText("30000000");
        form->DialogKoujo->Years->setText("13");
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        QVERIFY(form->Results->DecisionsButton->isVisible());
        // With a listing to read, the hint in place of one has to go from its description.
        QVERIFY(QAccessible::queryAccessibleInterface(form->MemoHensai)->text(QAccessible::Description).isEmpty());
        // Beside every tab at the design size, none of them cut.
        QCOMPARE(form->size(), QSize(784, 415));
        // The tabs have at least the width they ask for, next to the button.
        QVERIFY2(form->Results->Views->width() >= form->Results->Views->sizeHint().width(),
                 qPrintable(QString("%1 of %2").arg(form->Results->Views->width()).arg(form->Results->Views->sizeHint().width())));
        QCOMPARE(QAccessible::queryAccessibleInterface(form->Results->DecisionsButton)->text(QAccessible::Name),
                 QString("借り換え・控除・借入可能額"));
        // 概要's hint names the events button as it reads.
        QCOMPARE(form->ButtonKuriageKinri->text(), QString("返済条件(&E)… 1件"));
        QVERIFY2(form->Results->Summary->text().contains("返済条件(E)… で、繰上返済・金利変更・借り換えの効果を比べられます"),
                 qPrintable(form->Results->Summary->text()));
        QMenu* menu = form->Results->DecisionsButton->menu();
        QCOMPARE(menu->actions().size(), 4);
        form->Results->DeductionAction->trigger();
        QVERIFY(form->DialogKoujo->isVisible());
        // The actions are triggered directly, without opening the menu, and each must bring up its
        // own dialog.
        form->Results->CostsAction->trigger();
        QVERIFY(form->DialogSyohiyou->isVisible());
        form->Results->BorrowingAction->trigger();
        QVERIFY(form->DialogKariire->isVisible());
        EventsDialog* events = form->DialogKuriageKinri.get();
        form->Results->RefinanceAction->trigger();
        QVERIFY(events->isVisible());
        // The refinance is entered in the events dialog, so its action also has to choose that
        // kind and enable the boxes that belong to it.
        QCOMPARE(events->EntryKind->currentText(), QString("借り換え"));
        QVERIFY(events->EntryRows->isEnabled());
    }

    void theEventsButtonIsNamedAsItReads()
    {
        QPushButton* button = form->ButtonKuriageKinri;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
        QCOMPARE(accessible->text(QAccessible::Name), QString("繰上返済・金利変更…"));
        QVERIFY(AddEvent(form, 0, "2006", "8", "1000000"));
        QVERIFY(AddEvent(form, 1, "2008", "4", "3"));
        form->DialogKuriageKinri->BonusAmount->setText("3000000");
        form->DialogKuriageKinri->FiveYearRule->setChecked(true);
        // Two events, the bonus part and the rule make four. The button counts what is filled in,
        // although a press refuses a bonus part together with events.
        QCOMPARE(button->text(), QString("返済条件(&E)… 4件"));
        // The name a screen reader gets is the text without the letter for the keyboard in its
        // brackets.
        QCOMPARE(accessible->text(QAccessible::Name), QString("返済条件… 4件"));
        // The description lists the conditions in full, first the events and then the others, each
        // with its amounts.
        QCOMPARE(accessible->text(QAccessible::Description),
                 QString("繰上返済 2006/8 1,000,000 円 期間短縮型, 金利変更 2008/4 3 %, "
                         "ボーナス併用払い 3,000,000 円 6月・12月, 5年ルール・125%ルール"));
        // The text fits the button.
        QVERIFY(button->fontMetrics().horizontalAdvance("返済条件(E)… 4件") + 8 <= button->width());
    }

    void twoToThe31PaymentsWithABonusPart()
    {
        form->DialogKuriageKinri->BonusAmount->setText("3000000");
        form->EditKaisuu->setText("2147483647");
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        // Rows at once, worked out in the background.
        QVERIFY(form->PressRunning());
        // That many rows show that the press goes on by itself after the click, while this test
        // only waits.
        QTRY_VERIFY(form->MemoHensai->Listing()->RowsDone() > 100000);
        // The first rows as the command line's own code makes them, in one run.
        LoanInputs inputs;
        // Apart from the number of payments, the inputs keep their defaults, which must be the
        // terms the window starts with.
        inputs.Kaisuu = "2147483647";
        LoanTerms terms;
        ReadInput(inputs, terms);
        const ScheduleStepper stepper = MakeScenario(RepaymentMethod::EqualPrincipal, terms, {{}, BonusInput{"3000000", 6}});
        // The listing is limited to 20 rows, and the first piece of text holds them together with
        // the heading. That makes the 21 lines asked of the window below.
        ListingText text(stepper, 20, CurrentSeparators(), ListingFormat::TextUtf8);
        QString expected = QString::fromStdString(std::string(text.Next()));
        // The text ends its last line, while the joined lines do not.
        expected.chop(1);
        QCOMPARE(form->MemoHensai->Lines(0, 21).join('\n'), expected);
        QTest::keyClick(form, Qt::Key_Escape);
        QVERIFY(!form->PressRunning());
    }

    void theFiveYearRulesInTheWindow()
    {
        EventsDialog* dialog = form->DialogKuriageKinri.get();
        QCOMPARE(QAccessible::queryAccessibleInterface(dialog->FiveYearRule)->text(QAccessible::Name),
                 QString("5年ルール・125%ルール"));
        QVERIFY(!dialog->FiveYearRule->isChecked());
        form->EditGankin->setText("30000000");
        form->EditRiritsu->setText("0.5");
        form->EditKaisuu->setText("420");
        QVERIFY(AddEvent(form, 1, "2006", "8", "5"));
        dialog->FiveYearRule->setChecked(true);
        // The method and the rule are not in here, as the runs below add them differently for the
        // two methods.
        const QStringList terms = {"--principal", "30000000", "--rate", "0.5", "--payments", "420", "--rate-change",
                                   "2006/8:5"};
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning() && form->Results->ComparisonsFinished());
        form->Results->Refresh();
        QCOMPARE(form->MemoHensai->toPlainText() + "\n",
                 Cli(QStringList{"--method", "level", "--five-year-rule"} + terms));
        const QString figures = form->Results->Summary->Figures();
        // Each review may raise the payment to 125 % at most, cut to whole yen: 97,343 * 1.25 =
        // 121,678.75 gives 121,678, and that in turn 152,097. The six amounts follow one another
        // in this way up to 297,063.
        QVERIFY2(figures.contains("5年ルール・125%ルール: 未払利息の最大 3,570,204 円, 最終回の返済額 3,305,253 円, "
                                  "返済額の見直し 6 回 (見直し後の返済額 97,343 → 121,678 → 152,097 → 190,121 → "
                                  "237,651 → 297,063)"),
                 qPrintable(figures));
        // A rise is never a negative saving.
        QVERIFY2(figures.contains("利息増加額") && !figures.contains("利息軽減額 -"), qPrintable(figures));
        // The other method is compared without the rules, which are not for it.
        const auto equalCli = CliSummary(QStringList{"--method", "equal"} + terms);
        QVERIFY2(figures.contains("元金均等返済: 総返済額 " + equalCli.at("総返済額")), qPrintable(figures));
        QVERIFY2(!figures.contains("元利均等返済にのみ"), qPrintable(figures));
        // The chart shows the unpaid interest.
        form->Results->ShowView(ResultViews::ChartPage);
        form->Results->Refresh();
        const auto& points = form->Results->Chart->ShownBalance();
        // One sampled point with unpaid interest is enough: the shape of the curve is not checked
        // here.
        QVERIFY(std::any_of(points.begin(), points.end(), [](const BalancePoint& p) { return p.unpaid > 0; }));

        // Equal principal: the box stays part of the plan, enabled; the press
        // shows the equal-principal schedule, says the rules were left out,
        // and compares the level schedule a press of it would show.
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning() && form->Results->ComparisonsFinished());
        form->Results->Refresh();
        QVERIFY(dialog->FiveYearRule->isEnabled());
        QVERIFY(dialog->FiveYearRule->isChecked());
        QCOMPARE(QAccessible::queryAccessibleInterface(dialog->FiveYearRule)->text(QAccessible::Description),
                 QString("元利均等返済に適用されます (元金均等返済には適用されません)"));
        // The rule is left out of the options although its box is still ticked.
        QCOMPARE(form->MemoHensai->toPlainText() + "\n", Cli(QStringList{"--method", "equal"} + terms));
        const QString equalFigures = form->Results->Summary->Figures();
        const auto levelCli = CliSummary(QStringList{"--method", "level", "--five-year-rule"} + terms);
        // The level schedule beside this one does keep the rule, as pressing that method would.
        QVERIFY2(equalFigures.contains("元利均等返済: 総返済額 " + levelCli.at("総返済額") + ", 利息総額 " +
                                       levelCli.at("利息総額")),
                 qPrintable(equalFigures));
        QVERIFY2(equalFigures.contains("5年ルール・125%ルールは元利均等返済にのみ適用されます"), qPrintable(equalFigures));
        // Alt+R reaches the box after that press too.
        dialog->show();
        QApplication::setActiveWindow(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        // The letter toggles the box, which was ticked, so its being clear shows that the key
        // arrived.
        QTest::keyClick(dialog, Qt::Key_R, Qt::AltModifier);
        QTRY_VERIFY(!dialog->FiveYearRule->isChecked());
        // The key must not also have been typed into a text box.
        for (QLineEdit* box : {dialog->EntryYear, dialog->EntryMonth, dialog->EntryValue, dialog->BonusAmount})
            QVERIFY(!box->text().contains('r'));
    }

    void reviewsPastTheTenthAreCountedWithTheFirstPayments()
    {
        // A payment of 0 yen short of the interest: every review of 20,000
        // payments is held to its cap of 0.
        form->EditGankin->setText("10000");
        form->EditRiritsu->setText("0.0001");
        form->EditKaisuu->setText("20000");
        // 10,000 yen over 20,000 payments is half a yen each, which becomes a payment of 0. 125 %
        // of 0 is 0 again, so the payment stays there although the rate rises.
        QVERIFY(AddEvent(form, 1, "2005", "10", "1"));
        form->DialogKuriageKinri->FiveYearRule->setChecked(true);
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning() && form->Results->ComparisonsFinished());
        form->Results->Refresh();
        const QString figures = form->Results->Summary->Figures();
        // A review every 60 payments makes 333 in 20,000. The first ten amounts are written out,
        // and an ellipsis stands for the rest.
        QVERIFY2(figures.contains("返済額の見直し 333 回 (見直し後の返済額 0 → 0 → 0 → 0 → 0 → 0 → 0 → 0 → 0 → 0 → …)"),
                 qPrintable(figures));
    }

    void aShorteningTheKeptPaymentCannotMakeIsSaid()
    {
        form->EditGankin->setText("30000000");
        form->EditRiritsu->setText("0.5");
        form->EditKaisuu->setText("420");
        QVERIFY(AddEvent(form, 1, "2006", "8", "5"));
        // At 5 % the interest on a balance this size is over 100,000 yen a month, more than the
        // payment the rule holds. Fewer payments of that amount cannot repay the loan, so the
        // prepayment cannot shorten it.
        QVERIFY(AddEvent(form, 0, "2010", "8", "3000000"));
        form->DialogKuriageKinri->FiveYearRule->setChecked(true);
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning() && form->Results->ComparisonsFinished());
        form->Results->Refresh();
        const QString figures = form->Results->Summary->Figures();
        QVERIFY2(figures.contains("繰上返済 2010/8 (期間短縮型): 5年ルールで据え置いた返済額では期間を短縮できません"),
                 qPrintable(figures));
        // The listing has to say so too, at the event's own line.
        QVERIFY(form->MemoHensai->toPlainText().contains("期間を短縮できません"));
    }

    void theSummaryFitsAndScrollsFromTheKeyboard_data()
    {
        QTest::addColumn<QString>("payments");
        QTest::addColumn<QString>("bonus");
        QTest::addColumn<bool>("rules");
        QTest::addColumn<bool>("stop");
        QTest::newRow("a bonus part") << "120" << "3000000" << false << false;
        QTest::newRow("the rules with reviews") << "420" << "" << true << false;
        // Two years of payments are asked for in a year that allows no step to the next, so the
        // press stops with an error after the first few.
        QTest::newRow("an error after the rows before it") << "24" << "" << false << false;
        QTest::newRow("a stopped press of 2,147,483,647 payments") << "2147483647" << "" << false << true;
    }
    void theSummaryFitsAndScrollsFromTheKeyboard()
    {
        QFETCH(QString, payments);
        QFETCH(QString, bonus);
        QFETCH(bool, rules);
        QFETCH(bool, stop);
        ErrorBoxes boxes;
        // At the design's size.
        form->resize(784, 415);
        form->EditGankin->setText("30000000");
        form->EditRiritsu->setText("0.5");
        form->EditKaisuu->setText(payments);
        if (payments == "24") {
            // The year cannot step past 2147483647/12.
            form->EditKariireNen->setText("2147483647");
            form->EditSyokaiNen->setText("2147483647");
        }
        EventsDialog* dialog = form->DialogKuriageKinri.get();
        dialog->BonusAmount->setText(bonus);
        if (rules) {
            QVERIFY(AddEvent(form, 1, "2006", "8", "5"));
            QVERIFY(AddEvent(form, 0, "2010", "8", "1000000"));
            dialog->FiveYearRule->setChecked(true);
        }
        // Level payments of so many rows overflow at once: equal principal runs.
        QTest::mouseClick(stop ? form->ButtonGankinKintou : form->ButtonGanriKintou, Qt::LeftButton);
        if (stop) {
            // The press gets a moment to make rows, so that it is stopped with figures to show.
            QTest::qWait(300);
            QTest::keyClick(form, Qt::Key_Escape);
        }
        // The usual wait of a few seconds may be too short for the comparisons of the largest
        // case, so a minute is allowed.
        QTRY_VERIFY_WITH_TIMEOUT(!form->PressRunning() && form->Results->ComparisonsFinished(), 60000);
        form->Results->Refresh();
        SummaryPanel* summary = form->Results->Summary;
        QScrollArea* area = summary->Area();
        // The table fits the window's width, or scrolls sideways to it.
        QVERIFY2(summary->width() <= area->viewport()->width() || area->horizontalScrollBar()->isVisible(),
                 qPrintable(QString("%1 > %2: %3").arg(summary->width()).arg(area->viewport()->width()).arg(summary->Figures())));
        // F6 to the listing, F6 to 概要; End shows its last line, Home its first.
        QApplication::setActiveWindow(form);
        QVERIFY(QTest::qWaitForWindowActive(form));
        form->EditGankin->setFocus();
        QTest::keyClick(form, Qt::Key_F6);
        // From the terms the first F6 reaches the listing and the second the summary.
        QTest::keyClick(form, Qt::Key_F6);
        QVERIFY2(summary->hasFocus(), QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        QTest::keyClick(summary, Qt::Key_End);
        QScrollBar* vertical = area->verticalScrollBar();
        QCOMPARE(vertical->value(), vertical->maximum());
        const QRect shown(QPoint(0, vertical->value()), area->viewport()->size());
        // A point 4 pixels above the panel's bottom lies in its last line. If it is in the part
        // now showing, End has scrolled the whole way.
        QVERIFY(shown.contains(QRect(0, summary->height() - 4, 1, 1)));
        // Whole lines only, wherever it scrolls by the keyboard: none is cut.
        const int line = vertical->singleStep();
        // The step of the scroll bar is one line. The panel, the part showing and the position
        // must each be a whole number of steps; one that is not would cut a line at the top or the
        // bottom.
        QCOMPARE(summary->height() % line, 0);  // each of its lines a step high
        QCOMPARE(area->viewport()->height() % line, 0);
        QCOMPARE(vertical->value() % line, 0);
        QTest::keyClick(summary, Qt::Key_Home);
        QCOMPARE(vertical->value(), 0);
        // A summary that fits has nothing to scroll, and Down would not move it.
        if (vertical->maximum() > 0) {
            QTest::keyClick(summary, Qt::Key_Down);
            QCOMPARE(vertical->value(), line);
        }
        form->resize(form->sizeHint());
        // The case of 24 payments raises an error box, and the summary must mention the error as
        // well.
        if (!boxes.texts.isEmpty())
            QVERIFY(summary->Figures().contains("エラー"));
    }

    void aSummaryRowStaysOneLineAndCountsAreGrouped()
    {
        // The widest figures there are, in a window of the design's width.
        SummaryFigures figures;
        figures.shown.name = "元金均等返済";
        figures.shown.outcome = ComputedListing::Outcome::Completed;
        ScheduleSummary& summary = figures.shown.summary;
        summary.rows = 2147483647;
        // The figures are filled in by hand, since no press would get to the end of so many rows
        // in a test.
        summary.totalPaid = summary.interestPaid = 80530666762000000.0;
        // 178956970 is the whole number of years in 2147483647 months.
        summary.lastDate = {178956970, 12};
        summary.firstRowPayment = 80530666762.0;
        figures.other = figures.shown;
        figures.other->name = "元利均等返済";
        QWidget holder;
        // The holder owns the panel and deletes it at the end.
        auto* panel = new SummaryPanel(&holder);
        panel->Show(figures);
        QVERIFY2(panel->Figures().contains("返済回数 2,147,483,647 回"), qPrintable(panel->Figures()));
        // Text that wraps needs more height at 300 wide than at 4000. Equal heights mean that no
        // row breaks.
        QCOMPARE(panel->heightForWidth(300), panel->heightForWidth(4000));
    }

    void theYearlyViewIsTheCommandLinesYearlyTable()
    {
        QVERIFY(AddEvent(form, 0, "2006", "8", "1000000"));
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        // Alt+Y, as the tab's underlined letter says.
        QTest::keyClick(form, Qt::Key_Y, Qt::AltModifier);
        QCOMPARE(form->Results->CurrentView(), ResultViews::YearlyPage);
        QVERIFY(form->Results->Yearly->isVisible());
        QVERIFY(!form->MemoHensai->isVisible());
        QCOMPARE(form->Results->Yearly->accessibleName(), QString("年別返済額"));
        form->Results->Refresh();
        const QString expected = Cli({"--method", "level", "--prepay", "2006/8:1000000", "--yearly"});
        QCOMPARE(form->Results->Yearly->toPlainText() + "\n", expected);
        // Selectable and copyable as the listing is.
        form->Results->Yearly->SelectAll();
        // Selecting everything must give the same text as reading the view.
        QCOMPARE(form->Results->Yearly->SelectedText() + "\n", expected);

        // Saved as 年別 CSV.
        QTemporaryDir dir;
        const QString path = dir.filePath("years.csv");
        ListingSave(QFile::encodeName(path).toStdString(), form->MemoHensai->Listing(),
                    SaveFormatFor(path, YearlyCsvFilter()), ListingSave::Content::YearlyTable)
            .Run(form);
        QCOMPARE(ReadAll(path),
                 CliBytes({"--method", "level", "--prepay", "2006/8:1000000", "--yearly", "--format", "csv"}));
        // Alt+L leads back to the listing, as Alt+Y led away from it.
        QTest::keyClick(form, Qt::Key_L, Qt::AltModifier);
        QVERIFY(form->MemoHensai->isVisible());
    }

    void theYearlyTableWithTheDeductionKeepsEachYearOnALine()
    {
        EnterLoanOf2026(form, "40000000", "0.8", "420");
        form->DialogKoujo->Enabled->setChecked(true);
        form->DialogKoujo->Grade->setCurrentIndex(1);  // ZEH水準
        form->DialogKoujo->IncomeTax->setText("200000");
        form->DialogKoujo->TaxableIncome->setText("3000000");
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        QTest::keyClick(form, Qt::Key_Y, Qt::AltModifier);
        ListingView* yearly = form->Results->Yearly;
        // At the window's design size the row is wider than the view: it
        // stays one line, and the caret at its end scrolls it into view.
        QCOMPARE(form->size(), QSize(784, 415));
        const int end = static_cast<int>(yearly->Line(1).size());
        QVERIFY(yearly->Line(1).startsWith("  2026 "));
        // This checks the premise: the last character lies beyond the view's right edge. If the
        // row fitted, the rest would prove nothing. CharacterRect is in screen coordinates, so the
        // edge is turned into them too.
        QVERIFY2(yearly->CharacterRect({1, end - 1}).right() > yearly->viewport()->mapToGlobal(QPoint(yearly->viewport()->width(), 0)).x(),
                 "the row fits the view: no test of a wide one");
        // The first and the last character have the same top, so the row was not wrapped.
        QCOMPARE(yearly->CharacterRect({1, end - 1}).top(), yearly->CharacterRect({1, 0}).top());
        QVERIFY(yearly->horizontalScrollBar()->isVisible());
        yearly->setFocus();
        // Down brings the caret from the heading to the first year's row, and End to the end of
        // it.
        QTest::keyClick(yearly, Qt::Key_Down);
        QTest::keyClick(yearly, Qt::Key_End);
        const QRect shown(yearly->viewport()->mapToGlobal(QPoint(0, 0)), yearly->viewport()->size());
        QVERIFY2(shown.contains(yearly->CharacterRect({1, end - 1})), "the row's end is not scrolled into view");
        QTest::keyClick(yearly, Qt::Key_Home);
        QCOMPARE(yearly->horizontalScrollBar()->value(), 0);
    }

    void spreadsheetCopiesAreTheCsvWithTabs_data()
    {
        QTest::addColumn<bool>("withEvents");
        QTest::addColumn<bool>("yearly");
        QTest::newRow("listing") << false << false;
        QTest::newRow("listing with events") << true << false;
        QTest::newRow("yearly table") << true << true;
    }
    void spreadsheetCopiesAreTheCsvWithTabs()
    {
        QFETCH(bool, withEvents);
        QFETCH(bool, yearly);
        QStringList options = {"--method", "level", "--format", "csv", "--encoding", "utf-8"};
        if (withEvents) {
            QVERIFY(AddEvent(form, 0, "2006", "8", "1000000"));
            options << "--prepay" << "2006/8:1000000";
        }
        if (yearly)
            options << "--yearly";
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        ListingView* view = yearly ? form->Results->Yearly : form->MemoHensai;
        form->Results->Refresh();
        // The byte-order mark is taken off and the line ends are made single, since the text to be
        // pasted has neither.
        QString csv = Cli(options).remove(QChar(0xFEFF)).replace("\r\n", "\n");
        // Nothing selected: every line.
        QCOMPARE(view->SpreadsheetText(), QString(csv).replace(',', '\t'));
        // Lines 3 to 5 selected in part: those records, whole, after the heading.
        view->Select({3, 4}, {5, 2});
        QStringList records = csv.split('\n');
        QCOMPARE(view->SpreadsheetText(),
                 QStringList({records[0], records[3], records[4], records[5]}).join('\n').replace(',', '\t') + "\n");
        view->CopyForSpreadsheet();
        // What goes to the clipboard is the text just checked.
        QCOMPARE(QApplication::clipboard()->text(), view->SpreadsheetText());
    }

    void f6MovesBetweenTheTermsAndTheListing()
    {
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        form->EditRiritsu->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        QCOMPARE(QApplication::focusWidget(), form->MemoHensai);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        QCOMPARE(QApplication::focusWidget(), form->Results->Summary);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        // F6 remembers the box that was left and returns there.
        QCOMPARE(QApplication::focusWidget(), form->EditRiritsu);
        // In the yearly view F6 reaches it instead.
        form->Results->ShowView(ResultViews::YearlyPage);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        QCOMPARE(QApplication::focusWidget(), form->Results->Yearly);
        QCOMPARE(form->accessibleName(), QString("ローン計算"));
    }

    void theKeyboardOpensTheListingsMenuAtTheCaret()
    {
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        form->MemoHensai->setFocus();
        QTest::keyClick(form->MemoHensai, Qt::Key_Down);
        QTest::keyClick(form->MemoHensai, Qt::Key_Down);
        QStringList items;
        QPoint at;
        // The menu runs a loop of its own and the key call below returns only when it closes. The
        // timer is set beforehand, so that it fires inside that loop, notes the items and the
        // place, and closes the menu.
        QTimer::singleShot(100, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* action : menu->actions())
                    items << action->text();
                at = menu->pos();
                menu->close();
            }
        });
        QTest::keyClick(form->MemoHensai, Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(items, QStringList({"コピー", "表計算用にコピー", "すべて選択", "", "印刷(&P)…"}));
        // Below the caret's line (the third), not at the mouse.
        const QPoint viewport = form->MemoHensai->viewport()->mapToGlobal(QPoint(0, 0));
        // Two steps down from the heading put the caret on the third line, so the menu opens more
        // than two lines below the top and, by the next check, less than five.
        QVERIFY2(at.y() > viewport.y() + 2 * QFontMetrics(form->MemoHensai->font()).height(),
                 qPrintable(QString("%1 %2").arg(at.y()).arg(viewport.y())));
        QVERIFY(at.y() < viewport.y() + 5 * QFontMetrics(form->MemoHensai->font()).height());
    }

    void theListingIsADocumentToScreenReaders()
    {
        QVERIFY(AddEvent(form, 0, "2006", "8", "1000000"));
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        QAccessibleInterface* listing = QAccessible::queryAccessibleInterface(form->MemoHensai);
        QCOMPARE(listing->role(), QAccessible::Document);
        QCOMPARE(listing->text(QAccessible::Name), QString("返済予定表"));
        QAccessibleTextInterface* text = listing->textInterface();
        QVERIFY(text != nullptr);
        const QString expected = Cli({"--method", "level", "--prepay", "2006/8:1000000"});
        QCOMPARE(text->text(0, text->characterCount()) + "\n", expected);
        const QStringList lines = expected.split('\n');
        // Line by line from any offset: the 1st row, the event's line, the last.
        for (const int line : {1, 13, 108}) {
            int start = 0;
            int end = 0;
            // The characters of the lines before, 1 for the line end after them, and 5 more to
            // land inside the line and not at its start.
            const int offset = static_cast<int>(expected.section('\n', 0, line - 1).size()) + 1 + 5;
            QCOMPARE(text->textAtOffset(offset, QAccessible::LineBoundary, &start, &end), lines[line]);
            QCOMPARE(text->text(start, end), lines[line]);
        }
        // The caret and the selection follow the view's.
        form->MemoHensai->Select({2, 3}, {2, 8});
        int start = 0;
        int end = 0;
        text->selection(0, &start, &end);
        // Columns 3 to 8 are five characters, and the offsets given by the interface must cut out
        // the same ones.
        QCOMPARE(text->text(start, end), lines[2].mid(3, 5));
        QCOMPARE(text->cursorPosition(), end);
        // The other way round: a selection set through the interface, one character shorter at its
        // start, has to show in the view.
        text->setSelection(0, start + 1, end);
        QCOMPARE(form->MemoHensai->SelectedText(), lines[2].mid(4, 4));
        // A long listing reads from its start without making it all.
        form->EditKaisuu->setText("2147483647");
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        form->StopPress();
        // The interface is asked for again, as the listing behind it is a new one after the press.
        text = QAccessible::queryAccessibleInterface(form->MemoHensai)->textInterface();
        QVERIFY(text->characterCount() > 0);
        QCOMPARE(text->textAtOffset(0, QAccessible::LineBoundary, &start, &end), form->MemoHensai->Line(0));
    }

    void theChartIsSampledAtTwoToThe31Rows()
    {
        form->EditKaisuu->setText("2147483647");
        // Two payments a year make more years out of the same rows, and so more than the chart
        // takes.
        form->RadioGroupKubunItems->button(1)->setChecked(true);
        form->EditSyokaiNen->setText("1000");
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        // A million rows are 500,000 years, enough for both the balance and the years to be
        // sampled.
        QTRY_VERIFY(form->MemoHensai->Listing()->RowsDone() > 1000000);
        QTest::keyClick(form, Qt::Key_G, Qt::AltModifier);
        QVERIFY(form->Results->Chart->isVisible());
        form->StopPress();
        form->Results->Refresh();
        const ChartView* chart = form->Results->Chart;
        const std::int64_t rows = form->MemoHensai->Listing()->RowsDone();
        // The number of points is bounded however many rows there are; 2 more than the samples are
        // allowed.
        QVERIFY(chart->ShownBalance().size() <= ChartView::kBalanceSamples + 2);
        QVERIFY(chart->ShownBalance().size() > 10);
        // The last row is always among the points, so the curve ends where the listing does.
        QCOMPARE(chart->ShownBalance().back().row, rows);
        QCOMPARE(static_cast<std::int64_t>(chart->Years().size()), ChartView::kYearSamples);
        QVERIFY(!chart->AllYearsShown());
        // Without events there is no other schedule to draw beside this one.
        QVERIFY(chart->PlainBalance().empty());
        // Each point is the balance of its row in the listing.
        for (std::size_t i = 1; i < chart->ShownBalance().size(); i += 50) {
            const BalancePoint& point = chart->ShownBalance()[i];
            form->MemoHensai->Listing()->ForEachRow(point.row, 1, [&](const ListingRow& row) {
                // A failed comparison returns from the lambda alone, and the loop goes on to the
                // next point.
                QCOMPARE(row.balance, point.balance);
            });
        }
        QCOMPARE(chart->accessibleName(), QString("グラフ"));
    }

    void theChartSavesAsPngAndSvg()
    {
        QVERIFY(AddEvent(form, 0, "2006", "8", "1000000"));
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning() && form->Results->ComparisonsFinished());
        form->Results->ShowView(ResultViews::ChartPage);
        form->Results->Refresh();
        // With events, the plain schedule's balance beside the balance.
        QVERIFY(!form->Results->Chart->PlainBalance().empty());
        // The two curves end at different rows, 120 without the prepayment and 107 with it, and
        // both have to go right to their ends.
        QCOMPARE(form->Results->Chart->PlainBalance().back().row, 120);
        QCOMPARE(form->Results->Chart->ShownBalance().back().row, 107);
        QVERIFY(form->Results->Chart->AllYearsShown());
        // 107 payments from 2005/9 end in 2014/7, which touches 10 calendar years.
        QCOMPARE(form->Results->Chart->Years().size(), 10u);

        QTemporaryDir dir;
        form->Results->Chart->SaveImage(dir.filePath("chart.png"));
        QImage image(dir.filePath("chart.png"));
        // The size of a saved image is fixed and does not follow the window's.
        QCOMPARE(image.size(), QSize(800, 500));
        form->Results->Chart->SaveImage(dir.filePath("chart.svg"));
        const QByteArray svg = ReadAll(dir.filePath("chart.svg"));
        QVERIFY(svg.contains("<svg"));
        QVERIFY(svg.contains("残高"));
        // A saved chart says what it is of: the method and the terms.
        const QString title = "元利均等返済: 借入金額 10,000,000 円, 年 2.375 %, 120 回 (毎月), 初回返済 2005/9, "
                              "繰上返済・金利変更 1 件";
        QCOMPARE(form->Results->Chart->Title(), title);
        // The PNG carries the title in its own data as well, so the file can be told from others
        // without looking at the picture.
        QCOMPARE(image.text("Title"), title);
        QVERIFY(QString::fromUtf8(svg).contains(title));
        // An empty text means that the chart shows a finished calculation.
        QCOMPARE(form->Results->Chart->Unfinished(), QString());
    }

    void aChartOfUnfinishedWorkSaysSo()
    {
        form->EditKaisuu->setText("2147483647");
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        QVERIFY(form->PressRunning());
        // A short wait lets some rows come in, so that the chart has something to show when the
        // press is stopped.
        QTest::qWait(100);
        QTest::keyClick(form, Qt::Key_Escape);
        form->Results->ShowView(ResultViews::ChartPage);
        form->Results->Refresh();
        QVERIFY2(form->Results->Chart->Unfinished().startsWith("中止した計算の 1〜"),
                 qPrintable(form->Results->Chart->Unfinished()));
    }
};

int main(int argc, char** argv)
{
    // The application comes first because the fixture makes a window for each test. The value
    // returned is the number of failures, so 0 means that they passed.
    Application application(argc, argv);
    ResultViewsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "result_views_test.moc"
