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
    if (translator == nullptr)
        translator = new QTranslator(qApp);
    QCoreApplication::removeTranslator(translator);
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(translator);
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

QString ShownMessage(const QString& message)
{
    // The conversion errors quote the whole text of the box: "'…' は…".
    const qsizetype close = message.lastIndexOf(QStringLiteral("' "));
    if (!message.startsWith(QLatin1Char('\'')) || close <= kShownInput + 1)
        return message;
    return message.left(1 + kShownInput) + QChar(0x2026) + message.mid(close);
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
