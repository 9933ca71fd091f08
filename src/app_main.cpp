#include "app_main.h"

#include "vorlane_tamblorin_app.h"

#include <QVBoxLayout>
#include <QWidget>

void appMain(QWidget* container)
{
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new VorlaneTamblorinApp(container));
}
