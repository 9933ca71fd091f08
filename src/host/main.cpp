#include "app_main.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Vorlane Tamblorin"));
    window.resize(1100, 760);
    auto* container = new QWidget(&window);
    window.setCentralWidget(container);
    appMain(container);
    window.show();
    return app.exec();
}
