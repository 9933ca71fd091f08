#include "screens/home_screen.h"

#include "screens/devices_tab.h"
#include "screens/programmes_tab.h"
#include "ui/navigation_bar.h"

#include <QStackedWidget>
#include <QVBoxLayout>

HomeScreen::HomeScreen(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    body_ = new QStackedWidget(this);
    devices_ = new DevicesTab(body_);
    programmes_ = new ProgrammesTab(body_);
    body_->addWidget(devices_);
    body_->addWidget(programmes_);
    layout->addWidget(body_, 1);

    navigation_ = new NavigationBar(this);
    navigation_->addDestination(QStringLiteral("tv"), QStringLiteral("tv_outlined"), QStringLiteral("Écrans"));
    navigation_->addDestination(QStringLiteral("playlist_play"), QStringLiteral("playlist_play_outlined"),
                                QStringLiteral("Programmes"));
    layout->addWidget(navigation_);

    connect(navigation_, &NavigationBar::currentChanged, this, &HomeScreen::select);
    select(0);
}

QWidget* HomeScreen::currentTab() const
{
    return body_->currentWidget();
}

void HomeScreen::select(int index)
{
    index_ = index;
    navigation_->setCurrentIndex(index);
    body_->setCurrentIndex(index);
}
