#include "widgets/send_checks.h"

#include "ui/material_icons.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

const QColor kAmber(0xB2, 0x6A, 0x00);

}  // namespace

RoundUnfitNote::RoundUnfitNote(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 0);
    row->setSpacing(4);
    auto* icon = new QLabel(this);
    icon->setPixmap(MaterialIcons::pixmap(QStringLiteral("warning_amber"), kAmber, 15, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignTop);
    auto* text = new QLabel(
        QStringLiteral("Pas adapté à l'écran rond : ses bords seraient coupés. Supprimez-le ou remplacez-le."), this);
    text->setWordWrap(true);
    QFont font = text->font();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    text->setFont(font);
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, kAmber);
    text->setPalette(palette);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(text, 1);
}
