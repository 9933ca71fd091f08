#include "vorlane_tamblorin_app.h"

#include "screens/home_screen.h"
#include "ui/page_stack.h"

#include <QVBoxLayout>

QString VorlaneTamblorinApp::title()
{
    return QStringLiteral("Vorlane Tamblorin");
}

VorlaneTamblorinApp::VorlaneTamblorinApp(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    stack_ = new PageStack(this);
    home_ = new HomeScreen(stack_);
    stack_->setRoot(home_);
    layout->addWidget(stack_);
}
