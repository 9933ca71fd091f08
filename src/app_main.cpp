#include "app_main.h"

#include "services/local_store.h"
#include "ui/accessible_interfaces.h"
#include "ui/color_scheme.h"
#include "ui/theme.h"
#include "vorlane_tamblorin_app.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>

namespace {

// French (France) is the only language: Qt's own standard texts (dialog
// buttons, context menus) come from its French translations.
void installFrench()
{
    const QLocale french(QLocale::French, QLocale::France);
    QLocale::setDefault(french);
    static QTranslator* translator = nullptr;
    if (translator)
        return;
    translator = new QTranslator(qApp);
    if (translator->load(french, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    }
}

// The longest the end of the application waits for the stored lists.
constexpr std::chrono::seconds kStoreWritesAtQuit{5};

} // namespace

void appMain(QWidget* container)
{
    installFrench();
    installAccessibleInterfaces();
    Theme::install(ColorScheme::lightFromSeed(VorlaneTamblorinApp::kSeedColor));
    container->window()->setWindowTitle(VorlaneTamblorinApp::title());

    auto* layout = container->layout() ? container->layout() : new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new VorlaneTamblorinApp(container));

    // Player answers are gathered a moment before they are written, and
    // writes run on worker threads: quitting lets them finish first.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, container,
                     [] { LocalStore::finishPendingWork(kStoreWritesAtQuit); });
}
