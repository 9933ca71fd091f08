#include "host/host_application.h"

#include <QApplication>

void configureHostApplication(QApplication& app)
{
    QApplication::setOrganizationName(QStringLiteral("Vorlane"));
    QApplication::setApplicationName(QStringLiteral("Vorlane Tamblorin"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vorlane Tamblorin"));
    // Closing the last window ends the application.
    app.setQuitOnLastWindowClosed(true);
}
