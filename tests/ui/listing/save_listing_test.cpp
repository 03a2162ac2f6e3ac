// Saving the listing as the window runs it: the dialog, the file, the errors.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <functional>

#include "support/small_file_system.h"
#include "ui/application.h"
#include "ui/form/form_loan.h"

using namespace hensai;

namespace {

// An unreadable or missing file yields a marker instead of an empty array, so a comparison fails
// visibly and can't be mistaken for an empty file.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Replaces any old content, since WriteOnly truncates. The bytes reach the disk when `file` is
// destroyed on return, so callers can read them back at once.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// What hensai-cli writes with --cp932 for the window's default texts and these options.
QByteArray CliBytes(const QStringList& options)
{
    QProcess cli;
    cli.start(HENSAI_CLI, QStringList{"--cp932"} + options);
    // -1 waits without a time limit; all of the output is there to read only once the process has
    // ended.
    cli.waitForFinished(-1);
    return cli.readAllStandardOutput();
}

// Runs `answer` on the save dialog once it is open.
void WhenDialogOpens(TFormLoan* form, std::function<void(QFileDialog*)> answer)
{
    // Must be called before the click that opens the dialog. The click does not return until the
    // dialog closes, so the timer fires inside the dialog's own event loop. This is also why the
    // answers may capture the caller's locals by reference.
    QTimer::singleShot(0, [form, answer] {
        QTRY_VERIFY(form->SaveDialog != nullptr && form->SaveDialog->isVisible());
        answer(form->SaveDialog);
    });
}

}  // namespace

// Each test drives a real TFormLoan: it calculates a schedule with a button, queues an answer for
// the save dialog, clicks ButtonHozon and then compares the file with the output of hensai-cli.
// Tests that expect an error box, or must know that none came, go through SaveVia. All tests share
// one temporary folder, so a file left by one is visible to the next, and "missing" must never be
// created there.
class SaveListingTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and skips the function if the check fails.
    void init() { QVERIFY(dir.isValid()); }

    void dialogSettings()
    {
        TFormLoan form;
        form.show();
        QCOMPARE(form.SaveFileName, QString("Loan.txt"));
        QCOMPARE(form.SaveFilter, QString("テキストファイル (*.txt)"));
        WhenDialogOpens(&form, [&](QFileDialog* dialog) {
            QCOMPARE(dialog->parent(), &form);
            QVERIFY(dialog->isModal());
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
            QCOMPARE(dialog->defaultSuffix(), QString("txt"));
            QCOMPARE(dialog->nameFilters(),
                     QStringList({"テキストファイル (*.txt)", "すべてのファイル (*)", "CSV ファイル (*.csv)", "年別 CSV (*.csv)",
                                  "PDF (*.pdf)"}));
            QCOMPARE(dialog->selectedNameFilter(), QString("テキストファイル (*.txt)"));
            // Only the end is compared, because the folder in front depends on where the dialog
            // starts.
            QVERIFY(dialog->selectedFiles().value(0).endsWith("/Loan.txt"));
            QVERIFY(!dialog->testOption(QFileDialog::DontConfirmOverwrite));
            QVERIFY(!dialog->testOption(QFileDialog::ReadOnly));
            // QWIDGETSIZE_MAX is Qt's default maximum, so this checks that nothing has capped the
            // dialog's size.
            QCOMPARE(dialog->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
            dialog->reject();
        });
        // The other tests calculate a schedule first; this one only inspects the dialog, so it
        // enables the button by hand.
        form.ButtonHozon->setEnabled(true);
        QTest::mouseClick(form.ButtonHozon, Qt::LeftButton);
        QCOMPARE(form.SaveFileName, QString("Loan.txt"));
    }

    void okSavesTheListingAndIsProposedNextTime()
    {
        TFormLoan form;
        form.show();
        QTest::mouseClick(form.ButtonGankinKintou, Qt::LeftButton);
        const QString path = dir.filePath("saved.txt");

        WhenDialogOpens(&form, [&](QFileDialog* dialog) {
            QVERIFY(dialog->selectedFiles().value(0).endsWith("/Loan.txt"));
            dialog->selectNameFilter("すべてのファイル (*)");
            dialog->selectFile(path);
            // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
            // the file dialog's own version still runs, with its default suffix and its checks.
            static_cast<QDialog*>(dialog)->accept();
        });
        QTest::mouseClick(form.ButtonHozon, Qt::LeftButton);
        QCOMPARE(ReadAll(path), CliBytes({"--method", "equal"}));
        // The fixed size, 8349 bytes, keeps the comparison above from passing when both sides are
        // empty.
        QCOMPARE(ReadAll(path).size(), 69 * 121);
        QCOMPARE(form.SaveFileName, path);

        // The next dialog proposes the same file and filter; Cancel changes nothing.
        WriteAll(path, "after");
        WhenDialogOpens(&form, [&](QFileDialog* dialog) {
            QCOMPARE(dialog->selectedFiles().value(0), path);
            QCOMPARE(dialog->selectedNameFilter(), QString("すべてのファイル (*)"));
            // Picks another name before cancelling, to show that a selection alone is neither
            // remembered nor written.
            dialog->selectFile(dir.filePath("other.txt"));
            dialog->reject();
        });
        QTest::mouseClick(form.ButtonHozon, Qt::LeftButton);
        QCOMPARE(form.SaveFileName, path);
        QCOMPARE(ReadAll(path), QByteArray("after"));
        QVERIFY(!QFile::exists(dir.filePath("other.txt")));
        QVERIFY(form.ButtonHozon->isEnabled());
    }

    void aNameWithoutExtensionGetsTxt()
    {
        TFormLoan form;
        form.show();
        QTest::mouseClick(form.ButtonGanriKintou, Qt::LeftButton);
        WhenDialogOpens(&form, [&](QFileDialog* dialog) {
            dialog->selectFile(dir.filePath("abc"));
            static_cast<QDialog*>(dialog)->accept();
        });
        QTest::mouseClick(form.ButtonHozon, Qt::LeftButton);
        // The remembered name is the one with the suffix, so it matches the file on disk.
        QCOMPARE(form.SaveFileName, dir.filePath("abc.txt"));
        QVERIFY(QFile::exists(dir.filePath("abc.txt")));
    }

    void aFileThatCannotBeCreatedShowsTheErrorBox()
    {
        TFormLoan form;
        form.show();
        QTest::mouseClick(form.ButtonGankinKintou, Qt::LeftButton);
        // The folder "missing" does not exist, so the file can't be created in it.
        const QString path = dir.filePath("missing/listing.txt");
        QCOMPARE(SaveVia(form, path), "ファイル " + path + " を作成できません.");
        // The chosen name is remembered even though the save failed.
        QCOMPARE(form.SaveFileName, path);
        // Raised just after the dialog closed, the box still belongs to the window.
        QCOMPARE(boxParent, &form);
    }

    void theExtensionDecidesTheFormat()
    {
        TFormLoan form;
        form.show();
        QTest::mouseClick(form.ButtonGankinKintou, Qt::LeftButton);
        const QByteArray csv = CliBytes({"--format", "csv"});
        // Without --method this relies on the CLI defaulting to the same method as
        // ButtonGankinKintou, which other tests request as "equal".
        const QByteArray text = CliBytes({});
        struct Case {
            QString name;
            QString filter;
            QByteArray bytes;
        };
        // A .csv or .txt extension wins over the chosen type, in upper case too. Another extension
        // leaves it to the type: "typed.dat" becomes CSV under the CSV type and text under the
        // text type, the second save replacing the first.
        const Case cases[] = {
            {"typed.csv", "テキストファイル (*.txt)", csv},
            {"TYPED.CSV", "すべてのファイル (*)", csv},
            {"typed.txt", "CSV ファイル (*.csv)", text},
            {"typed.dat", "CSV ファイル (*.csv)", csv},
            {"typed.dat", "テキストファイル (*.txt)", text},
        };
        for (const Case& c : cases) {
            // The dialog opens with this filter selected, so the case needs no selection of its
            // own.
            form.SaveFilter = c.filter;
            const QString path = dir.filePath(c.name);
            QCOMPARE(SaveVia(form, path), QString());
            // The message names the failing case, which a bare comparison inside a loop would not.
            QVERIFY2(ReadAll(path) == c.bytes, qPrintable(c.name + " with " + c.filter));
        }
    }

    void theDialogShowsFilesAsTheyAreNow()
    {
        TFormLoan form;
        form.show();
        QTest::mouseClick(form.ButtonGankinKintou, Qt::LeftButton);
        const QString path = dir.filePath("fresh.txt");
        QCOMPARE(SaveVia(form, path), QString());
        QCOMPARE(QFileInfo(path).size(), 69 * 121);

        WhenDialogOpens(&form, [&](QFileDialog* dialog) {
            // The model belongs to the dialog Qt draws itself; a native dialog would have none to
            // find.
            auto* model = dialog->findChild<QFileSystemModel*>();
            QVERIFY(model != nullptr);
            // QFileSystemModel gathers file details in the background, so the size may arrive late
            // and has to be waited for. A size remembered from before the save would never match.
            QTRY_COMPARE(model->size(model->index(path)), qint64(69 * 121));
            dialog->reject();
        });
        QTest::mouseClick(form.ButtonHozon, Qt::LeftButton);
    }

    void csvTypeSavesWhatTheCliWritesAsCsv()
    {
        TFormLoan form;
        form.show();
        // Button 1 has to correspond to "twice-yearly" in the CLI call below.
        form.RadioGroupKubunItems->button(1)->setChecked(true);
        form.EditKaisuu->setText("20");
        form.EditSyokaiNen->setText("2006");
        form.EditSyokaiTsuki->setText("2");
        QTest::mouseClick(form.ButtonGankinKintou, Qt::LeftButton);

        // A name without an extension gets ".csv" while the CSV type is chosen.
        WhenDialogOpens(&form, [&](QFileDialog* dialog) {
            QCOMPARE(dialog->selectedNameFilter(), QString("テキストファイル (*.txt)"));
            dialog->selectNameFilter("CSV ファイル (*.csv)");
            // Qt emits filterSelected when the user picks a type, not when selectNameFilter is
            // called, so the test emits it to act like a user.
            emit dialog->filterSelected("CSV ファイル (*.csv)");
            dialog->selectFile(dir.filePath("schedule"));
            static_cast<QDialog*>(dialog)->accept();
        });
        QTest::mouseClick(form.ButtonHozon, Qt::LeftButton);
        const QString path = dir.filePath("schedule.csv");
        QCOMPARE(form.SaveFileName, path);
        QProcess cli;
        // Run directly rather than through CliBytes, so --cp932 is not passed; the saved file must
        // match the CSV all the same.
        cli.start(HENSAI_CLI, {"--format", "csv", "--method", "equal", "--interval", "twice-yearly", "--payments",
                               "20", "--first-year", "2006", "--first-month", "2"});
        cli.waitForFinished(-1);
        const QByteArray expected = cli.readAllStandardOutput();
        QCOMPARE(ReadAll(path), expected);
        QVERIFY(expected.startsWith("\x89\xf1,\x94\x4e,\x8c\x8e,"));
        // The second payment falls six months after February 2006, in August. 612813 is 112813
        // plus 500000, and two instalments of 500000 leave 9000000 of 10000000. 1231563 is the
        // running total, so the first payment was 618750.
        QVERIFY(expected.contains("2,2006,8,612813,112813,500000,1231563,9000000\r\n"));

        // The dialog remembers the type, and saving the text listing goes back to the first.
        WhenDialogOpens(&form, [&](QFileDialog* dialog) {
            QCOMPARE(dialog->selectedNameFilter(), QString("CSV ファイル (*.csv)"));
            // The suffix must follow the remembered type, or a bare name would get ".txt" while
            // CSV is selected.
            QCOMPARE(dialog->defaultSuffix(), QString("csv"));
            dialog->selectNameFilter("テキストファイル (*.txt)");
            emit dialog->filterSelected("テキストファイル (*.txt)");
            if (QWidget* focus = dialog->focusWidget())
                focus->clearFocus();  // the dialog leaves a focused name box alone
            dialog->selectFile(dir.filePath("listing"));
            static_cast<QDialog*>(dialog)->accept();
        });
        QTest::mouseClick(form.ButtonHozon, Qt::LeftButton);
        QCOMPARE(ReadAll(dir.filePath("listing.txt")),
                 CliBytes({"--method", "equal", "--interval", "twice-yearly", "--payments", "20", "--first-year",
                           "2006", "--first-month", "2"}));
    }

    void aFullDiskLeavesTheOldListingWhole()
    {
        testing::SmallFileSystem small;
        // Where the small file system can't be mounted, the test is skipped with the reason, not
        // failed.
        if (!small.Mounted())
            QSKIP(small.Why().c_str());
        const QString path = QString::fromStdString(small.Path()) + "/loan.txt";
        TFormLoan form;
        form.show();
        form.EditKaisuu->setText("12");
        QTest::mouseClick(form.ButtonGankinKintou, Qt::LeftButton);
        QCOMPARE(SaveVia(form, path), QString());
        const QByteArray old = ReadAll(path);
        // 12 payments give a listing small enough to fit; 897 is 69 * 13, in step with the 69 *
        // 121 checked in the other tests.
        QCOMPARE(old.size(), 897);

        // 5000 payments make a listing too large for the small file system, so the write fails
        // partway through.
        form.EditKaisuu->setText("5000");
        QTest::mouseClick(form.ButtonGankinKintou, Qt::LeftButton);
        QCOMPARE(SaveVia(form, path), QString("ストリームへの書き込みエラー."));
        QCOMPARE(ReadAll(path), old);
        // Hidden entries are listed too, so a temporary file left behind by the failed save would
        // show up here.
        QCOMPARE(QDir(QString::fromStdString(small.Path())).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"loan.txt"});
    }

    void savesReplaceSafelyOrAreRefused()
    {
        TFormLoan form;
        form.show();
        QTest::mouseClick(form.ButtonGankinKintou, Qt::LeftButton);
        const QByteArray listing = CliBytes({"--method", "equal"});

        // A symbolic link stays; its file takes the listing and keeps its permission bits.
        QVERIFY(QDir(dir.path()).mkdir("real"));
        const QString file = dir.filePath("real/loan.txt");
        WriteAll(file, "old");
        // Group read without read for others differs from what a new file gets under the common
        // umask 022, so a replacement that forgot to copy the bits would be noticed.
        const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
        QFile::setPermissions(file, permissions);
        // The target is relative, so it is resolved from the folder holding the link. A rename
        // onto the link's own path would replace the link and leave real/loan.txt old.
        QVERIFY(QFile::link("real/loan.txt", dir.filePath("link.txt")));
        QCOMPARE(SaveVia(form, dir.filePath("link.txt")), QString());
        QVERIFY(QFileInfo(dir.filePath("link.txt")).isSymLink());
        QCOMPARE(ReadAll(file), listing);
        // Qt also reports what the current user may do, as the User bits. They were not part of
        // what was set, so they are masked out.
        QCOMPARE(QFile::permissions(file) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser), permissions);
        QCOMPARE(QDir(dir.filePath("real")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"loan.txt"});

        // Refused and kept: a read-only file, a locked one, a missing folder.
        const QString readOnly = dir.filePath("read-only.txt");
        WriteAll(readOnly, "kept");
        // A rename needs write permission on the folder, not on the file it replaces, so the
        // refusal can't be left to the rename itself.
        QFile::setPermissions(readOnly, QFileDevice::ReadOwner);
        QCOMPARE(SaveVia(form, readOnly), "ファイル " + readOnly + " を作成できません.");
        QCOMPARE(ReadAll(readOnly), QByteArray("kept"));

        const QString locked = dir.filePath("locked.txt");
        WriteAll(locked, "kept");
        const int holder = ::open(locked.toLocal8Bit().constData(), O_RDONLY);
        // flock is advisory, so a plain write would go through; the save is refused only if the
        // writer tries the lock. The lock belongs to this open descriptor, so it conflicts even
        // within one process, and it must stay open until SaveVia returns.
        QVERIFY(::flock(holder, LOCK_EX) == 0);
        QCOMPARE(SaveVia(form, locked), "ファイル " + locked + " を作成できません.");
        ::close(holder);
        QCOMPARE(ReadAll(locked), QByteArray("kept"));

        const QString missing = dir.filePath("missing/listing.txt");
        QCOMPARE(SaveVia(form, missing), "ファイル " + missing + " を作成できません.");

        // A file with another hard link: no rename can replace it whole, so
        // the error box says why and both names keep the old listing.
        const QString linked = dir.filePath("linked.txt");
        WriteAll(linked, "kept");
        // link() makes a second name for the same file, unlike QFile::link, which makes a symbolic
        // link.
        QVERIFY(::link(QFile::encodeName(linked).constData(), QFile::encodeName(dir.filePath("backup.txt")).constData()) == 0);
        QCOMPARE(SaveVia(form, linked),
                 "ファイル " + linked + " を作成できません: ほかの名前 (ハードリンク) もあるため、丸ごと置き換えられません.");
        QCOMPARE(ReadAll(linked), QByteArray("kept"));
        QCOMPARE(ReadAll(dir.filePath("backup.txt")), QByteArray("kept"));

        // Not a regular file: written in place, so a full device still fails
        // the write. (The dialog would add ".txt" to /dev/full itself.)
        QVERIFY(QFile::link("/dev/full", dir.filePath("full.txt")));
        // The device opens without trouble and fails only when written to, hence the write error
        // and not the "cannot create" text.
        QCOMPARE(SaveVia(form, dir.filePath("full.txt")), QString("ストリームへの書き込みエラー."));
    }

private:
    // Saves through the dialog, answering it with `path`; the error box's text, if one showed.
    QString SaveVia(TFormLoan& form, const QString& path)
    {
        WhenDialogOpens(&form, [&](QFileDialog* dialog) {
            // The dialog leaves the name box alone while the box has the focus.
            if (QWidget* focus = dialog->focusWidget())
                focus->clearFocus();
            dialog->selectFile(path);
            // Qt's own dialog asks about, or refuses, some of these names
            // itself; the window's writer is what is checked here.
            static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
        });
        QString message;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            // The error box blocks in its own event loop, so only a timer can reach it. While the
            // file dialog is the active modal widget the cast gives null and the tick does
            // nothing.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                message = box->text();
                boxParent = box->parentWidget();
                box->button(QMessageBox::Ok)->click();
            }
        });
        poll.start(10);
        // Cleared for each save, so a parent seen in an earlier call can't satisfy a later check.
        boxParent = nullptr;
        QTest::mouseClick(form.ButtonHozon, Qt::LeftButton);
        // Two polling intervals, to catch a box that appears only after the click has returned.
        // With no box, the message stays empty, which callers compare with QString().
        QTest::qWait(20);
        return message;
    }

    // Lives as long as the test object and is deleted with everything in it.
    QTemporaryDir dir;
    QWidget* boxParent = nullptr;  // of the last error box SaveVia saw
};

int main(int argc, char** argv)
{
    // Must exist before any widget is created, so it comes before the tests run.
    Application application(argc, argv);
    SaveListingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "save_listing_test.moc"
