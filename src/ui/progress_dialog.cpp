/*
 * Shows the progress of a transfer and reports it as pending work for as long as the dialog is
 * visible. A share passed to setProgress() drives the bar, the percentage label and
 * progressChanged() together. The "Annuler" button and stopWork() both go through cancel(), which
 * announces the request and then hides the dialog through finish(). Visibility is the only state
 * that tells whether the work still runs.
 */
#include "ui/progress_dialog.h"

#include "ui/material_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

ProgressDialog::ProgressDialog(QWidget* parent, const QString& title, bool cancellable) : QDialog(parent)
{
    setWindowTitle(title);
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint) & ~Qt::WindowCloseButtonHint);
    setModal(true);
    setMinimumWidth(360);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(0);

    title_ = new QLabel(title, this);
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    QFont titleFont = title_->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    title_->setFont(titleFont);
    layout->addWidget(title_);
    layout->addSpacing(16);

    bar_ = new QProgressBar(this);
    bar_->setTextVisible(false);
    bar_->setAccessibleName(title);
    layout->addWidget(bar_);
    layout->addSpacing(12);

    percent_ = new QLabel(this);
    percent_->setTextFormat(Qt::PlainText);
    layout->addWidget(percent_);

    if (cancellable) {
        layout->addSpacing(16);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        cancel_ = new MaterialButton(QStringLiteral("Annuler"), MaterialButton::Kind::Text, this);
        connect(cancel_, &QPushButton::clicked, this, &ProgressDialog::cancel);
        row->addWidget(cancel_);
        layout->addLayout(row);
    }
    // Needs the bar and the label built above; the dialog starts with a moving bar and "0 %".
    setProgress(0.0);
}

void ProgressDialog::setProgress(double share)
{
    share_ = share;
    if (share == 0.0) {
        // An empty range makes QProgressBar show its busy animation instead of a value.
        bar_->setRange(0, 0);
    } else {
        bar_->setRange(0, 1000);
        // Thousandths move the bar more finely than the label: 0.426 gives 426 here and "43 %" in
        // the text. Shares outside 0 to 1 are clamped for display, while progress() returns them
        // as given.
        bar_->setValue(int(std::round(std::clamp(share, 0.0, 1.0) * 1000.0)));
    }
    percent_->setText(percentText());
    emit progressChanged(share);
}

QString ProgressDialog::percentText() const
{
    const double percent = std::clamp(share_ * 100.0, 0.0, 100.0);
    return QString::number(int(std::round(percent))) + QStringLiteral(" %");
}

void ProgressDialog::finish()
{
    // A second call does nothing, so a slot on cancelRequested() may already have called finish()
    // before cancel() does.
    if (isVisible())
        done(QDialog::Accepted);
}

void ProgressDialog::reject()
{
    // Not dismissed by Escape or the close button.
}

void ProgressDialog::cancel()
{
    emit cancelRequested();
    finish();
}

QString ProgressDialog::workUnderWay() const
{
    return isVisible() ? title_->text() : QString();
}

void ProgressDialog::stopWork()
{
    // Without a cancel button there is no way to stop the work, and the dialog stays open.
    if (cancel_ && isVisible())
        cancel();
}
