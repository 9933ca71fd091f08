#include "app_main.h"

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
}
