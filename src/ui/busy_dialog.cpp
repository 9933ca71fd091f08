#include "ui/busy_dialog.h"

#include "ui/circular_progress.h"

#include <QHBoxLayout>
#include <QLabel>

BusyDialog::BusyDialog(QWidget* parent, const QString& text) : QDialog(parent)
{
    setWindowTitle(text);
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint) & ~Qt::WindowCloseButtonHint);
    setModal(true);
    setMinimumWidth(320);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(20);
    layout->addWidget(new CircularProgress(28, 3, this));
    text_ = new QLabel(text, this);
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    layout->addWidget(text_, 1);
}

void BusyDialog::finish()
{
    if (isVisible())
        done(QDialog::Accepted);
}

void BusyDialog::reject() {}

QString BusyDialog::workUnderWay() const
{
    return isVisible() ? text_->text() : QString();
}
