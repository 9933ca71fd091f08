#include "host/host_application.h"
#include "host/main_window.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    configureHostApplication(app);
    MainWindow window;
    window.endOnSignals();
    window.show();
    return app.exec();
}
