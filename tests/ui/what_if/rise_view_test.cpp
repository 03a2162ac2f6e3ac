// 金利上昇 in the real window, offscreen: a path entered in the events
// dialog gives hensai-cli's listing, refusals beside the entry; the view's
// table, sentence and chart are hensai-cli's --stress --fixed; a press of
// 2,147,483,647 payments is worked out off the window's thread and stopped.
#include <QAccessible>
#include <QTemporaryDir>
#include <QtTest>

#include "calc/terms/separators.h"
#include "ui/error_boxes.h"
#include "ui/form/form_loan.h"
#include "ui/print/print_listing.h"
#include "ui/program_output.h"
#include "ui/shown_form.h"
#include "ui/what_if/rise_view.h"

using namespace hensai;

namespace {

// The path's entry, typed as a user types it; the message shown, empty when added.
QString AddPath(EventsDialog* dialog, const QString& year, const QString& month, const QString& step,
                const QString& every, const QString& count, const QString& limit = {})
{
    dialog->EntryKind->setCurrentIndex(3);
    dialog->EntryYear->setText(year);
    dialog->EntryMonth->setText(month);
    dialog->EntryValue->setText(step);
    dialog->EntryEvery->setText(every);
    dialog->EntryCount->setText(count);
    dialog->EntryLimit->setText(limit);
    QTest::mouseClick(dialog->AddButton, Qt::LeftButton);
    return dialog->Message->text();
}

// The caption a box shows: the label that names it, its mnemonic as the label reads it.
QString CaptionOf(const QWidget* window, const QWidget* box)
{
    for (const QLabel* label : window->findChildren<QLabel*>())
        if (label->buddy() == box)
            return label->text();
    return {};
}

// A view's table as text: its cells a line at a time, parted by tabs.
QString TableText(const QTableWidget* table)
{
    QStringList lines;
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column)
            if (const QTableWidgetItem* item = table->item(row, column))
                cells << item->text();
        lines << cells.join('\t');
    }
    return lines.join('\n');
}

// The pages of a PDF with the terms and 金利上昇 alone, as pdftotext reads them.
QStringList PrintedRises(TFormLoan* form, const PrintSource& source, PrintOptions& options)
{
    options.Listing->setChecked(false);
    options.Rises->setChecked(true);
    QTemporaryDir dir;
    const QString path = dir.filePath("rises.pdf");
    SavePdf(form, QFile::encodeName(path).toStdString(), GatherPrintContent(source, options));
    return Run("pdftotext", {"-layout", path, "-"}).split(QChar('\f'), Qt::SkipEmptyParts);
}

}  // namespace

class RiseViewTest : public ShownFormTest {
    Q_OBJECT

    RiseView* Rises() const { return form->Results->Rises; }

    // The loan of every test here, typed into the window; its options for hensai-cli.
    QStringList TypeLoan() const { return EnterLoanOf2026(form, "30000000", "0.5", "420"); }

    // The rises as the view holds them after 2027/3, against a fixed rate
    // when one is given, worked out to the end.
    void CompareAt2027(const QString& fixed = {})
    {
        Rises()->Year->setText("2027");
        Rises()->Month->setText("3");
        Rises()->Fixed->setText(fixed);
        QTest::mouseClick(Rises()->CompareButton, Qt::LeftButton);
        QTRY_VERIFY(Rises()->Result().has_value() && !Rises()->Working());
    }

private slots:
    void aPathInTheEventsDialogGivesTheCommandLinesListing()
    {
        const QStringList loan = TypeLoan();
        EventsDialog* dialog = form->DialogKuriageKinri.get();
        QCOMPARE(AddPath(dialog, "2027", "3", "0.25", "12", "4"), QString());
        QCOMPARE(dialog->List->topLevelItem(0)->text(0), QString("金利上昇"));
        QCOMPARE(dialog->List->topLevelItem(0)->data(0, Qt::AccessibleTextRole).toString(),
                 QString("金利上昇 2027/3 から 0.25 % ずつ 12 か月ごと 4 回"));
        QVERIFY(form->ButtonKuriageKinri->toolTip().contains("金利上昇 2027/3"));
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        QCOMPARE(form->MemoHensai->toPlainText() + "\n", Cli(loan + QStringList{"--rate-path", "2027/3:0.25:12:4"}));
        // A fall to a floor: the floor's name follows the step's sign.
        dialog->EntryValue->setText("-0.1");
        QCOMPARE(dialog->LimitLabel->text(), QString("下限(&U)"));
        QCOMPARE(dialog->EntryLimit->accessibleName(), QString("下限（年％）"));
    }

    void aPathsCaptionsAreItsOwn()
    {
        EventsDialog* dialog = form->DialogKuriageKinri.get();
        dialog->show();
        QApplication::setActiveWindow(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        const auto captions = [dialog] {
            QStringList shown;
            for (const QWidget* box : std::initializer_list<QWidget*>{dialog->EntryYear, dialog->EntryValue, dialog->EntryEvery,
                                                                      dialog->EntryCount, dialog->EntryLimit})
                shown << CaptionOf(dialog, box);
            return shown;
        };
        dialog->EntryKind->setCurrentIndex(3);
        QCOMPARE(captions(), (QStringList{"開始年月(&Y)", "上昇幅(&V)", "間隔(&I)", "回数(&T)", "上限(&U)"}));
        dialog->EntryValue->setText("-0.1");
        QCOMPARE(captions().last(), QString("下限(&U)"));
        // Each letter takes the keyboard to the box its caption names.
        for (const auto& [key, box] : {std::pair{Qt::Key_Y, dialog->EntryYear}, std::pair{Qt::Key_V, dialog->EntryValue},
                                       std::pair{Qt::Key_I, dialog->EntryEvery}, std::pair{Qt::Key_T, dialog->EntryCount},
                                       std::pair{Qt::Key_U, dialog->EntryLimit}}) {
            QTest::keyClick(dialog, key, Qt::AltModifier);
            QVERIFY2(box->hasFocus(), qPrintable(box->accessibleName()));
        }
        // The other kinds keep theirs.
        dialog->EntryKind->setCurrentIndex(0);
        QCOMPARE(captions().mid(0, 2), (QStringList{"年月(&Y)", "金額・利率(&V)"}));
    }

    void aPathIsRefusedWhereItIsTyped_data()
    {
        QTest::addColumn<QStringList>("entry");  // year, month, step, every, count, limit
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("box");
        QTest::newRow("step 0") << QStringList{"2027", "3", "0", "12", "4", ""}
                                << "金利上昇 2027/3 の上昇幅が 0 です" << "上昇幅（年％）";
        QTest::newRow("no interval") << QStringList{"2027", "3", "0.25", "0", "4", ""}
                                     << "金利上昇 2027/3 の間隔 0 か月は 1 か月以上ではありません" << "間隔（か月）";
        QTest::newRow("no count") << QStringList{"2027", "3", "0.25", "12", "x", ""}
                                  << "金利上昇 2027/3 の回数 'x' は整数ではありません" << "回数";
        QTest::newRow("a limit that is no rate") << QStringList{"2027", "3", "0.25", "12", "4", "y"}
                                                 << "金利上昇 2027/3 の上限 'y' は浮動小数点数ではありません"
                                                 << "上限（年％）";
        QTest::newRow("a date no row carries") << QStringList{"2020", "3", "0.25", "12", "4", ""}
                                               << "金利上昇 2020/3: この年月の返済はありません" << "開始年";
    }
    void aPathIsRefusedWhereItIsTyped()
    {
        QFETCH(QStringList, entry);
        QFETCH(QString, message);
        QFETCH(QString, box);
        TypeLoan();
        EventsDialog* dialog = form->DialogKuriageKinri.get();
        QCOMPARE(AddPath(dialog, entry[0], entry[1], entry[2], entry[3], entry[4], entry[5]), message);
        QCOMPARE(dialog->List->topLevelItemCount(), 0);
        QVERIFY(dialog->focusWidget() != nullptr);
        QCOMPARE(dialog->focusWidget()->accessibleName(), box);
    }

    void theViewIsTheCommandLinesTable()
    {
        const QStringList loan = TypeLoan();
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        // Reached as the other views are, from the keyboard too.
        QTest::keyClick(form, Qt::Key_U, Qt::AltModifier);
        QCOMPARE(form->Results->CurrentView(), ResultViews::RisePage);
        QVERIFY(Rises()->isVisible());
        // The first payment's date to start with; the rises and the fixed rate as typed.
        QCOMPARE(Rises()->Year->text(), QString("2026"));
        QCOMPARE(Rises()->Month->text(), QString("4"));
        CompareAt2027("1.9");
        QVERIFY(!QTest::currentTestFailed());
        const QString cli = Cli(loan + QStringList{"--stress", "2027/3", "--fixed", "1.9"});
        const QStringList lines = cli.split('\n', Qt::SkipEmptyParts);
        // Each row's cells are the command line's columns, with its difference in words after them.
        const QStringList rows = TableText(Rises()->Table).split('\n');
        QCOMPARE(rows.size(), 7);
        for (int i = 0; i < rows.size(); ++i) {
            QStringList cells = rows[i].split('\t');
            const QString words = cells.takeLast();
            QCOMPARE(cells.join(' '), lines[i + 2].simplified());
            QVERIFY(i == 0 ? words == "基準" : words.endsWith(" 円増"));
        }
        QCOMPARE(Rises()->Table->item(3, 9)->text(), QString("5,538,308 円増"));
        // The sentence, and under it what the scenario pays at that rise.
        QVERIFY(Rises()->Sentence->text().contains(lines[9] + "\n" + lines[10].trimmed()));
        // A screen reader hears the sentence, not only the label's name.
        const QString sentence = QAccessible::queryAccessibleInterface(Rises()->Sentence)->text(QAccessible::Description);
        QVERIFY(sentence.contains(lines[9] + "\n" + lines[10].trimmed()));
        const QString description = Rises()->Chart->accessibleDescription();
        QVERIFY2(description.contains("+1 % (1.5 %): 翌回 91,449 円, 最大 91,625 円"), qPrintable(description));
        QVERIFY(Rises()->Lines().join('\n').startsWith(lines[0]));
    }

    void f6LeavesTheViewAsTheOthers()
    {
        TypeLoan();
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        form->Results->ShowView(ResultViews::RisePage);
        QTRY_VERIFY(Rises()->Result().has_value() && !Rises()->Working());
        // The terms, the table, 概要 and back to the terms.
        form->EditRiritsu->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        QCOMPARE(QApplication::focusWidget(), Rises()->Table);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        QCOMPARE(QApplication::focusWidget(), form->Results->Summary);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        QCOMPARE(QApplication::focusWidget(), form->EditRiritsu);
        // A box of the view counts as the view: F6 from it goes on to 概要.
        QTest::keyClick(form, Qt::Key_R, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), Rises()->Rises);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        QCOMPARE(QApplication::focusWidget(), form->Results->Summary);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        QCOMPARE(QApplication::focusWidget(), form->EditRiritsu);
    }

    void theBreakEvenAnswerSaysWhatTheScenarioPays_data()
    {
        QTest::addColumn<char>("decimal");
        QTest::addColumn<QString>("fixed");
        QTest::addColumn<QString>("answer");
        QTest::newRow("a rise") << '.' << "1.9"
                                << "以降の金利が 1.480 % 上がったとき (1.980 %)\n上昇後の総返済額 41,100,211 円";
        // Cheaper with no rise: the total under it is the scenario's own.
        QTest::newRow("no rise") << '.' << "0.4"
                                 << "金利が上がらなくても総返済額が変動のままを超えません\n変動のままの総返済額 32,708,210 円";
        QTest::newRow("a decimal comma") << ',' << "1,9"
                                         << "以降の金利が 1,480 % 上がったとき (1,980 %)\n上昇後の総返済額 41.100.211 円";
    }
    void theBreakEvenAnswerSaysWhatTheScenarioPays()
    {
        QFETCH(char, decimal);
        QFETCH(QString, fixed);
        QFETCH(QString, answer);
        // As the locale sets them at start-up; put back however the test ends.
        SetSeparators(decimal == ',' ? '.' : ',', decimal);
        const auto restore = qScopeGuard([] { SetSeparators(',', '.'); });
        TypeLoan();
        form->EditRiritsu->setText(decimal == ',' ? "0,5" : "0.5");
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        form->Results->ShowView(ResultViews::RisePage);
        Rises()->Rises->setText("1");
        CompareAt2027(fixed);
        QVERIFY2(Rises()->Sentence->text().endsWith(answer), qPrintable(Rises()->Sentence->text()));
    }

    void aFailedScenarioGivesTheRisesNoDifference()
    {
        // The path falls to 0 % at 2028/3: the press fails there, the rises do not.
        ErrorBoxes boxes;
        const QStringList loan = TypeLoan();
        QCOMPARE(AddPath(form->DialogKuriageKinri.get(), "2027", "3", "-0.25", "12", "2"), QString());
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        QTRY_COMPARE(boxes.texts.size(), 1);
        form->Results->ShowView(ResultViews::RisePage);
        Rises()->Rises->setText("0.25,1");
        CompareAt2027();
        QVERIFY(!QTest::currentTestFailed());
        const QStringList lines = Cli(loan + QStringList{"--rate-path", "2027/3:-0.25:12:2", "--stress", "2027/3:0.25,1"})
                                      .split('\n', Qt::SkipEmptyParts);
        const QStringList rows = TableText(Rises()->Table).split('\n');
        QCOMPARE(rows.size(), 3);
        for (int i = 0; i < rows.size(); ++i) {
            QStringList cells = rows[i].split('\t');
            const QString words = cells.takeLast();
            QCOMPARE(cells.join(' ').simplified(), lines[i + 2].simplified());
            if (i > 0) {
                QCOMPARE(Rises()->Table->item(i, 8)->text(), QString());
                QCOMPARE(words, QString());
            }
        }
    }

    void theTableAndTheChartPrintOnAPageOfTheirOwn()
    {
        const QStringList loan = TypeLoan();
        QCOMPARE(AddPath(form->DialogKuriageKinri.get(), "2027", "3", "0.25", "12", "4", "1.5"), QString());
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning() && form->Results->ComparisonsFinished());
        const PrintSource source{form->MemoHensai->Listing(), form->Inputs(), form->Results};
        PrintOptions options;
        options.EnableFor(source);
        QVERIFY(!options.Rises->isEnabled());  // nothing worked out yet
        form->Results->ShowView(ResultViews::RisePage);
        CompareAt2027("1.9");
        QVERIFY(!QTest::currentTestFailed());
        options.EnableFor(source);
        QVERIFY(options.Rises->isEnabled());
        const QStringList pages = PrintedRises(form, source, options);
        QVERIFY(pages.size() >= 2);
        // Page 1 lists the path among the terms.
        QVERIFY2(pages[0].simplified().contains("金利上昇 2027/3 から 0.25 % ずつ 12 か月ごと 4 回, 上限 1.5 %"),
                 qPrintable(pages[0]));
        const QString page = pages[1].simplified();
        const QStringList rises = {"--rate-path", "2027/3:0.25:12:4:1.5", "--stress", "2027/3", "--fixed", "1.9"};
        for (const QString& line : Cli(loan + rises).split('\n', Qt::SkipEmptyParts))
            QVERIFY2(page.contains(line.simplified()), qPrintable(line + "\n" + page));
        QVERIFY(page.contains("変動のまま 0.75 %"));  // the chart's legend
    }

    void theTableIsMarkedAsTheLastPresssOnceTheTermsChange()
    {
        TypeLoan();
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        form->Results->ShowView(ResultViews::RisePage);
        CompareAt2027("1.9");
        QVERIFY(!QTest::currentTestFailed());
        // "stale" or "current", as the listing says it: greyed (the table's
        // darkest pixel the greyed text's, the sentence's colour too) and in
        // the table's description alike.
        const auto state = [this] {
            const QImage shown = Rises()->Table->viewport()->grab().toImage();
            int darkest = 255;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    darkest = std::min(darkest, qGray(shown.pixel(x, y)));
            const QPalette& palette = Rises()->Table->palette();
            const bool greyed = darkest >= qGray(palette.color(QPalette::Disabled, QPalette::Text).rgb()) - 8;
            const QPalette& said = Rises()->Sentence->palette();
            const bool sentenceGreyed =
                said.color(QPalette::Active, QPalette::WindowText) == said.color(QPalette::Disabled, QPalette::WindowText);
            const QString description = Rises()->Table->accessibleDescription();
            if (greyed && sentenceGreyed && description == "前の条件の結果")
                return QString("stale");
            if (!greyed && !sentenceGreyed && description.isEmpty())
                return QString("current");
            return QString("greyed %1 (darkest %2), sentence %3, described '%4'")
                .arg(greyed).arg(darkest).arg(sentenceGreyed).arg(description);
        };
        QCOMPARE(state(), QString("current"));
        form->EditGankin->setText("20000000");
        QCOMPARE(state(), QString("stale"));
        form->EditGankin->setText("30000000");
        QCOMPARE(state(), QString("current"));
        // Worked out again for the same press, the table is still that press's.
        form->EditRiritsu->setText("1");
        CompareAt2027("1.9");
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(state(), QString("stale"));
        // The next press clears the mark.
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        QTRY_VERIFY(Rises()->Result().has_value() && !Rises()->Working());
        QCOMPARE(state(), QString("current"));
    }

    void aDateTypedIsKeptByAPressWhileARowCarriesIt()
    {
        QStringList loan = TypeLoan();
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        form->Results->ShowView(ResultViews::RisePage);
        QTRY_VERIFY(Rises()->Result().has_value() && !Rises()->Working());
        // Typed as a user types them.
        for (const auto& [box, text] : {std::pair{Rises()->Year, "2027"}, std::pair{Rises()->Month, "3"},
                                        std::pair{Rises()->Rises, "1"}, std::pair{Rises()->Fixed, "1.9"}}) {
            box->selectAll();
            QTest::keyClicks(box, text);
        }
        QTest::mouseClick(Rises()->CompareButton, Qt::LeftButton);
        QTRY_VERIFY(Rises()->Result().has_value() && !Rises()->Working());
        const auto shown = [this] {
            return QStringList{Rises()->Year->text(), Rises()->Month->text(), Rises()->Rises->text(), Rises()->Fixed->text()};
        };
        // Other terms, the same dates: the date is kept with the rises and the fixed rate.
        form->EditGankin->setText("20000000");
        loan[loan.indexOf("30000000")] = "20000000";
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning() && form->Results->ComparisonsFinished());
        QTRY_VERIFY(Rises()->Result().has_value() && !Rises()->Working());
        QCOMPARE(shown(), (QStringList{"2027", "3", "1", "1.9"}));
        QCOMPARE(Rises()->Result()->date.year, 2027);
        QCOMPARE(Rises()->Result()->date.month, 3);
        // And printed so.
        const PrintSource source{form->MemoHensai->Listing(), form->Inputs(), form->Results};
        PrintOptions options;
        options.EnableFor(source);
        const QStringList pages = PrintedRises(form, source, options);
        QVERIFY(pages.size() >= 2);
        const QString cli = Cli(loan + QStringList{"--stress", "2027/3:1", "--fixed", "1.9"});
        for (const QString& line : cli.split('\n', Qt::SkipEmptyParts))
            QVERIFY2(pages[1].simplified().contains(line.simplified()), qPrintable(line + "\n" + pages[1]));
        // A first payment after it: no row carries the date, which starts at the first payment again.
        form->EditSyokaiTsuki->setText("5");
        form->EditSyokaiNen->setText("2027");
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        QTRY_VERIFY(Rises()->Result().has_value() && !Rises()->Working());
        QCOMPARE(shown(), (QStringList{"2027", "5", "1", "1.9"}));
        // Not typed since, it follows the first payment.
        form->EditSyokaiTsuki->setText("6");
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        QTRY_VERIFY(Rises()->Result().has_value() && !Rises()->Working());
        QCOMPARE(shown(), (QStringList{"2027", "6", "1", "1.9"}));
    }

    void aRefusalIsShownInTheView()
    {
        TypeLoan();
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        form->Results->ShowView(ResultViews::RisePage);
        QTRY_VERIFY(Rises()->Result().has_value());
        Rises()->Year->setText("2020");
        Rises()->Month->setText("3");
        QTest::mouseClick(Rises()->CompareButton, Qt::LeftButton);
        QTRY_VERIFY(!Rises()->Working());
        const auto heard = [this] {
            return QAccessible::queryAccessibleInterface(Rises()->Message)->text(QAccessible::Description);
        };
        QCOMPARE(Rises()->Message->text(), QString("金利上昇の比較 2020/3: この年月の返済はありません"));
        QCOMPARE(heard(), Rises()->Message->text());
        QVERIFY(!Rises()->Result().has_value());
        Rises()->Year->setText("2027");
        Rises()->Rises->setText("1,,2");
        QTest::mouseClick(Rises()->CompareButton, Qt::LeftButton);
        QCOMPARE(Rises()->Message->text(), QString("上昇幅は「,」で区切った利率です"));
        QCOMPARE(heard(), Rises()->Message->text());
        // Gone with the refusal.
        Rises()->Rises->setText("1,2");
        QTest::mouseClick(Rises()->CompareButton, Qt::LeftButton);
        QCOMPARE(heard(), QString());
    }

    void aPathsChangesAfterAnEarlyEndAreCountedNotListed()
    {
        // 3,000,000 payments, a rise every month, and a prepayment in 2005/12
        // that ends the loan: the path's other 2,999,996 changes are skipped.
        form->EditKaisuu->setText("3000000");
        EventsDialog* dialog = form->DialogKuriageKinri.get();
        QCOMPARE(AddPath(dialog, "2005", "10", "0.001", "1", "3000000"), QString());
        dialog->EntryKind->setCurrentIndex(0);
        dialog->EntryYear->setText("2005");
        dialog->EntryMonth->setText("12");
        dialog->EntryValue->setText("100000000");
        QTest::mouseClick(dialog->AddButton, Qt::LeftButton);
        QCOMPARE(dialog->List->topLevelItemCount(), 2);
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        QTRY_VERIFY(!form->PressRunning());
        // 概要 lists the first hundred and counts the rest.
        QTRY_VERIFY(form->Results->Summary->Figures().contains("効果: "));
        QTRY_VERIFY(!form->Results->Summary->Figures().contains("計算中"));
        const QString figures = form->Results->Summary->Figures();
        QCOMPARE(figures.count("適用されなかった金利変更"), 100);
        QVERIFY2(figures.contains("; 適用されなかった金利変更 2014/4; … ほか 2,999,896 件"), qPrintable(figures));
        // The listing ends with the last of them, reached at once.
        ListingView* listing = form->MemoHensai;
        QCOMPARE(listing->LineCount(), 1 + 4 + 3 + 1 + 2999996);
        listing->setFocus();
        QTest::keyClick(listing, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(listing->Line(listing->LineCount() - 1),
                 QString("    * 252005/8 金利上昇 +0.001 %: 返済が終わっているため適用しません"));
        QVERIFY(listing->FirstVisibleLine() > 2999000);
    }

    void twoToThe31PaymentsAreWorkedOutOffTheWindowsThread()
    {
        form->EditKaisuu->setText("2147483647");
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        form->Results->ShowView(ResultViews::RisePage);
        QVERIFY(Rises()->Working());
        // The window goes on answering while the schedules are worked out; 中止 ends them.
        QTRY_VERIFY(Rises()->Progress->isVisible());
        Rises()->Progress->StopButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(Rises()->Progress->StopButton(), Qt::Key_Space);
        QVERIFY(!Rises()->Working());
        QVERIFY(!Rises()->Result().has_value());
        QCOMPARE(Rises()->Sentence->text(), QString("中止しました"));
        // The keyboard stays in the view, on what starts the work again.
        QCOMPARE(QApplication::focusWidget(), Rises()->CompareButton);
        QTest::keyClick(form, Qt::Key_Escape);
    }
};

QTEST_MAIN(RiseViewTest)
#include "rise_view_test.moc"
