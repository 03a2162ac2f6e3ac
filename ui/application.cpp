#include "ui/application.h"

#include <QFont>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QTranslator>
#include <QWidget>

#include <exception>

#include "calc/number/errors.h"
#include "calc/terms/separators.h"

// The window's icons live in the resources of this static library.
static void InitResources()
{
    Q_INIT_RESOURCE(hensai);
    Q_INIT_RESOURCE(icons);
}

namespace hensai {

namespace {

// The window names Windows fonts; these are their Japanese stand-ins here.
void SubstituteJapaneseFonts()
{
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"), {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
    QFont::insertSubstitutions(QStringLiteral("ＭＳ ゴシック"), {QStringLiteral("IPAGothic")});
    QFont::insertSubstitutions(QStringLiteral("ＭＳ 明朝"), {QStringLiteral("IPAMincho"), QStringLiteral("IPAPMincho")});
}

// What Qt's Japanese catalogue leaves in English in the print dialog and
// the file dialog it opens; asked after Qt's own.
class QtJapaneseGaps : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char* /*disambiguation*/,
                      int /*n*/) const override
    {
        static const struct {
            const char* context;
            const char* source;
            const char* japanese;
        } kGaps[] = {
            {"QPrintSettingsOutput", "Pages", "ページ指定"},
            {"QPrintSettingsOutput",
             "Specify pages or ranges separated by commas. Ranges are specified by two numbers separated by a hyphen. "
             "E.g: 3,5-7,9 prints pages 3, 5, 6, 7 and 9.",
             "ページや範囲をカンマで区切って指定します。範囲は 2 つのページ番号をハイフンでつなぎます。"
             "例: 3,5-7,9 は 3、5、6、7、9 ページを印刷します"},
            {"QPrintSettingsOutput", "Double Sided Printing", "両面印刷"},
            {"QPrintSettingsOutput", "Off", "しない"},
            {"QPrintSettingsOutput", "Long side binding", "長辺とじ"},
            {"QPrintSettingsOutput", "Short side binding", "短辺とじ"},
            {"QPrintPropertiesWidget", "Advanced", "詳細"},
            {"QPrintPropertiesWidget", "There are conflicts in some options. Please fix them.",
             "競合するオプションがあります。直してください"},
            {"QAbstractFileIconProvider", "Folder", "フォルダ"},
            {"QAbstractFileIconProvider", "Drive", "ドライブ"},
        };
        for (const auto& gap : kGaps)
            if (qstrcmp(context, gap.context) == 0 && qstrcmp(source, gap.source) == 0)
                return QString::fromUtf8(gap.japanese);
        return {};
    }
    bool isEmpty() const override { return false; }
};

}  // namespace

namespace {
QPointer<QWidget> mainWindow;
}  // namespace

QString ApplicationTitle(const QString& programPath)
{
    QString name = programPath.mid(programPath.lastIndexOf(QLatin1Char('/')) + 1);
    name = name.left(name.indexOf(QLatin1Char('.')));  // no "." keeps it whole
    return name.left(1) + name.mid(1).toLower();
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    InitResources();
    ReadLocaleSeparators();
    SubstituteJapaneseFonts();
    InstallQtTranslations(QLocale());
    // The name, not the display name: Qt appends a display name to every
    // window caption, and the window's caption must stand as it is.
    setApplicationName(ApplicationTitle(applicationFilePath()));
    // The desktop entry's name: docks and task switchers find the icon by it.
    setDesktopFileName(QStringLiteral("org.hensai.Hensai"));
}

QString Application::Title() { return QCoreApplication::applicationName(); }

bool Application::InstallQtTranslations(const QLocale& locale)
{
    // One translator, loaded anew for each locale asked for.
    static QTranslator* translator = nullptr;
    static QTranslator* gaps = nullptr;
    if (translator == nullptr) {
        translator = new QTranslator(qApp);
        gaps = new QtJapaneseGaps;
        gaps->setParent(qApp);
    }
    QCoreApplication::removeTranslator(translator);
    QCoreApplication::removeTranslator(gaps);
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    if (!QCoreApplication::installTranslator(translator))
        return false;
    // Installed after Qt's, so asked first: it answers only what Qt's leaves out.
    if (locale.language() == QLocale::Japanese)
        QCoreApplication::installTranslator(gaps);
    return true;
}

// Shows the exception being handled: the program's own kinds with their
// message, anything else as unexpected.
static void ShowCurrentException()
{
    try {
        throw;
    } catch (const Error& error) {
        Application::ShowError(error.what());
    } catch (const std::exception& error) {
        Application::ShowError(std::string("予期しないエラー: ") + error.what());
    } catch (...) {
        Application::ShowError("予期しないエラー");
    }
}

void Application::RunHandler(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (...) {
        ShowCurrentException();
    }
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    // Alt with a letter is a mnemonic: one that is no control's (a disabled
    // button's) types nothing into a box, as on the design's system.
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(receiver) != nullptr) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if ((key->modifiers() & Qt::AltModifier) && !(key->modifiers() & Qt::ControlModifier) && !key->text().isEmpty())
            return true;
    }
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
        return false;
    }
}

void Application::SetMainWindow(QWidget* window) { mainWindow = window; }

QString ShownMessage(const QString& message, qsizetype shown)
{
    // The conversion errors quote the whole text of the box, "'…' は…", and
    // a plan file's quote a value after its line: "…の値 '…' が…".
    const qsizetype open = message.indexOf(QLatin1Char('\''));
    const qsizetype close = message.lastIndexOf(QStringLiteral("' "));
    if (open < 0 || close - open - 1 <= shown)
        return message;
    return message.left(open + 1 + shown) + QChar(0x2026) + message.mid(close);
}

void Application::ShowError(const std::string& message)
{
    const QString text = ShownMessage(QString::fromStdString(WithFullStop(message)));
    QWidget* parent = mainWindow ? mainWindow.data() : QApplication::activeWindow();
    QMessageBox box(QMessageBox::Critical, Title(), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace hensai
