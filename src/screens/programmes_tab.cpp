#include "screens/programmes_tab.h"

#include "ui/app_bar.h"

#include <QVBoxLayout>

ProgrammesTab::ProgrammesTab(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppBar(QStringLiteral("Programmes"), this));
    layout->addStretch(1);
}
