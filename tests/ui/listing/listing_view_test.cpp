// Listings of any length in the window: worked out in the background, shown
// line by line, selected, copied and saved.
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <set>

#include "calc/text/cp932.h"
#include "calc/schedule/schedule.h"
#include "calc/text/make_listing.h"
#include "ui/application.h"
#include "ui/listing/background_task.h"
#include "ui/listing/progress_strip.h"
#include "ui/form/form_loan.h"
#include "ui/shown_form.h"
#include "ui/error_boxes.h"

using namespace hensai;

namespace {

// Keeps only the lines asked for, so a schedule of millions of rows can be checked.
class SampledListing : public Listing {
public:
    explicit SampledListing(std::set<std::int64_t> wanted) : wanted_(std::move(wanted)) {}
    std::map<std::int64_t, QString> lines;
    // Only the count starts over. Lines already kept stay in `lines` until the same index comes
    // round again and overwrites them.
    void Clear() override { next_ = 0; }
    // The count goes up for each line whether or not it is wanted, which keeps `next_` equal to
    // the line's place in the listing. Only wanted lines are converted from CP932, so the others
    // cost one lookup each and take no memory.
    void Add(std::string_view line) override
    {
        if (wanted_.contains(next_))
            lines[next_] = QString::fromStdString(Cp932ToUtf8(line));
        ++next_;
    }

private:
    std::set<std::int64_t> wanted_;
    std::int64_t next_ = 0;
};


// Runs the command-line program to its end, with no time limit, and returns its standard output as
// raw bytes. The exit code is not looked at: a program that fails to start gives an empty array,
// which then shows up as a difference in the caller's comparison.
QByteArray CliBytes(const QStringList& options)
{
    QProcess cli;
    cli.start(HENSAI_CLI, QStringList{"--cp932"} + options);
    cli.waitForFinished(-1);
    return cli.readAllStandardOutput();
}

// An unreadable file gives a marker text instead of an empty array, so it cannot compare equal to
// the empty output of a program that did not run.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Kept as Unicode. A saved file holds CP932, so the text is converted before it is compared with
// file bytes.
const QString kHeader = QStringLiteral(" 回 (  年/月)    返済額    利息分    元金分    返済総額        残額");

}  // namespace

// Qt Test runs each private slot as one test. Where a test types no payment count, it relies on
// the form's own texts, which give 120 rows below the header and a principal of 10,000,000. A
// change to those texts changes the numbers expected here.
class ListingViewTest : public ShownFormTest {
    Q_OBJECT

private slots:
    // Compares a sample of the window's lines with the same lines from a direct run of the
    // calculation, since keeping ten million strings would take far too much memory.
    void linesOfTenMillionRowsEqualCalcs()
    {
        form->EditKaisuu->setText("10000000");
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        // The rows are worked out after the click has returned. QTRY keeps the event loop turning
        // while it waits, so the form can take in the end of the work.
        QTRY_VERIFY_WITH_TIMEOUT(!form->PressRunning(), 60000);
        QCOMPARE(form->MemoHensai->LineCount(), 10000001);
        QVERIFY(form->ButtonHozon->isEnabled());

        // Lines on both sides of a checkpoint are sampled on purpose: an off-by-one at a boundary
        // would show there and could easily be missed by random picks.
        constexpr std::int64_t kInterval = ComputedListing::kCheckpointInterval;
        std::set<std::int64_t> wanted = {0, 1, 2, 9999999, 10000000};
        // Each boundary adds three indices, so an interval K adds K-1, K and K+1 for its first
        // multiple. The largest multiple has to stay within the ten million rows: an index past
        // the end never enters `expected.lines` and would go unchecked without a failure.
        for (std::int64_t boundary : {kInterval, 2 * kInterval, 1000 * kInterval, 2441 * kInterval})
            wanted.insert({boundary - 1, boundary, boundary + 1});
        // The global generator is seeded afresh for each run, so other rows are tried each time.
        // The upper bound of `bounded` is exclusive, which makes the range 1 to 10,000,000; a
        // number drawn twice just leaves the set smaller.
        auto* random = QRandomGenerator::global();
        for (int i = 0; i < 20; ++i)
            wanted.insert(random->bounded(1, 10000001));
        SampledListing expected(wanted);
        // Only the count is set. The other members keep their defaults, which must agree with the
        // texts the form shows, or the two listings would differ from the first row on.
        LoanInputs inputs;
        inputs.Kaisuu = "10000000";
        LoanTerms terms;
        ReadInput(inputs, terms);
        // Runs through the whole schedule on this thread, passing each line to `expected`, which
        // keeps the sampled ones.
        MakeGankinKintou(terms, expected);

        for (const auto& [index, line] : expected.lines)
            QCOMPARE(form->MemoHensai->Line(index), line);
        // The end of the listing, shown.
        form->MemoHensai->ScrollToLine(10000000);
        // Lines count from 0, so a first visible line plus a page equal to 10,000,001 puts index
        // 10,000,000, the last line, at the bottom of the page.
        QCOMPARE(form->MemoHensai->FirstVisibleLine() + form->MemoHensai->verticalScrollBar()->pageStep(),
                 10000001);
        QVERIFY(QTest::qWaitForWindowExposed(form));
    }

    // 2147483647 is the largest signed 32-bit number. With the header the listing could reach
    // 2147483648 lines, which is why line counts are held in 64 bits.
    void aPressOfTwoToThe31PaymentsShowsItsFirstRowsAndStops()
    {
        form->EditKaisuu->setText("2147483647");
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        // Back from the click with the first screen of rows there to see.
        QVERIFY(form->PressRunning());
        QVERIFY(form->MemoHensai->LineCount() > form->MemoHensai->verticalScrollBar()->pageStep());
        // 10,000,000 spread over 2147483647 payments is less than 0.01 a row and shows as 0. The
        // payment is therefore the interest alone, 19,792, and the balance stays at 10,000,000.
        QCOMPARE(form->MemoHensai->Line(1), QString("  1 (2005/ 9)    19,792    19,792         0      19,792  10,000,000"));
        QVERIFY(!form->ButtonHozon->isEnabled());

        // The window answers meanwhile: a text can be typed.
        form->EditGankin->setFocus();
        // The 5 lands behind the 10000000 already in the field. The edit does not end the press:
        // the progress strip still has to appear after it.
        QTest::keyClicks(form->EditGankin, "5");
        QCOMPARE(form->EditGankin->text(), QString("100000005"));

        // After half a second the progress shows; 中止 stops the work and keeps the rows.
        QTRY_VERIFY(form->Progress->isVisible());
        QVERIFY(form->Progress->Bar()->value() > 0);
        // The bar's maximum is the number of payments itself, just within the range of a 32-bit
        // int.
        QCOMPARE(form->Progress->Bar()->maximum(), 2147483647);
        // Set up before the click so that a box raised by the stop itself would be noted too. The
        // list is checked at the end because stopping is not an error.
        ErrorBoxes boxes;
        QTest::mouseClick(form->Progress->StopButton(), Qt::LeftButton);
        QVERIFY(!form->PressRunning());
        QVERIFY(!form->Progress->isVisible());
        // The count is taken once the stop has returned and again after 100 ms of running events.
        // A worker still adding rows, or a late notice from it, would make the two differ.
        const std::int64_t lines = form->MemoHensai->LineCount();
        QVERIFY(lines > 1);
        QTest::qWait(100);
        QCOMPARE(form->MemoHensai->LineCount(), lines);
        QVERIFY(boxes.texts.isEmpty());
        // Stopped, not completed: saving stays as it was before the press.
        QVERIFY(!form->ButtonHozon->isEnabled());
    }

    // The counterpart of the stopped first press: here an earlier press has completed, so the
    // state to go back to is enabled. The long press turns saving off while it runs, and stopping
    // it turns saving on again.
    void escapeStopsAPressAndSaveGoesBackToWhatItWas()
    {
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QVERIFY(form->ButtonHozon->isEnabled());
        form->EditRiritsu->setText("0.0001");
        form->EditKaisuu->setText("2147483647");
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QVERIFY(form->PressRunning());
        QVERIFY(!form->ButtonHozon->isEnabled());
        // The key goes to the field rather than to the window, so the form has to act on Escape
        // even while an edit has the focus.
        QTest::keyClick(form->EditKaisuu, Qt::Key_Escape);
        QVERIFY(!form->PressRunning());
        QVERIFY(form->ButtonHozon->isEnabled());
        // Escape ends the press and nothing more; the window stays open.
        QVERIFY(form->isVisible());
    }

    void anErrorPartWayEndsTheListingAtItsRowAndShowsTheBox()
    {
        // Monthly from 2147383647/1: the year overflows after the row of 2147483647/12.
        form->EditKariireNen->setText("2147383647");
        form->EditSyokaiNen->setText("2147383647");
        form->EditSyokaiTsuki->setText("1");
        form->EditKaisuu->setText("2147483647");
        // Has to exist before the click, since the box can come at any time once the work has
        // begun.
        ErrorBoxes boxes;
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!form->PressRunning(), 60000);
        // Waited for and not read at once, because the box may appear a moment after the press has
        // ended.
        QTRY_COMPARE(boxes.texts, QStringList{"整数のオーバーフロー."});
        // The years 2147383647 to 2147483647 are 100,001 years, and 100,001 x 12 months make
        // 1,200,012 rows. The header makes it 1,200,013 lines, so the rows before the error are
        // kept.
        QCOMPARE(form->MemoHensai->LineCount(), 1200013);
        QVERIFY(form->MemoHensai->Line(1200012).startsWith("1200012 (2147483647/12)"));
        // The rows stay on show, but a press that ended in an error does not turn saving on.
        QVERIFY(!form->ButtonHozon->isEnabled());
    }

    // The second press starts while the first is still running and has to end it. Its 120 rows are
    // done by the time the click returns, so nothing is waited for, and a count of 121 shows that
    // no row of the first listing was left behind.
    void aNewPressReplacesTheOneUnderWay()
    {
        form->EditKaisuu->setText("2147483647");
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        QVERIFY(form->PressRunning());
        form->EditKaisuu->setText("120");
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QVERIFY(!form->PressRunning());
        QCOMPARE(form->MemoHensai->LineCount(), 121);
        // The payment tells the two methods apart: for the same 120 payments the other button's
        // first row has 103,125.
        QVERIFY(form->MemoHensai->Line(1).startsWith("  1 (2005/ 9)    91,479"));
        QVERIFY(form->ButtonHozon->isEnabled());
    }

    void closingDuringTheWorkStopsIt()
    {
        form->EditKaisuu->setText("2147483647");
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        QVERIFY(form->PressRunning());
        // Taken before the close so that the listing's own counters can still be read once the
        // window is gone from the screen.
        const auto listing = form->MemoHensai->Listing();
        QVERIFY(form->close());
        QVERIFY(!form->isVisible());
        const std::int64_t done = listing->RowsDone();
        QTest::qWait(50);
        QCOMPARE(listing->RowsDone(), done);
        // Finished covers a listing that was stopped early, not just one that reached its last
        // row.
        QVERIFY(listing->Finished());
    }

    // Goes through the ways to select in turn: keyboard, mouse, then the context menu. Each part
    // starts from the selection or cursor the one before it left, so their order matters.
    void selectionAndCopyGiveTheSelectedText()
    {
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        ListingView* view = form->MemoHensai;
        view->setFocus();

        // Keyboard: Ctrl+A then Ctrl+C copies everything, lines joined by LF.
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), view->toPlainText());
        // 121 lines have 120 line feeds between them: the last line is not followed by one.
        QCOMPARE(view->toPlainText().count('\n'), 120);

        // Shift with the arrows and End.
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Right);
        QTest::keyClick(view, Qt::Key_Right);
        QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(view->SelectedText(), view->Line(1).mid(2) + '\n' + view->Line(2));
        QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(view->SelectedText(), view->Line(1).mid(2) + '\n' + view->Line(2).chopped(1));

        // Mouse: a drag, then a shift-click extending it, then a double-click on a word.
        const QFontMetricsF metrics(view->font());
        // Turns a column and line into a viewport point: a margin of 4 pixels, then a quarter into
        // the character, so the click counts for its left edge, and halfway down the line. at(4,
        // 1) is 4.25 characters across and 1.5 lines down. It holds for a listing scrolled to the
        // top and for rows of single-width characters.
        const auto at = [&](int column, int line) {
            return QPointF(4 + metrics.horizontalAdvance(' ') * (column + 0.25),
                           4 + metrics.lineSpacing() * (line + 0.5))
                .toPoint();
        };
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at(4, 1));
        QTest::mouseMove(view->viewport(), at(8, 1));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at(8, 1));
        QCOMPARE(view->SelectedText(), QString("(200"));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, at(3, 3));
        QCOMPARE(view->SelectedText(), view->Line(1).mid(4) + '\n' + view->Line(2) + '\n' + view->Line(3).left(3));
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at(16, 1));
        // The comma does not split the word. The amount is the first payment: 10,000,000 / 120
        // gives 83,333 of principal, plus 19,792 of interest.
        QCOMPARE(view->SelectedText(), QString("103,125"));

        // The context menu copies the same text.
        QApplication::clipboard()->clear();
        // Queued before the event is sent, because the menu keeps control until it closes; the
        // timer then fires while it is open. The clipboard was emptied first, so the text found
        // later can only come from the menu's action.
        QTimer::singleShot(0, [] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu != nullptr);
            const QList<QAction*> actions = menu->actions();
            // The window's 印刷… after the listing's own, apart.
            QCOMPARE(actions.size(), 5);
            QCOMPARE(actions[0]->text(), QString("コピー"));
            QCOMPARE(actions[1]->text(), QString("表計算用にコピー"));
            QCOMPARE(actions[2]->text(), QString("すべて選択"));
            QVERIFY(actions[3]->isSeparator());
            QCOMPARE(actions[4]->text(), QString("印刷(&P)…"));
            actions[0]->trigger();
            // Triggering an action from code leaves the popup open. Without the close, sendEvent
            // below would not come back.
            menu->close();
        });
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at(16, 1), view->viewport()->mapToGlobal(at(16, 1)));
        QApplication::sendEvent(view->viewport(), &menuEvent);
        QCOMPARE(QApplication::clipboard()->text(), QString("103,125"));
    }

    void anOversizedCopyIsRefused()
    {
        form->EditKaisuu->setText("10000000");
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!form->PressRunning(), 60000);
        // A known text, so that a refused copy can be seen to leave the clipboard as it was.
        QApplication::clipboard()->setText("before");
        ListingView* view = form->MemoHensai;
        view->setFocus();
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        ErrorBoxes boxes;
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        QTRY_COMPARE(boxes.texts, QStringList{"コピーする範囲が大きすぎます."});
        QCOMPARE(QApplication::clipboard()->text(), QString("before"));

        // Rows from 100,000 on take 71 bytes with their LF: 950,000 of them
        // pass the limit, 900,000 stay below it.
        view->Select({1, 0}, {950000, 0});
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        // `boxes` goes on collecting, so the second refusal makes two texts.
        QTRY_COMPARE(boxes.texts.size(), 2);
        QCOMPARE(QApplication::clipboard()->text(), QString("before"));
        view->Select({1, 0}, {900000, 0});
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        // The selection ends before the first character of row 900,000. It holds rows 1 to
        // 899,999, each with its line feed.
        QCOMPARE(QApplication::clipboard()->text().count('\n'), 899999);
    }

    void aDragHeldBelowTheListingKeepsScrollingFasterFartherAway()
    {
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        ListingView* view = form->MemoHensai;
        // The window takes its final size once its frame is known.
        int bottom = 0;
        // Waits until the height is the same before and after 300 ms. Starting from 0 makes the
        // loop run at least once, and the measuring below depends on `bottom` being the real lower
        // edge.
        while (bottom != view->viewport()->height()) {
            bottom = view->viewport()->height();
            QTest::qWait(300);
        }
        const qreal line = QFontMetricsF(view->font()).lineSpacing();
        // Scrolled while the mouse stays still, just below the edge, then farther.
        const auto scrolledIn = [&](int below) {
            // Back to the top, so that both distances are measured from the same place and with
            // the same room left to scroll.
            view->ScrollToLine(0);
            QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
            QTest::mouseMove(view->viewport(), QPoint(20, bottom + below));
            // Read after the mouse move, so a scroll made by the move itself is not counted. What
            // follows comes from time passing alone.
            const std::int64_t first = view->FirstVisibleLine();
            QTest::qWait(400);

            const std::int64_t scrolled = view->FirstVisibleLine() - first;
            QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, QPoint(20, bottom + below));
            // Released: the scrolling stops.
            const std::int64_t after = view->FirstVisibleLine();
            QTest::qWait(150);
            // QCOMPARE and QVERIFY contain a plain `return;`, which does not compile in a lambda
            // that returns a number, hence qFail.
            if (view->FirstVisibleLine() != after)
                QTest::qFail("scrolled after the release", __FILE__, __LINE__);
            return scrolled;
        };
        // Half a line below the edge against six lines below it. The first has to scroll at least
        // 3 lines in 400 ms and the second more than twice as many, which leaves slow machines
        // some room.
        const std::int64_t near = scrolledIn(static_cast<int>(line / 2));
        const std::int64_t far = scrolledIn(static_cast<int>(6 * line));
        QVERIFY2(near >= 3, qPrintable(QString::number(near)));
        QVERIFY2(far > 2 * near, qPrintable(QString("%1 vs %2").arg(far).arg(near)));
        // The selection follows to the last line shown.
        QVERIFY(view->SelectionEnd().line > 20);
    }

    void aCopysSizeIsKnownBeforeItsTextIsBuilt()
    {
        form->EditKaisuu->setText("1000000");
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!form->PressRunning(), 60000);
        const auto listing = form->MemoHensai->Listing();
        // The sizes are in UTF-8 bytes. The first selection takes in part of the header, whose
        // kanji need three bytes each, so a count of characters would come out too small. The
        // third has no listing, and the two functions must agree there as well.
        for (const ListingSelection& selection :
             {ListingSelection{listing, {0, 3}, {5, 10}}, ListingSelection{listing, {1, 0}, {900000, 0}},
              ListingSelection{nullptr, {0, 2}, {0, 9}}}) {
            QCOMPARE(CopiedSize(selection), BuildCopiedText(selection).toUtf8().size());
        }
        // Only the size is asked for: the refusal comes from the count, before any text of that
        // length is built.
        QVERIFY_THROWS_EXCEPTION(ECopyTooLarge, CopiedSize(ListingSelection{listing, {1, 0}, {950000, 0}}));
        QVERIFY_THROWS_EXCEPTION(ECopyTooLarge, CopiedSize(ListingSelection{listing, {0, 0}, {1000000, 5}}));
    }

    void longWorkShowsItsProgressAndStops()
    {
        // Atomic because the work reads it while the window's side may set it.
        std::atomic<bool> stop{false};
        QString label;
        QTimer press;
        connect(&press, &QTimer::timeout, [&] {
            auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            // The empty label makes this happen once: later timeouts find it filled and do not
            // click again.
            if (progress != nullptr && label.isEmpty()) {
                label = progress->labelText();
                progress->findChild<QPushButton*>()->click();  // 中止
            }
        });
        press.start(20);
        // Counts timer events in the window's thread while the work sleeps. If the work held up
        // that thread, the count would stay near 0.
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(10);
        RunWithProgress(form, "コピー", 100, stop, [&](std::atomic<std::int64_t>& done) {
            // The number the label has to show, out of the total of 100. The loop then lasts about
            // 5 seconds at most (1000 x 5 ms), so a stop that never came would fail the test and
            // not hang it.
            done = 7;
            // Until 中止, or long past when it should have come.
            for (int i = 0; i < 1000 && !stop; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
        QCOMPARE(label, ProgressText(7, 100));
        QVERIFY(stop);
        QVERIFY(ticks > 10);  // the window went on meanwhile
    }

    void aSavedMillionRowListingEqualsTheCliBytes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("million.txt");
        form->EditKaisuu->setText("1000000");
        // The second button of the group, matched by twice-yearly in the options below. The form's
        // settings and those options have to be changed together.
        form->RadioGroupKubunItems->button(1)->setChecked(true);
        form->EditRiritsu->setText("0.001");
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!form->PressRunning(), 60000);
        // Must be queued before the click on the save button, which does not return until the
        // dialog has been answered.
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(form->SaveDialog != nullptr && form->SaveDialog->isVisible());
            form->SaveDialog->selectFile(path);
            // QFileDialog makes accept() protected while it is public in QDialog. The cast gets at
            // it, and being virtual it still runs the file dialog's version.
            static_cast<QDialog*>(form->SaveDialog)->accept();
        });
        QTest::mouseClick(form->ButtonHozon, Qt::LeftButton);
        QCOMPARE(ReadAll(path), CliBytes({"--method", "level", "--payments", "1000000", "--interval", "twice-yearly",
                                          "--rate", "0.001"}));
    }

    void aStoppedPressSavesTheRowsShown()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("stopped.txt");
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);  // enables saving
        form->EditKaisuu->setText("2147483647");
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        // Called straight after the click, without running events in between. The enabled save
        // button that follows was earned by the first press.
        form->StopPress();
        QVERIFY(form->ButtonHozon->isEnabled());
        // Without the header, so this is also the index of the last row shown.
        const std::int64_t rows = form->MemoHensai->LineCount() - 1;
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(form->SaveDialog != nullptr && form->SaveDialog->isVisible());
            form->SaveDialog->selectFile(path);
            static_cast<QDialog*>(form->SaveDialog)->accept();
        });
        QTest::mouseClick(form->ButtonHozon, Qt::LeftButton);
        const QByteArray saved = ReadAll(path);
        // The header and each row end in CR LF, the last one included.
        QCOMPARE(saved.count("\r\n"), rows + 1);
        QVERIFY(saved.startsWith(Utf8ToCp932(kHeader.toStdString()).c_str()));
        // The rows hold ASCII only, so Latin-1 gives the same bytes as CP932.
        QVERIFY(saved.endsWith(form->MemoHensai->Line(rows).toLatin1() + "\r\n"));
    }
};

// Widgets need an application object, so it is made before the test object. The exit code is the
// number of failed tests.
int main(int argc, char** argv)
{
    Application application(argc, argv);
    ListingViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "listing_view_test.moc"
