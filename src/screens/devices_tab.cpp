#include "screens/devices_tab.h"

#include "ui/app_bar.h"

#include <QVBoxLayout>

DevicesTab::DevicesTab(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppBar(QStringLiteral("Écrans"), this));
    layout->addStretch(1);
}
