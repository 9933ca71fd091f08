#include "ui/waiting_pane.h"

#include "ui/circular_progress.h"

#include <QLabel>
#include <QVBoxLayout>

WaitingPane::WaitingPane(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addStretch(1);
    progress_ = new CircularProgress(40, 4, this);
    layout->addWidget(progress_, 0, Qt::AlignCenter);
    text_ = new QLabel(this);
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignCenter);
    text_->hide();
    layout->addWidget(text_);
    layout->addStretch(1);
}

void WaitingPane::setText(const std::optional<QString>& text)
{
    progress_->setVisible(!text);
    text_->setVisible(text.has_value());
    text_->setText(text.value_or(QString()));
}
