// 比較 in the real window, offscreen: every row of four plans as hensai-cli
// --plan gives their figures, each against 案 A; of plan files, what cannot
// be opened is refused at once with the plans kept as they were, and every
// plan saved comes back when the file is opened again.
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <thread>

#include "calc/text/plan_file.h"
#include "ui/application.h"
#include "ui/error_boxes.h"
#include "ui/form/form_loan.h"
#include "ui/shown_form.h"
#include "ui/what_if/comparison_view.h"

using namespace hensai;

namespace {

// A failed check returns from Write alone: the test is marked as failed, but the caller goes on.
// The file is flushed and closed when `file` goes out of scope, so a caller can open the path
// straight after.
void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A file that cannot be opened reads as a marker, which keeps it apart from an empty file in a
// comparison.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Plans are compared through their plan-file text, so that a failed QCOMPARE prints what they
// hold.
QString Texts(const std::vector<Plan>& plans) { return QString::fromStdString(PlanText(plans)); }

// hensai-cli --summary of plan `name` in `path`: each heading with its values, in order.
std::map<QString, QStringList> CliSummary(const QString& path, const QString& name)
{
    QProcess cli;
    cli.start(HENSAI_CLI, {"--plan", path, "--plan-name", name, "--summary"});
    cli.waitForFinished(-1);
    std::map<QString, QStringList> figures;
    for (const QString& line : QString::fromUtf8(cli.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        // Two blanks or more part a heading from its value, so the single blanks within "2036/4
        // (121 回目)" stay. Trimming first files an indented line under the same heading as one that
        // is not, which is why a heading holds a list.
        const QStringList parts = line.trimmed().split(QRegularExpression(" {2,}"));
        // A line without a wide gap, such as the warning about the age, becomes a heading with an
        // empty value: ExpectedColumn asks only whether it is there.
        figures[parts[0]] << parts.mid(1).join(' ');
    }
    return figures;
}

// A figure as hensai-cli writes it, "1,234", "420 回", "3.155 %": its number
// (in thousandths for a rate) and its unit; none for a date or a sentence.
struct Figure {
    std::optional<qint64> number;
    QString unit;
};
Figure Read(const QString& text)
{
    static const QRegularExpression shape("^([0-9,]+)(\\.[0-9]{3})?( 回| 歳| %)?$");
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch())
        return {};
    // "1,234" reads as 1234 with no unit. "3.155 %" has its second group captured, so 3 * 1000 +
    // 155 = 3155. Rates are thus whole thousandths, and two of them subtract without rounding.
    qint64 number = QString(match.captured(1)).remove(',').toLongLong();
    if (match.hasCaptured(2))
        number = number * 1000 + match.captured(2).mid(1).toLongLong();
    return {number, match.captured(3)};
}
QString Shown(qint64 number, const QString& unit)
{
    // The way back from Read: 9 thousandths are 0 and 9, the 9 filled up to three digits, so
    // "0.009 %".
    if (unit == " %")
        return QString("%1.%2 %").arg(number / 1000).arg(number % 1000, 3, 10, QChar('0'));
    return QLocale(QLocale::English).toString(number) + unit;
}

// The column 比較 must show for a plan, from hensai-cli's figures for it
// and for 案 A: a row's value, its difference from A's, and its warning.
QStringList ExpectedColumn(const std::map<QString, QStringList>& cli, const std::map<QString, QStringList>* first)
{
    // The headings are tried in order and the first one present wins, since hensai-cli names the
    // payment differently for level payments and for equal principal. A row with none of them
    // shows a dash.
    const auto value = [](const std::map<QString, QStringList>& summary, const QStringList& headings) {
        for (const QString& heading : headings)
            if (summary.count(heading))
                return summary.at(heading).front();
        return QString("—");
    };
    // Costs can stand under one heading more than once, so its values are added up; a missing
    // heading gives "0". Each value must be one that Read takes as a number, as the optional is
    // read unchecked.
    const auto sum = [](const std::map<QString, QStringList>& summary, const QString& heading) {
        qint64 total = 0;
        for (const QString& figure : summary.count(heading) ? summary.at(heading) : QStringList())
            total += *Read(figure).number;
        return Shown(total, {});
    };
    // The order is that of the table's rows, since the test compares by position. The last row is
    // the state, which does not come from hensai-cli.
    const auto rows = [&](const std::map<QString, QStringList>& summary) {
        return QStringList{value(summary, {"毎回の返済額 (当初)", "初回の返済額"}),
                           value(summary, {"毎回の返済額 (変更後)", "最終回の返済額"}),
                           value(summary, {"完済"}),
                           value(summary, {"完済時年齢"}),
                           value(summary, {"返済回数"}),
                           value(summary, {"総返済額"}),
                           value(summary, {"総支払額"}),
                           value(summary, {"実質金利"}),
                           value(summary, {"利息総額"}),
                           value(summary, {"繰上返済額"}),
                           sum(summary, "諸費用 (現金)"),
                           sum(summary, "諸費用 (借入に加算)"),
                           value(summary, {"損益分岐"}),
                           value(summary, {"控除見込み額"}),
                           "完了"};
    };
    QStringList column = rows(cli);
    const QStringList against = first ? rows(*first) : QStringList();
    for (qsizetype row = 0; row < column.size(); ++row) {
        const Figure mine = Read(column[row]);
        const Figure theirs = first ? Read(against[row]) : Figure{};
        // A difference is written only where both sides are numbers and not equal: 660,000 against
        // 0 gives "660,000", then "(+660,000)" on a line of its own. The minus is the sign "−",
        // not a hyphen.
        if (mine.number && theirs.number && *mine.number != *theirs.number)
            column[row] += QString("\n(%1%2)").arg(*mine.number > *theirs.number ? "+" : "−",
                                                   Shown(std::abs(*mine.number - *theirs.number), mine.unit));
    }
    // Index 3 is 完済時年齢 in `rows`. The warning is added after the difference, and so comes last in
    // the cell.
    if (cli.count("注意: 完済時年齢が 80 歳以上です"))
        column[3] += "\n80 歳以上";
    return column;
}

}  // namespace

class ComparisonViewTest : public ShownFormTest {
    Q_OBJECT

    ComparisonView* Plans() const { return form->Results->Plans; }

    // Opens `path` as 開く does, with its error box answered; the box's text or "".
    QString Open(const QString& path)
    {
        // The box collector is made before the handler runs, so that an error raised inside it is
        // caught. value(0) gives an empty string when no box came up, which is how success reads.
        ErrorBoxes boxes;
        Application::RunHandler([&] { Plans()->Open(path); });
        return boxes.texts.value(0);
    }

    QString Save(const QString& path)
    {
        ErrorBoxes boxes;
        Application::RunHandler([&] { Plans()->Save(path); });
        return boxes.texts.value(0);
    }

private slots:
    void everyRowAsHensaiCliGivesIt()
    {
        const QString path = HENSAI_TEST_DATA "/plans-side-by-side.txt";
        QCOMPARE(Open(path), QString());
        QTRY_VERIFY(Plans()->Finished());
        // The cells are read after Finished and a Refresh, so that they hold finished figures.
        Plans()->Refresh();
        QTableWidget* table = Plans()->Table;
        // The page's test checks the same rows, in the same order.
        QStringList headings;
        for (int row = 0; row < table->rowCount(); ++row)
            headings << table->verticalHeaderItem(row)->text();
        QCOMPARE(headings, QStringList({"毎回の返済額 (当初)", "毎回の返済額 (変更後)", "完済", "完済時年齢", "返済回数",
                                        "総返済額", "総支払額 (諸費用込み)", "実質金利", "利息総額", "繰上返済額",
                                        "諸費用 (現金)", "諸費用 (借入に加算)", "損益分岐 (案 A に対して)",
                                        "控除見込み額", "状態"}));
        const auto first = CliSummary(path, "A");
        for (int slot = 0; slot < kMostPlans; ++slot) {
            // Slots 0 to 3 become "A" to "D": hensai-cli finds a plan by name and the table by
            // column, so the file's plans must carry these names in this order.
            const QString name(QChar('A' + slot));
            const auto cli = CliSummary(path, name);
            const QStringList expected = ExpectedColumn(cli, slot > 0 ? &first : nullptr);
            QCOMPARE(table->rowCount(), expected.size());
            for (int row = 0; row < table->rowCount(); ++row)
                QVERIFY2(table->item(row, slot)->text() == expected[row],
                         qPrintable(QString("案 %1 %2: %3 / %4")
                                        .arg(name, table->verticalHeaderItem(row)->text(), table->item(row, slot)->text(),
                                             expected[row])));
        }
        // What the fixture is there to show.
        QCOMPARE(table->item(11, 1)->text(), QString("660,000\n(+660,000)"));
        QCOMPARE(table->item(12, 2)->text(), QString("2036/4 (121 回目)"));
        QCOMPARE(table->item(3, 1)->text(), QString("101 歳\n(+32 歳)\n80 歳以上"));
        QCOMPARE(table->item(13, 3)->text(), QString("2,140,500"));
    }

    void whatCannotBeOpenedIsRefusedAtOnce()
    {
        QTemporaryDir dir;
        Plans()->Keep(0);
        // The second plan differs from the first, so `kept` would show the loss or the mixing up
        // of either.
        form->EditKaisuu->setText("24");
        Plans()->Keep(1);
        const QString kept = Texts(Plans()->Plans());
        QCOMPARE(Plans()->Plans().size(), 2u);

        const QString fifo = dir.filePath("fifo");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        // 4 bytes of heading and 1,048,576 of filling: 4 bytes past 1 MiB.
        Write(dir.filePath("large.txt"), "[A]\n" + QByteArray(1 << 20, '#'));
        Write(dir.filePath("comments.txt"), "# nothing yet\r\r");
        Write(dir.filePath("six.txt"), "[A]\n[B]\n[C]\n[D]\n\n[E]\n[F]\n");
        Write(dir.filePath("cap.txt"), "[A]\nmethod=level\nprice=45000000\n");
        // The length is given because the text has a zero byte in it: 4 bytes for the heading
        // line, 13 up to the zero, the zero and the line end make 19.
        Write(dir.filePath("nul.txt"), QByteArray("[A]\nprincipal=100\0\n", 19));
        Write(dir.filePath("long.txt"), "[A]\nmethod=" + QByteArray(900000, 'x') + "\n");
        const QString x200(200, 'x');
        const QList<std::pair<QString, QString>> cases = {
            // No writer: the window would wait for one for ever.
            {fifo, "比較案のファイル '" + fifo + "' は通常のファイルではなく、読めません."},
            // Read to its end, it grows without end.
            {"/dev/zero", "比較案のファイル '/dev/zero' は通常のファイルではなく、読めません."},
            {dir.filePath("folder"), "比較案のファイル '" + dir.filePath("folder") + "' はフォルダで、読めません."},
            {dir.filePath("large.txt"),
             "比較案のファイル '" + dir.filePath("large.txt") + "' は 1 MiB を超え、比較案のファイルではありません."},
            {dir.filePath("missing.txt"), "比較案のファイル '" + dir.filePath("missing.txt") + "' を読めません."},
            {dir.filePath("comments.txt"), "比較案のファイル '" + dir.filePath("comments.txt") + "' に案がありません."},
            {dir.filePath("six.txt"), "比較案のファイルの 6 行目: 5 つ目の案 'E' は開けません: 比較できるのは 4 案までです."},
            {dir.filePath("cap.txt"), "比較案のファイルの 3 行目: price goes with deduction."},
            {dir.filePath("nul.txt"), "比較案のファイルの 2 行目: principal の値 '100\\x00' が読めません."},
            {dir.filePath("long.txt"), "比較案のファイルの 2 行目: method の値 '" + x200 + "…' が読めません."},
        };
        for (const auto& [path, message] : cases) {
            // Should the window wait for a writer, one comes after a while.
            std::atomic<bool> opened = false;
            std::atomic<bool> waited = false;
            // The thread looks every 10 ms whether Open has returned. After 5 seconds it opens the
            // pipe itself, which lets a waiting reader go on, so the test fails through `waited`
            // rather than hanging.
            std::thread writer([&] {
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                while (!opened && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                if (!opened) {
                    waited = true;
                    // With O_NONBLOCK, opening a pipe that has no reader fails at once, so the
                    // thread ends and can be joined in any case.
                    const int descriptor = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
                    if (descriptor >= 0)
                        ::close(descriptor);
                }
            });
            const QString shown = Open(path);
            opened = true;
            // The join comes before the checks: a failed check returns from the test, and
            // destroying a thread not yet joined would end the program.
            writer.join();
            QVERIFY2(!waited, qPrintable(path));
            QCOMPARE(shown, message);
            QCOMPARE(Texts(Plans()->Plans()), kept);
        }
    }

    void everyPlanSavedComesBack()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("plans.txt");
        // Line ends of every kind, a byte-order mark, and names as a person writes them.
        Write(path, "\xEF\xBB\xBF# mine\r[C]\rmethod=level\r\n[A]\nprepay=2006/8:1000000:reduce\n[ 変動 ]\r\n"
                    "rate-change=2007/1:3\r\nrefinance=2008/4:1.5::300000:loan\rbonus=1000000:6\n"
                    "deduction=new:zeh\rfamily=yes\rprice=45000000\r");
        QCOMPARE(Open(path), QString());
        std::vector<Plan> plans = Plans()->Plans();
        QCOMPARE(plans.size(), 3u);
        QCOMPARE(plans[2].name, std::string(" 変動 "));
        // The two events are the rate change and the refinance; the bonus part is not one of them.
        QCOMPARE(plans[2].scenario.events.size(), 2u);
        QVERIFY(plans[2].deduction && plans[2].deduction->family);
        // Kept beside them, plans take names of their own.
        Plans()->Keep(3);
        // Slot 3 was free and its plan is named "D". Slot 2 is taken over from 変動, but the name
        // "C" belongs to the first plan already, hence "C (2)".
        Plans()->Keep(2);
        plans = Plans()->Plans();
        QCOMPARE(plans.size(), 4u);
        QCOMPARE(plans[0].name, std::string("C"));
        QCOMPARE(plans[2].name, std::string("C (2)"));
        QCOMPARE(plans[3].name, std::string("D"));
        QCOMPARE(Save(path), QString());
        QCOMPARE(ReadAll(path), QByteArray::fromStdString(PlanText(plans)));
        // A plan is removed before the file is opened again, so the comparison cannot pass merely
        // because nothing changed.
        Plans()->Remove(0);
        QCOMPARE(Open(path), QString());
        QCOMPARE(Texts(Plans()->Plans()), Texts(plans));
        QTRY_VERIFY(Plans()->Finished());
    }

    void aTextTheFileCannotHoldIsRefusedWhenSaved()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("plans.txt");
        Write(path, "unchanged");
        // A paste keeps its line ends in the box.
        form->EditGankin->setText("10000000\r");
        Plans()->Keep(0);
        QCOMPARE(Save(path), QString("案 'A' の principal の値 '10000000\\x0d' は比較案のファイルに書けません."));
        // The refusal leaves the file that was there as it was.
        QCOMPARE(ReadAll(path), QByteArray("unchanged"));
    }

    void aHugePlanIsShownCut()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("plans.txt");
        // The plan comes to some 760,000 bytes, under the 1 MiB at which a file is refused.
        QByteArray text = "[" + QByteArray(500000, 'n') + "]\nprincipal=" + QByteArray(100000, '1') + "\n";
        for (int i = 0; i < 10000; ++i)
            text += "prepay=2006/8:1\n";
        Write(path, text);
        QCOMPARE(Open(path), QString());
        QCOMPARE(Plans()->Plans().size(), 1u);
        const QString tip = Plans()->Table->horizontalHeaderItem(0)->toolTip();
        QVERIFY2(tip.size() < 20000, qPrintable(QString::number(tip.size())));
        // A line is cut after kShownInput characters, its opening included: the bracket takes 1 of
        // them, and "principal=" below takes 10.
        QVERIFY(tip.contains("[" + QString(kShownInput - 1, 'n') + "…"));
        QVERIFY(tip.contains("principal=" + QString(kShownInput - 10, '1') + "…"));
        QVERIFY(tip.endsWith("prepay=2006/8:1:shorten\n…"));
        // The failure in its column is cut as the error box cuts it.
        QTRY_VERIFY(Plans()->Finished());
        const QString state = Plans()->Table->item(Plans()->Table->rowCount() - 1, 0)->text();
        QVERIFY2(state.startsWith("エラー: ") && state.size() < 1000, qPrintable(state.left(300)));
        // Saved and opened again, the whole plan.
        const std::vector<Plan> plans = Plans()->Plans();
        // The cut is for display alone: what is saved is the plan in full.
        QCOMPARE(Save(path), QString());
        QCOMPARE(Open(path), QString());
        QCOMPARE(Texts(Plans()->Plans()), Texts(plans));
    }
};

int main(int argc, char** argv)
{
    // Widgets need the application object, so it is made before the test and outlives it.
    Application application(argc, argv);
    ComparisonViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "comparison_view_test.moc"
