// Saving the listing: the file writer on its own, and the save dialog as the window runs it.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

#include "calc/errors.h"
#include "ui/application.h"
#include "ui/form_loan.h"
#include "ui/listing_file.h"

using namespace hensai;

namespace {

// Each of these lines takes 67 bytes in code page 932, where a kanji takes two bytes and a digit
// or space one. With CR and LF that is 69 bytes a line, the number the size checks count with.
const QString kHeader = QStringLiteral(" 回 (  年/月)    返済額    利息分    元金分    返済総額        残額");
const QString kRow1 = QStringLiteral("  1 (2005/12)        34         1        33          34          67");
const QString kRow2 = QStringLiteral("  2 (2006/ 1)        34         1        33          68          34");

QByteArray ReadAll(const QString& path)
{
    // The marker in place of an empty result keeps a missing file apart from an empty one in
    // comparisons.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    // WriteOnly empties an existing file first, so tests can also use this to replace what was
    // saved.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The message of the error that `action` raises, or "" when it raises none.
template <typename Kind>
QString ErrorOf(const std::function<void()>& action)
{
    // Catches only errors of the given kind; another exception passes through and fails the test,
    // so the type is checked along with the message.
    try {
        action();
    } catch (const Kind& error) {
        return QString::fromUtf8(error.what());
    }
    return QString();
}

// Runs `answer` on the save dialog once it is open.
void WhenDialogOpens(TFormLoan* form, std::function<void(QFileDialog*)> answer)
{
    // The click that opens the dialog does not return until the dialog closes, so the answer must
    // be queued before it and runs from the dialog's own event loop. It is captured by value
    // because this function has returned by then.
    QTimer::singleShot(0, [form, answer] {
        QTRY_VERIFY(form->SaveDialog != nullptr && form->SaveDialog->isVisible());
        answer(form->SaveDialog);
    });
}

}  // namespace

// The tests share one temporary folder for the whole run, so each uses file names of its own. The
// window is not shared: a test that needs one builds it.
class SaveListingTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(dir.isValid()); }

    void fileHoldsEachLineInCodePage932WithCrLf()
    {
        const QString path = dir.filePath("listing.txt");
        const std::string bytes = ListingFileBytes(kHeader + '\n' + kRow1 + '\n' + kRow2);
        WriteListingFile(path.toStdString(), bytes);
        const QByteArray saved = ReadAll(path);
        // Header and two rows: 69 * 3 = 207 bytes.
        QCOMPARE(saved.size(), 69 * 3);
        QVERIFY(saved.startsWith(QByteArray("\x20\x89\xf1\x20\x28\x20\x20\x94\x4e\x2f")));
        QCOMPARE(saved.mid(67, 2), QByteArray("\r\n"));
        // The text handed over has no line end after its last row, yet the file does. The rows are
        // plain ASCII, so toLatin1 gives the same bytes as code page 932.
        QCOMPARE(saved.mid(69), (kRow1 + "\r\n" + kRow2 + "\r\n").toLatin1());
    }

    // The old file has 10000 bytes and the new one 69; anything beyond those would be a leftover
    // of the old content.
    void replacingALongerFileLeavesNothingOfIt()
    {
        const QString path = dir.filePath("longer.txt");
        WriteAll(path, QByteArray(10000, 'x'));
        WriteListingFile(path.toStdString(), ListingFileBytes(kRow1));
        QCOMPARE(ReadAll(path), (kRow1 + "\r\n").toLatin1());
    }

    void refusedFilesKeepTheirContent()
    {
        // A read-only file is refused even where the system would let us write it.
        const QString readOnly = dir.filePath("read-only.txt");
        WriteAll(readOnly, "kept");
        QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        // The refusal must come before the file is emptied, which the unchanged content below
        // shows.
        QCOMPARE(ErrorOf<EFCreateError>([&] { WriteListingFile(readOnly.toStdString(), "new"); }),
                 "ファイル " + readOnly + " を作成できません");
        QCOMPARE(ReadAll(readOnly), QByteArray("kept"));

        // Another holder's lock: flock locks belong to an open file, so a
        // second open of the same file stands for another process here.
        const QString locked = dir.filePath("locked.txt");
        WriteAll(locked, "kept");
        // An exclusive flock needs no write access, so a read-only descriptor will do. It stays
        // open during the attempt, because closing it releases the lock.
        const int holder = ::open(locked.toLocal8Bit().constData(), O_RDONLY);
        QVERIFY(::flock(holder, LOCK_EX) == 0);
        QCOMPARE(ErrorOf<EFCreateError>([&] { WriteListingFile(locked.toStdString(), "new"); }),
                 "ファイル " + locked + " を作成できません");
        ::close(holder);
        QCOMPARE(ReadAll(locked), QByteArray("kept"));

        const QString missingFolder = dir.filePath("no-such-folder/listing.txt");
        QCOMPARE(ErrorOf<EFCreateError>([&] { WriteListingFile(missingFolder.toStdString(), "new"); }),
                 "ファイル " + missingFolder + " を作成できません");
        QVERIFY(!QFile::exists(missingFolder));

        // A folder given as the file name is refused with the same error.
        QCOMPARE(ErrorOf<EFCreateError>([&] { WriteListingFile(dir.path().toStdString(), "new"); }),
                 "ファイル " + dir.path() + " を作成できません");
    }

    void aFullDiskIsAWriteError()
    {
        // On Linux /dev/full opens normally but every write to it fails as on a full disk, so this
        // reaches the write error and not the creation error.
        QCOMPARE(ErrorOf<EWriteError>([] { WriteListingFile("/dev/full", "line\r\n"); }),
                 QString("ストリームへの書き込みエラー"));
    }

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
            QCOMPARE(dialog->nameFilters(), QStringList({"テキストファイル (*.txt)", "すべてのファイル (*)"}));
            QCOMPARE(dialog->selectedNameFilter(), QString("テキストファイル (*.txt)"));
            QVERIFY(dialog->selectedFiles().value(0).endsWith("/Loan.txt"));
            QVERIFY(!dialog->testOption(QFileDialog::DontConfirmOverwrite));
            QVERIFY(!dialog->testOption(QFileDialog::ReadOnly));
            // QWIDGETSIZE_MAX is Qt's value for no upper limit, so the dialog can be resized.
            QCOMPARE(dialog->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
            dialog->reject();
        });
        // No calculation has been made in this window, so the button is enabled by hand to reach
        // the dialog.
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
            // QFileDialog makes accept protected, while QDialog has it public. The call is
            // virtual, so QFileDialog's own handling still runs.
            static_cast<QDialog*>(dialog)->accept();
        });
        QTest::mouseClick(form.ButtonHozon, Qt::LeftButton);
        QCOMPARE(ReadAll(path), QByteArray::fromStdString(ListingFileBytes(form.MemoHensai->toPlainText())));
        // The header and 120 rows: 69 * 121 = 8349 bytes.
        QCOMPARE(ReadAll(path).size(), 69 * 121);
        QCOMPARE(form.SaveFileName, path);

        // The next dialog proposes the same file and filter; Cancel changes nothing.
        WriteAll(path, "after");
        WhenDialogOpens(&form, [&](QFileDialog* dialog) {
            QCOMPARE(dialog->selectedFiles().value(0), path);
            QCOMPARE(dialog->selectedNameFilter(), QString("すべてのファイル (*)"));
            // Chooses another file before cancelling, to show that a choice not confirmed neither
            // becomes the next proposal nor creates a file.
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
        // The dialog's default suffix completes the name, and the completed name is the one
        // remembered.
        QCOMPARE(form.SaveFileName, dir.filePath("abc.txt"));
        QVERIFY(QFile::exists(dir.filePath("abc.txt")));
    }

    void aFileThatCannotBeCreatedShowsTheErrorBox()
    {
        TFormLoan form;
        form.show();
        QTest::mouseClick(form.ButtonGankinKintou, Qt::LeftButton);
        const QString path = dir.filePath("missing/listing.txt");
        WhenDialogOpens(&form, [&](QFileDialog* dialog) {
            dialog->selectFile(path);
            // Qt's own dialog refuses a missing folder itself; the window's
            // writer is what this checks, so the answer is forced through.
            static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
        });
        QString message;
        QTimer poll;
        // The error box also holds up the click, so a timer has to read and close it. The file
        // dialog may be the active modal widget at first; the cast then gives null and the polling
        // goes on.
        connect(&poll, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                poll.stop();
                message = box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        poll.start(10);
        QTest::mouseClick(form.ButtonHozon, Qt::LeftButton);
        // The box adds a full stop to the writer's message, which has none in
        // refusedFilesKeepTheirContent.
        QTRY_COMPARE(message, "ファイル " + path + " を作成できません.");
        // The name is remembered although the save failed, so the next dialog starts from it.
        QCOMPARE(form.SaveFileName, path);
    }

private:
    // Removes the folder and what the tests left in it when the test object is destroyed.
    QTemporaryDir dir;
};

// The tests build real windows, so the application object must come first; it also outlives the
// test object, being declared before it.
int main(int argc, char** argv)
{
    Application application(argc, argv);
    SaveListingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "save_listing_test.moc"
