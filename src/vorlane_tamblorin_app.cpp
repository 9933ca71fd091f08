#include "vorlane_tamblorin_app.h"

#include <QLabel>
#include <QVBoxLayout>

VorlaneTamblorinApp::VorlaneTamblorinApp(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Vorlane Tamblorin"), this));
}
