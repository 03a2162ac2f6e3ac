#include "ui/application.h"

#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <QWidget>

#include <exception>

#include "calc/errors.h"
#include "calc/separators.h"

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
    // Qt's own texts (the save dialog, the OK button) in the user's language.
    auto* translator = new QTranslator(this);
    if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
    // The name, not the display name: Qt appends a display name to every
    // window caption, and the window's caption must stand as it is.
    setApplicationName(ApplicationTitle(applicationFilePath()));
    // The desktop entry's name: docks and task switchers find the icon by it.
    setDesktopFileName(QStringLiteral("org.hensai.Hensai"));
}

QString Application::Title() { return QCoreApplication::applicationName(); }

void Application::RunHandler(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        ShowError(error.what());
    }
}

void Application::ShowError(const std::string& message)
{
    const QString text = QString::fromStdString(WithFullStop(message));
    QMessageBox box(QMessageBox::Critical, Title(), text, QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace hensai
