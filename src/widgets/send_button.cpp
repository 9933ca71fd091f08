#include "widgets/send_button.h"

#include "ui/circular_progress.h"

#include <QFontMetrics>

namespace {

constexpr int kSpinner = 18;
constexpr int kIconGap = 8;

}  // namespace

SendButton::SendButton(QWidget* parent)
    : MaterialButton(QStringLiteral("Envoyer à l'écran"), Kind::Filled, parent),
      spinner_(new CircularProgress(kSpinner, 2, this))
{
    setIconName(QStringLiteral("send"));
    setMinimumHeight(48);
    spinner_->setColor(Qt::white);
    spinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
    spinner_->hide();
}

void SendButton::setSending(bool sending)
{
    if (sending_ == sending)
        return;
    sending_ = sending;
    // The icon keeps its room while hidden, so the text does not move.
    setIconName(sending ? QString() : QStringLiteral("send"));
    if (sending)
        setIconSize(QSize(kSpinner, kSpinner));
    spinner_->setVisible(sending);
    placeSpinner();
}

void SendButton::resizeEvent(QResizeEvent* event)
{
    MaterialButton::resizeEvent(event);
    placeSpinner();
}

void SendButton::placeSpinner()
{
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
    const int contentWidth = kSpinner + kIconGap + textWidth;
    const int x = (width() - contentWidth) / 2;
    spinner_->setGeometry(x, (height() - kSpinner) / 2, kSpinner, kSpinner);
}
