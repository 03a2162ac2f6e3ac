// The window on the offscreen platform: its controls, keyboard, presses and errors.
#include <QAccessible>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QMessageBox>
#include <QRadioButton>
#include <QTimer>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <stdexcept>

#include "calc/text/cp932.h"
#include "calc/schedule/schedule.h"
#include "calc/text/make_listing.h"
#include "calc/number/errors.h"
#include "ui/application.h"
#include "ui/form/caption_label.h"
#include "ui/form/form_loan.h"
#include "ui/shown_form.h"

using namespace hensai;

namespace {

// Drives the shown loan window from outside: it reads properties, sends keys and clicks, and
// checks the listing, the Save button and the error boxes that follow. A function ending in _data
// supplies rows that the test of the same name reads with QFETCH. Expected listings come from
// running the calc code directly into the in-memory listing here, so those tests check what the
// window shows rather than the arithmetic. Tests count on the window's starting texts and do not
// put them back. An error box holds up the press that raised it, so its answer must be set up
// before the click.
class MemoryListing : public Listing {
public:
    QStringList lines;
    void Clear() override { lines.clear(); }
    // Lines arrive in code page 932 and go through UTF-8 into a QString, so that they compare
    // directly with the text box's contents.
    void Add(std::string_view line) override { lines << QString::fromStdString(Cp932ToUtf8(line)); }
};

// The panel must hold a label, since findChild gives null when there is none. It returns a single
// label, which is enough as long as the caption is the panel's only one.
QString CaptionOf(QFrame* panel) { return panel->findChild<QLabel*>()->text(); }

// Answers the next modal box with OK, handing it to `inspect` first.
void AnswerNextMessageBox(std::function<void(QMessageBox*)> inspect)
{
    // Call this before the press: the zero timer fires once events are next handled, which happens
    // inside the open box's own loop. What `inspect` captures by reference must still be alive
    // then.
    QTimer::singleShot(0, [inspect] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // QVERIFY returns from this lambda alone. With no box open the test is marked failed and
        // the null pointer is not used.
        QVERIFY(box != nullptr);
        // A QCOMPARE that fails in `inspect` returns only from `inspect`, so the click below still
        // happens and the press can end.
        inspect(box);
        box->button(QMessageBox::Ok)->click();
    });
}

}  // namespace

// Qt Test runs the private slots as tests in the order they are declared, leaving out the _data
// ones, which it calls for their rows. `form` comes from the base class.
class FormLoanTest : public ShownFormTest {
    Q_OBJECT

private slots:
    void titleFromProgramPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("built program") << "/work/build/ui/hensai" << "hensai";
        // A name wholly in capitals is expected with only its first letter kept large, while
        // "hensai" and "Prog" stay as they are.
        QTest::newRow("upper case") << "/opt/CALC.EXE" << "Calc";
        // The name ends at its first dot, not its last: "rate.table.exe" gives "rate", where
        // cutting just the extension would give "rate.table".
        QTest::newRow("several dots") << "/usr/bin/rate.table.exe" << "rate";
        // Only dots after the last slash count. Cutting the whole path at its first dot would
        // leave "/a".
        QTest::newRow("dot in a folder") << "/a.b/Prog" << "Prog";
    }
    void titleFromProgramPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(ApplicationTitle(path), title);
    }

    void qtsOwnTextsAreInTheUsersLanguage()
    {
        // True means the Japanese texts were found and installed. Without them the two comparisons
        // below would see Qt's English.
        QVERIFY(Application::InstallQtTranslations(QLocale(QLocale::Japanese, QLocale::Japan)));
        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QString("キャンセル"));
        QCOMPARE(QCoreApplication::translate("QPrintDialog", "Print"), QString("印刷"));
        // English stays English.
        Application::InstallQtTranslations(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text(), QString("Cancel"));
        // Goes back to the default locale, because installed translations belong to the whole
        // process and would reach the tests that follow.
        Application::InstallQtTranslations(QLocale());
    }

    void windowDefaults()
    {
        QCOMPARE(form->windowTitle(), QString(18, QChar(0x3000)) + "ローン計算");
        // The title is 18 ideographic spaces and 5 Japanese characters, each 3 bytes in UTF-8: 54
        // + 15 = 69.
        QCOMPARE(form->windowTitle().toStdString().size(), std::size_t(18 * 3 + 5 * 3));
        // The same 23 characters take 2 bytes each in code page 932, which makes 46.
        QCOMPARE(Utf8ToCp932(form->windowTitle().toStdString()).size(), std::size_t(46));
        QCOMPARE(form->size(), QSize(784, 415));
        QVERIFY(!form->windowIcon().isNull());
        QCOMPARE(form->windowIcon().availableSizes().value(0), QSize(32, 32));
        // The panel and the listing fill the window side by side with no gap: 185 + 599 = 784
        // wide, both 415 high. A change to one width has to be matched in the other.
        QCOMPARE(form->PanelSousaban->geometry(), QRect(0, 0, 185, 415));
        QCOMPARE(form->MemoHensai->geometry(), QRect(185, 0, 599, 415));
        QCOMPARE(form->font().family(), QString("ＭＳ Ｐゴシック"));
        QCOMPARE(form->font().pixelSize(), 15);

        // The listing box.
        ListingView* memo = form->MemoHensai;
        QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // Click focus alone keeps the listing out of the Tab order, which is why tabWalk does not
        // expect it.
        QCOMPARE(memo->focusPolicy(), Qt::ClickFocus);
        QCOMPARE(memo->font().family(), QString("ＭＳ ゴシック"));
        QCOMPARE(memo->font().pixelSize(), 15);
        // Before any press the listing holds just this heading, so a line count of 1 in other
        // tests means that no row was written.
        QCOMPARE(memo->toPlainText(), QString(" 回 (  年/月)    返済額    利息分    元金分    返済総額        残額"));
        QCOMPARE(memo->LineCount(), 1);
    }

    // The panels are stacked without gaps, each top being the one before plus its height: 94 + 51
    // = 145, then 145 + 31 = 176. The spaces in the captions are part of what is checked, since
    // they leave room for the edit boxes.
    void panels_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Gankin") << "Gankin" << QRect(1, 1, 183, 31) << " 借入金額　　　　　　　　円";
        QTest::newRow("Kariire") << "Kariire" << QRect(1, 32, 183, 31) << " 借入日　　　　年　  月 　 日";
        QTest::newRow("Riritsu") << "Riritsu" << QRect(1, 63, 183, 31) << " 利率　　　年　　　　　　％";
        QTest::newRow("Kubun") << "Kubun" << QRect(1, 94, 183, 51) << " 返済区分";
        QTest::newRow("Kikan") << "Kikan" << QRect(1, 145, 183, 31) << " 返済回数　　　　　　　 回";
        QTest::newRow("Syokai") << "Syokai" << QRect(1, 176, 183, 31) << " 初回返済　　　年　  月 　 日";
    }
    void panels()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        // Qt Test calls the data function once, ahead of the rows, so a row carries a name and the
        // control is looked up here while the test runs. A name absent from the map would give a
        // null pointer.
        const QMap<QString, QFrame*> panels = {
            {"Gankin", form->PanelGankin}, {"Kariire", form->PanelKariire}, {"Riritsu", form->PanelRiritsu},
            {"Kubun", form->PanelKubun},   {"Kikan", form->PanelKikan},     {"Syokai", form->PanelSyokai}};
        QFrame* panel = panels[name];
        QCOMPARE(panel->parentWidget(), form->PanelSousaban);
        QCOMPARE(panel->geometry(), geometry);
        QCOMPARE(CaptionOf(panel), caption);
        QCOMPARE(panel->findChild<QLabel*>()->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
        QCOMPARE(panel->font().family(), QString("ＭＳ 明朝"));
        QCOMPARE(panel->font().pixelSize(), 11);
        QCOMPARE(panel->frameShadow(), QFrame::Raised);
        QCOMPARE(panel->lineWidth(), 1);
        QCOMPARE(panel->focusPolicy(), Qt::NoFocus);
    }

    // Geometry is relative to the panel that holds the box, not to the window. Other tests rely on
    // these starting texts: 120 payments, for instance, is where the 121 lines they expect come
    // from.
    void editBoxes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::newRow("Gankin") << "Gankin" << QRect(63, 8, 80, 21) << "10000000";
        QTest::newRow("KariireNen") << "KariireNen" << QRect(55, 5, 36, 21) << "2005";
        QTest::newRow("KariireTsuki") << "KariireTsuki" << QRect(101, 6, 24, 21) << "8";
        QTest::newRow("KariireHi") << "KariireHi" << QRect(138, 6, 24, 21) << "30";
        QTest::newRow("Riritsu") << "Riritsu" << QRect(85, 7, 58, 21) << "2.375";
        QTest::newRow("Kaisuu") << "Kaisuu" << QRect(103, 4, 37, 21) << "120";
        QTest::newRow("SyokaiNen") << "SyokaiNen" << QRect(54, 6, 36, 21) << "2005";
        QTest::newRow("SyokaiTsuki") << "SyokaiTsuki" << QRect(101, 6, 24, 21) << "9";
        QTest::newRow("SyokaiHi") << "SyokaiHi" << QRect(138, 6, 24, 21) << "25";
    }
    void editBoxes()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        const QMap<QString, QPair<QLineEdit*, QFrame*>> edits = {
            {"Gankin", {form->EditGankin, form->PanelGankin}},
            {"KariireNen", {form->EditKariireNen, form->PanelKariire}},
            {"KariireTsuki", {form->EditKariireTsuki, form->PanelKariire}},
            {"KariireHi", {form->EditKariireHi, form->PanelKariire}},
            {"Riritsu", {form->EditRiritsu, form->PanelRiritsu}},
            {"Kaisuu", {form->EditKaisuu, form->PanelKikan}},
            {"SyokaiNen", {form->EditSyokaiNen, form->PanelSyokai}},
            {"SyokaiTsuki", {form->EditSyokaiTsuki, form->PanelSyokai}},
            {"SyokaiHi", {form->EditSyokaiHi, form->PanelSyokai}}};
        const auto [edit, panel] = edits[name];
        QCOMPARE(edit->parentWidget(), panel);
        QCOMPARE(edit->geometry(), geometry);
        QCOMPARE(edit->text(), text);
        QVERIFY(!edit->isReadOnly());
        QCOMPARE(edit->font().family(), QString("ＭＳ 明朝"));
        QCOMPARE(edit->font().pixelSize(), 13);
    }

    void radioGroup()
    {
        QCOMPARE(form->RadioGroupKubun->parentWidget(), form->PanelKubun);
        QCOMPARE(form->RadioGroupKubun->geometry(), QRect(102, 1, 80, 49));
        QCOMPARE(form->RadioGroupKubun->title(), QString());
        QCOMPARE(form->RadioGroupKubunItems->button(0)->text(), QString("毎月"));
        QCOMPARE(form->RadioGroupKubunItems->button(1)->text(), QString("年２回"));
        // The button ids are the interval choice: 0 is monthly and 1 is twice a year. Monthly is
        // chosen at the start.
        QCOMPARE(form->RadioGroupKubunItems->checkedId(), 0);
        QCOMPARE(form->RadioGroupKubunItems->button(0)->font().pixelSize(), 11);
    }

    void buttons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<int>("tag");
        QTest::addColumn<bool>("enabled");
        // The tag tells the two repayment methods apart, 2 for this button and 1 for the next.
        // Buttons that compute nothing have 0.
        QTest::newRow("GanriKintou") << "GanriKintou" << "元利均等返済" << QRect(40, 240, 100, 30) << 2 << true;
        QTest::newRow("GankinKintou") << "GankinKintou" << "元金均等返済" << QRect(40, 274, 100, 30) << 1 << true;
        // Save starts disabled because there is no finished schedule to save yet.
        QTest::newRow("Hozon") << "Hozon" << "保存" << QRect(39, 326, 100, 30) << 0 << false;
        QTest::newRow("Close") << "Close" << "終了" << QRect(39, 381, 100, 30) << 0 << true;
    }
    void buttons()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QRect, geometry);
        QFETCH(int, tag);
        QFETCH(bool, enabled);
        const QMap<QString, QPushButton*> buttons = {{"GanriKintou", form->ButtonGanriKintou},
                                                     {"GankinKintou", form->ButtonGankinKintou},
                                                     {"Hozon", form->ButtonHozon},
                                                     {"Close", form->ButtonClose}};
        QPushButton* button = buttons[name];
        QCOMPARE(button->parentWidget(), form->PanelSousaban);
        QCOMPARE(button->text(), caption);
        QCOMPARE(button->geometry(), geometry);
        QCOMPARE(button->property("Tag").toInt(), tag);
        QCOMPARE(button->isEnabled(), enabled);
        // A default button, or one that can become the default, may take Enter pressed elsewhere
        // in a dialog. enterAndEscapePressNothing and enterPressesTheFocusedButton depend on
        // neither being set.
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
        QCOMPARE(button->font().family(), QString("ＭＳ 明朝"));
        QCOMPARE(button->font().pixelSize(), 13);
    }

    void startsInTheAmountWithItsTextSelected()
    {
        QCOMPARE(QApplication::focusWidget(), form->EditGankin);
        // With the whole amount selected, the first typed digit replaces it.
        QCOMPARE(form->EditGankin->selectedText(), QString("10000000"));
    }

    void tabWalk_data()
    {
        QTest::addColumn<bool>("hozonEnabled");
        QTest::newRow("save disabled") << false;
        QTest::newRow("save enabled") << true;
    }
    void tabWalk()
    {
        QFETCH(bool, hozonEnabled);
        form->ButtonHozon->setEnabled(hozonEnabled);
        // The walk starts from the amount box, which has the focus at the start. Only the chosen
        // radio item is a stop, so the second one is missing here. Close comes before Save
        // although Save stands higher in the window.
        QList<QWidget*> expected = {form->EditKariireNen,
                                    form->EditKariireTsuki,
                                    form->EditKariireHi,
                                    form->EditRiritsu,
                                    form->RadioGroupKubunItems->button(0),
                                    form->EditKaisuu,
                                    form->EditSyokaiNen,
                                    form->EditSyokaiTsuki,
                                    form->EditSyokaiHi,
                                    form->ButtonGanriKintou,
                                    form->ButtonGankinKintou,
                                    form->ButtonClose};
        // A disabled button cannot take the focus, so Tab passes over Save unless it is enabled.
        if (hozonEnabled)
            expected << form->ButtonHozon;
        // The last stop is the amount box again, which shows that the walk is a closed ring.
        expected << form->EditGankin;

        for (QWidget* next : expected) {
            // The key goes to whatever has the focus now, so one wrong stop makes the comparison
            // below fail at that step.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
            if (auto* edit = qobject_cast<QLineEdit*>(next))
                QCOMPARE(edit->selectedText(), edit->text());
        }
        // Shift+Tab walks back the same way.
        for (auto it = expected.rbegin() + 1; it != expected.rend(); ++it) {
            // The focus already stands on the last expected control, so the way back begins with
            // the one before it, hence rbegin() + 1, and ends at the first year box.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), *it);
        }
    }

    void tabReachesTheSelectedIntervalItem()
    {
        // With the second item chosen, Tab must land on it and skip the first, and one more Tab
        // must leave the group.
        form->RadioGroupKubunItems->button(1)->setChecked(true);
        form->EditRiritsu->setFocus(Qt::TabFocusReason);
        QTest::keyClick(form->EditRiritsu, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form->RadioGroupKubunItems->button(1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form->EditKaisuu);

        // The arrow keys move between the items and select them.
        form->RadioGroupKubunItems->button(1)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), form->RadioGroupKubunItems->button(0));
        QCOMPARE(form->RadioGroupKubunItems->checkedId(), 0);
        // The Up key has moved the choice to the first item, so entering the group backwards must
        // now land there and not on the second.
        form->EditKaisuu->setFocus(Qt::TabFocusReason);
        QTest::keyClick(form->EditKaisuu, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), form->RadioGroupKubunItems->button(0));
    }

    void pressesShowWhatCalcComputes_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<int>("interval");
        QTest::newRow("level, monthly") << 2 << 0;
        QTest::newRow("equal principal, monthly") << 1 << 0;
        QTest::newRow("level, twice yearly") << 2 << 1;
        QTest::newRow("equal principal, twice yearly") << 1 << 1;
    }
    void pressesShowWhatCalcComputes()
    {
        QFETCH(int, tag);
        QFETCH(int, interval);
        // The row's interval doubles as the button id: 0 is monthly and 1 is twice yearly.
        form->RadioGroupKubunItems->button(interval)->setChecked(true);
        form->EditKaisuu->setText("20");
        QPushButton* button = tag == 1 ? form->ButtonGankinKintou : form->ButtonGanriKintou;
        QTest::mouseClick(button, Qt::LeftButton);

        // Only the number of payments and the interval are set. The other fields keep their
        // defaults, which must agree with the starting texts of the edit boxes for the two
        // listings to match.
        LoanInputs inputs;
        inputs.Kaisuu = "20";
        inputs.Kubun = interval == 1 ? RepaymentInterval::TwiceYearly : RepaymentInterval::Monthly;
        LoanTerms terms;
        ReadInput(inputs, terms);
        MemoryListing expected;
        if (tag == 1)
            MakeGankinKintou(terms, expected);
        else
            MakeGanriKintou(terms, expected);

        // Compares the whole text, heading and spacing included, so the window must show the lines
        // exactly as calc wrote them, with none added or lost.
        QCOMPARE(form->MemoHensai->toPlainText(), expected.lines.join('\n'));
        QVERIFY(form->ButtonHozon->isEnabled());
        QCOMPARE(form->LoanTerms.Kaisuu, 20);
        // This holds the payments in a year: 12 for monthly, 2 for twice yearly.
        QCOMPARE(form->LoanTerms.KubunKaisuu, interval == 1 ? 2 : 12);
    }

    void secondPressReplacesTheListing()
    {
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        // The heading and 120 payments make 121 lines. A press that appended to the old listing
        // would leave more.
        QCOMPARE(form->MemoHensai->LineCount(), 121);
        QVERIFY(form->MemoHensai->toPlainText().contains("  1 (2005/ 9)    91,479"));
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        QCOMPARE(form->MemoHensai->LineCount(), 121);
        // Equal principal starts higher: 10,000,000 / 120 = 83,333.33, plus a month's interest of
        // 10,000,000 × 2.375% / 12 = 19,791.67, makes 103,125. The amount differs from the level
        // payment's 91,479, so it shows which press filled the listing.
        QVERIFY(form->MemoHensai->toPlainText().contains("  1 (2005/ 9)   103,125"));
    }

    void badTextShowsTheErrorBox_data()
    {
        QTest::addColumn<QString>("kaisuu");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("message");
        QTest::newRow("not an integer") << "abc" << "2.375" << "'abc' は整数ではありません.";
        // Empty text is an error like any other and is quoted as two marks with nothing between
        // them, not read as zero.
        QTest::newRow("empty") << "" << "2.375" << "'' は整数ではありません.";
        QTest::newRow("not a real") << "120" << "2.375%" << "'2.375%' は浮動小数点数ではありません.";
        // Zero reads well as an integer, so this failure comes after the reading, from a division.
        QTest::newRow("no payments") << "0" << "2.375" << "0 による浮動小数点数除算.";
        // The text is a well-formed number, but 1e500 is beyond a double's largest value of about
        // 1.8e308. It is therefore reported as an overflow and not as unreadable text.
        QTest::newRow("rate beyond the range") << "120" << "1e0500" << "浮動小数点数のオーバーフロー.";
    }
    void badTextShowsTheErrorBox()
    {
        QFETCH(QString, kaisuu);
        QFETCH(QString, rate);
        QFETCH(QString, message);
        // A first press fills the listing and enables saving.
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        // Kept for comparison after the failing press. That press uses the other method's button,
        // so any row it wrote would show as a difference.
        const QString listing = form->MemoHensai->toPlainText();
        form->EditKaisuu->setText(kaisuu);
        form->EditRiritsu->setText(rate);

        bool shown = false;
        AnswerNextMessageBox([&](QMessageBox* box) {
            shown = true;
            QCOMPARE(box->windowTitle(), Application::Title());
            QCOMPARE(box->text(), message);
            QCOMPARE(box->icon(), QMessageBox::Critical);
            QCOMPARE(box->standardButtons(), QMessageBox::Ok);
        });
        QTest::mouseClick(form->ButtonGanriKintou, Qt::LeftButton);
        // Without this the test would pass when no box opened, since the comparisons in the lambda
        // would not have run.
        QVERIFY(shown);
        QCOMPARE(form->MemoHensai->toPlainText(), listing);
        // Save stays enabled because the listing from the first press is still there to save.
        QVERIFY(form->ButtonHozon->isEnabled());
    }

    void failureBeforeAnyListingKeepsSaveDisabled()
    {
        // A grouping comma is not accepted in the amount, so this press fails while the listing
        // still holds only its heading.
        form->EditGankin->setText("1,000");
        AnswerNextMessageBox([](QMessageBox*) {});
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        QVERIFY(!form->ButtonHozon->isEnabled());
        QCOMPARE(form->MemoHensai->LineCount(), 1);
    }

    void failurePartWayShowsTheRowsSoFar()
    {
        // The year is the largest a 32-bit int holds and payments start in October. October,
        // November and December fit, and the fourth payment would need the next year, which
        // overflows.
        form->EditKariireNen->setText("2147483647");
        form->EditSyokaiNen->setText("2147483647");
        form->EditSyokaiTsuki->setText("10");
        QString message;
        AnswerNextMessageBox([&](QMessageBox* box) { message = box->text(); });
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        QCOMPARE(message, QString("整数のオーバーフロー."));
        const QStringList lines = form->MemoHensai->toPlainText().split('\n');
        // The heading and three payments. Unlike an input that cannot be read, a failure during
        // the calculation leaves the rows made before it on show.
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines[3].startsWith("  3 (2147483647/12)"));
        // A listing that broke off must not be offered for saving.
        QVERIFY(!form->ButtonHozon->isEnabled());
    }

    void enterAndEscapePressNothing()
    {
        QTest::keyClick(form->EditKaisuu, Qt::Key_Return);
        QTest::keyClick(form->EditKaisuu, Qt::Key_Enter);
        QTest::keyClick(form->EditKaisuu, Qt::Key_Escape);
        // Sent to the window itself as well, since Escape closes an ordinary dialog. The window
        // must still be visible at the end.
        QTest::keyClick(form, Qt::Key_Escape);
        QCOMPARE(form->MemoHensai->LineCount(), 1);
        QVERIFY(!form->ButtonHozon->isEnabled());
        QVERIFY(form->isVisible());
    }

    void captionWordsStandBesideTheirBoxes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("Gankin") << "Gankin" << QStringList{"借入金額", "円"};
        QTest::newRow("Kariire") << "Kariire" << QStringList{"借入日", "年", "月", "日"};
        QTest::newRow("Riritsu") << "Riritsu" << QStringList{"利率", "年", "％"};
        QTest::newRow("Kubun") << "Kubun" << QStringList{"返済区分"};
        QTest::newRow("Kikan") << "Kikan" << QStringList{"返済回数", "回"};
        QTest::newRow("Syokai") << "Syokai" << QStringList{"初回返済", "年", "月", "日"};
    }
    void captionWordsStandBesideTheirBoxes()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, words);
        const QMap<QString, QFrame*> panels = {
            {"Gankin", form->PanelGankin}, {"Kariire", form->PanelKariire}, {"Riritsu", form->PanelRiritsu},
            {"Kubun", form->PanelKubun},   {"Kikan", form->PanelKikan},     {"Syokai", form->PanelSyokai}};
        QFrame* panel = panels[name];
        const QString caption = CaptionOf(panel);
        QList<QWidget*> boxes;
        // Direct children only: the radio group counts as one box, and its buttons are not tested
        // against the caption separately.
        for (QWidget* child : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!qobject_cast<QLabel*>(child))
                boxes << child;
        }

        // The caption's ink alone, then the panel as it shows, boxes and all.
        for (QWidget* box : boxes)
            box->hide();
        // Taken with the boxes hidden, this image shows where the caption's ink would be if
        // nothing covered it. The boxes must be shown again before the second picture.
        const QImage alone = panel->grab().toImage();
        for (QWidget* box : boxes)
            box->show();
        const QImage shown = panel->grab().toImage();
        // The fourfold picture is for a person to look at. The test does not depend on its being
        // saved, and a later run writes over it.
        const QString zoomed = QDir::temp().filePath("hensai-caption-" + name + ".png");
        shown.scaled(shown.size() * 4).save(zoomed);
        qInfo() << "zoomed panel:" << zoomed;

        // Grey below 160 counts as ink, so the faint edges of smoothed letters are ignored.
        // Coordinates are used both as image pixels and as positions in the panel, which holds
        // when one pixel is one unit.
        const auto inked = [](const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 160; };
        const QRect inside = panel->contentsRect();
        // A unit is searched for only after the first ideographic space, because the heading word
        // may contain it. In the Kariire caption 日 stands at index 3 inside 借入日, and the search
        // from index 4 finds the one that marks the day.
        for (const QString& word : words) {
            // The word's cells on the caption's grid.
            const int start = static_cast<int>(caption.indexOf(word, word == "日" || word == "年" || word == "月"
                                                                           ? caption.indexOf(QChar(0x3000))
                                                                           : 0));
            QVERIFY2(start >= 0, qPrintable(word));
            const int left = CaptionLabel::CellLeft(caption, start);
            // The left edge of the cell after the word, so the columns run up to it but do not
            // include it.
            const int right = CaptionLabel::CellLeft(caption, start + static_cast<int>(word.size()));
            int ink = 0;
            // Limited to the panel's contents, so that the raised frame's own lines are not
            // counted as ink.
            for (int x = std::max(left, inside.left()); x < right && x <= inside.right(); ++x) {
                for (int y = inside.top(); y <= inside.bottom(); ++y) {
                    if (!inked(alone, x, y))
                        continue;
                    ++ink;
                    for (QWidget* box : boxes)
                        QVERIFY2(!box->geometry().contains(x, y),
                                 qPrintable(QString("%1 is covered at %2,%3").arg(word).arg(x).arg(y)));
                    // Checks the real picture too: even outside every box's rectangle, the ink
                    // must still be there once the boxes are drawn.
                    QVERIFY2(inked(shown, x, y), qPrintable(QString("%1 is hidden at %2,%3").arg(word).arg(x).arg(y)));
                }
            }
            // A word with no ink would pass the checks above without one pixel tested, so a least
            // amount is required.
            QVERIFY2(ink > 10, qPrintable(word + " has no ink where it should stand"));
        }
    }

    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("key");
        for (const char* name : {"GanriKintou", "GankinKintou", "Hozon", "Close"}) {
            QTest::newRow(qPrintable(QString(name) + ", Return")) << name << int(Qt::Key_Return);
            QTest::newRow(qPrintable(QString(name) + ", keypad Enter")) << name << int(Qt::Key_Enter);
        }
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(QString, name);
        QFETCH(int, key);
        const QMap<QString, QPushButton*> buttons = {{"GanriKintou", form->ButtonGanriKintou},
                                                     {"GankinKintou", form->ButtonGankinKintou},
                                                     {"Hozon", form->ButtonHozon},
                                                     {"Close", form->ButtonClose}};
        QPushButton* button = buttons[name];
        // Save starts disabled and could then take neither the focus nor the key, so it is enabled
        // here without a listing.
        form->ButtonHozon->setEnabled(true);
        QSignalSpy clicked(button, &QPushButton::clicked);
        if (name == "Hozon") {
            // The save dialog opens: close it again.
            QTimer::singleShot(0, [this] {
                // The dialog may not exist yet when the timer fires, so this waits for it to be
                // made and shown before closing it.
                QTRY_VERIFY(form->SaveDialog != nullptr && form->SaveDialog->isVisible());
                form->SaveDialog->reject();
            });
        }
        button->setFocus(Qt::TabFocusReason);
        // The keypad's Enter carries the keypad modifier, as it does from a real keyboard.
        QTest::keyClick(button, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        // Exactly one click: none means the key was ignored, and two that it was handled twice.
        QCOMPARE(clicked.count(), 1);
        for (QPushButton* any : buttons)
            QVERIFY(!any->isDefault());
        if (name == "Close") {
            // The last window closed ends the program (the real-window test sees it exit).
            QVERIFY(!form->isVisible());
            QVERIFY(QApplication::quitOnLastWindowClosed());
        } else if (name != "Hozon") {
            QCOMPARE(form->MemoHensai->LineCount(), 121);
        }
    }

    void aLongTextReachesReadInputWhole()
    {
        // 40,001 characters is more than the 32,767 a QLineEdit takes by default. Were the text
        // cut there, the 7 at its end would be lost and only spaces would be left.
        const QString text = QString(40000, ' ') + "7";
        form->EditKaisuu->setText(text);
        QCOMPARE(form->EditKaisuu->text(), text);
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        QCOMPARE(form->LoanTerms.Kaisuu, 7);
        QTRY_COMPARE(form->MemoHensai->LineCount(), 8);  // a loaded machine may take past the quick press
    }

    void accessibleNamesSayWhatEachControlIs_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QAccessible::Role>("role");
        // NoRole in the last row is not an expected role: it tells the test to compare the name
        // alone.
        const QList<std::tuple<const char*, const char*, QAccessible::Role>> rows = {
            {"EditGankin", "借入金額（円）", QAccessible::EditableText},
            {"EditKariireNen", "借入日 年", QAccessible::EditableText},
            {"EditKariireTsuki", "借入日 月", QAccessible::EditableText},
            {"EditKariireHi", "借入日 日", QAccessible::EditableText},
            {"EditRiritsu", "利率（年％）", QAccessible::EditableText},
            {"EditKaisuu", "返済回数", QAccessible::EditableText},
            {"EditSyokaiNen", "初回返済 年", QAccessible::EditableText},
            {"EditSyokaiTsuki", "初回返済 月", QAccessible::EditableText},
            {"EditSyokaiHi", "初回返済 日", QAccessible::EditableText},
            {"RadioGroupKubun", "返済区分", QAccessible::Grouping},
            {"Monthly", "返済区分 毎月", QAccessible::RadioButton},
            {"TwiceYearly", "返済区分 年２回", QAccessible::RadioButton},
            {"ButtonGanriKintou", "元利均等返済", QAccessible::Button},
            {"ButtonGankinKintou", "元金均等返済", QAccessible::Button},
            {"ButtonHozon", "保存", QAccessible::Button},
            {"ButtonClose", "終了", QAccessible::Button},
            {"Stop", "中止", QAccessible::Button},
            {"MemoHensai", "返済予定表", QAccessible::NoRole},
        };
        for (const auto& [control, name, role] : rows)
            QTest::newRow(control) << control << name << role;
    }
    void accessibleNamesSayWhatEachControlIs()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(QAccessible::Role, role);
        const QMap<QString, QWidget*> controls = {
            {"EditGankin", form->EditGankin},
            {"EditKariireNen", form->EditKariireNen},
            {"EditKariireTsuki", form->EditKariireTsuki},
            {"EditKariireHi", form->EditKariireHi},
            {"EditRiritsu", form->EditRiritsu},
            {"EditKaisuu", form->EditKaisuu},
            {"EditSyokaiNen", form->EditSyokaiNen},
            {"EditSyokaiTsuki", form->EditSyokaiTsuki},
            {"EditSyokaiHi", form->EditSyokaiHi},
            {"RadioGroupKubun", form->RadioGroupKubun},
            {"Monthly", form->RadioGroupKubunItems->button(0)},
            {"TwiceYearly", form->RadioGroupKubunItems->button(1)},
            {"ButtonGanriKintou", form->ButtonGanriKintou},
            {"ButtonGankinKintou", form->ButtonGankinKintou},
            {"ButtonHozon", form->ButtonHozon},
            {"ButtonClose", form->ButtonClose},
            {"Stop", form->Progress->StopButton()},
            {"MemoHensai", form->MemoHensai},
        };
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(controls[control]);
        QVERIFY(accessible != nullptr);
        QCOMPARE(accessible->text(QAccessible::Name), name);
        if (role != QAccessible::NoRole)
            QCOMPARE(accessible->role(), role);
    }

    void errorBoxesCutALongQuotedInput_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        const QString x200(200, 'x');
        // Up to 200 characters of quoted input are shown whole. At 201 the first 200 are kept and
        // an ellipsis takes the place of the rest, inside the quotes.
        QTest::newRow("short") << "'abc' は整数ではありません." << "'abc' は整数ではありません.";
        QTest::newRow("200 characters") << "'" + x200 + "' は整数ではありません." << "'" + x200 + "' は整数ではありません.";
        QTest::newRow("201 characters") << "'" + x200 + "y' は整数ではありません."
                                        << "'" + x200 + "…' は整数ではありません.";
        // The quoted input itself holds a quote mark, after its 200th character. Taking that mark
        // as the end would find just 200 characters and cut nothing, so the input must be taken to
        // run to the later mark.
        QTest::newRow("a quote inside") << "'" + x200 + "' は' は浮動小数点数ではありません."
                                        << "'" + x200 + "…' は浮動小数点数ではありません.";
        // The quoted part need not open the message: what stands before and after it is kept.
        QTest::newRow("after a line") << "比較案のファイルの 2 行目: method の値 '" + x200 + "y' が読めません."
                                      << "比較案のファイルの 2 行目: method の値 '" + x200 + "…' が読めません.";
        // Length alone does not lead to a cut. Without quote marks, 300 characters stay as they
        // are.
        QTest::newRow("no quoted input") << QString(300, 'z') << QString(300, 'z');
    }
    void errorBoxesCutALongQuotedInput()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(ShownMessage(message), shown);
    }

    void aHugePasteIsCutToAMebibyteAndItsErrorBoxStaysSmall()
    {
        for (QLineEdit* edit : form->findChildren<QLineEdit*>())
            QCOMPARE(edit->maxLength(), 1048576);
        // Three times the limit is set, and the box keeps the first 1,048,576 characters.
        form->EditKaisuu->setText(QString(3 * 1048576, 'x'));
        QCOMPARE(form->EditKaisuu->text().size(), 1048576);
        bool shown = false;
        AnswerNextMessageBox([&](QMessageBox* box) {
            shown = true;
            // The million characters reach the reader, but the message quotes only 200 of them,
            // which keeps the box small.
            QCOMPARE(box->text(), "'" + QString(200, 'x') + "…' は整数ではありません.");
            QCOMPARE(box->parentWidget(), form);
        });
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        QVERIFY(shown);
    }

    void anErrorEscapingAnyEventReachesTheErrorBox()
    {
        // An object whose events fail as a paint or a key handler could.
        class Failing : public QObject {
        public:
            bool event(QEvent* event) override
            {
                // QEvent::User is the first number Qt leaves to programs, so Qt itself sends
                // neither of these two types. One throws a plain standard exception, the other one
                // of calc's own errors.
                if (event->type() == QEvent::User)
                    throw std::runtime_error("boom");
                if (event->type() == QEvent::User + 1)
                    throw EOverflow();
                return QObject::event(event);
            }
        } failing;
        QStringList texts;
        for (const int type : {int(QEvent::User), QEvent::User + 1}) {
            AnswerNextMessageBox([&](QMessageBox* box) {
                texts << box->text();
                QCOMPARE(box->parentWidget(), form);
            });
            QEvent event(static_cast<QEvent::Type>(type));
            // sendEvent delivers through the application object, which has to catch the exception
            // and show the box. If it came back out of this call, the test would fail here.
            QCoreApplication::sendEvent(&failing, &event);
        }
        // An exception that is not calc's own is shown with a prefix and its what() text, while
        // calc's error shows its own message unchanged.
        QCOMPARE(texts, QStringList({"予期しないエラー: boom.", "浮動小数点数のオーバーフロー."}));
    }

    void aPressReplacingAnotherKeepsTheProgressStripSteady()
    {
        // The largest 32-bit int as the number of payments keeps the first press running while the
        // second is made.
        form->EditKaisuu->setText("2147483647");
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        // The strip need not be up as soon as the click returns, so this waits for it. The height
        // measured next must be the one with the strip showing.
        QTRY_VERIFY(form->Progress->isVisible());
        const int listingHeight = form->MemoHensai->height();
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        QVERIFY(form->PressRunning());
        // Ten looks 60 ms apart cover about 0.6 seconds. A strip that was hidden and shown again
        // would also change the listing's height.
        for (int i = 0; i < 10; ++i) {
            QVERIFY(form->Progress->isVisible());
            QCOMPARE(form->MemoHensai->height(), listingHeight);
            QTest::qWait(60);
        }
        // A replacing press that fails at once takes the strip down.
        form->EditKaisuu->setText("x");
        // Looks every 10 ms and does nothing while no box is open. AnswerNextMessageBox has a
        // single try, which would fail if it came before the box.
        QTimer answer;
        connect(&answer, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->button(QMessageBox::Ok)->click();
        });
        answer.start(10);
        QTest::mouseClick(form->ButtonGankinKintou, Qt::LeftButton);
        QVERIFY(!form->PressRunning());
        QVERIFY(!form->Progress->isVisible());
    }

    void fullStopAndCommaAreToldApartInEveryEditBox()
    {
        // The lowest row a mark leaves ink in, drawn at the same baseline:
        // a comma's tail must reach clearly lower than a full stop.
        const auto lowestInk = [](const QFont& font, qreal scale, QChar mark) {
            // The picture is 40 by 40 units at each scale. At 1.5 that is 60 by 60 pixels, and the
            // baseline at 20 falls on pixel row 30.
            QImage image(QSize(40, 40) * scale, QImage::Format_RGB32);
            image.setDevicePixelRatio(scale);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(QPointF(10, 20), QString(mark));
            // Painting must be finished before the pixels are read.
            painter.end();
            int lowest = -1;
            // Rows run from top to bottom, so the last one stored is the lowest with ink. The
            // limit of 250 counts even faint smoothed pixels, and -1 remains if nothing was drawn.
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qGray(image.pixel(x, y)) < 250)
                        lowest = y;
            return lowest;
        };
        for (QLineEdit* edit : form->findChildren<QLineEdit*>()) {
            for (const qreal scale : {1.0, 1.5, 2.0}) {
                const int stop = lowestInk(edit->font(), scale, '.');
                const int comma = lowestInk(edit->font(), scale, ',');
                // The difference is in real pixels at each scale, so the two rows asked for are a
                // smaller share of the letter as the scale grows.
                QVERIFY2(comma - stop >= 2, qPrintable(QString("%1 at %2: '.' to row %3, ',' to row %4")
                                                                   .arg(edit->accessibleName())
                                                                   .arg(scale)
                                                                   .arg(stop)
                                                                   .arg(comma)));
            }
        }
    }

    void closeButtonClosesTheWindow()
    {
        QTest::mouseClick(form->ButtonClose, Qt::LeftButton);
        QVERIFY(!form->isVisible());
    }
};

int main(int argc, char** argv)
{
    // The program's own Application is created in place of a plain QApplication because the tests
    // use its titles, translations and error boxes. It has to exist before any widget does.
    Application application(argc, argv);
    FormLoanTest test;
    // The result is zero only when no test failed, so it serves directly as the exit code.
    return QTest::qExec(&test, argc, argv);
}

#include "form_loan_test.moc"
