#include "ui/message_dialog.h"

#include "ui/material_button.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

MessageDialog::MessageDialog(QWidget* parent, const QString& title, const QString& text) : QDialog(parent)
{
    const ColorScheme& s = Theme::scheme();
    setWindowTitle(title);
    setMinimumWidth(320);
    setMaximumWidth(560);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(16);

    title_ = new QLabel(title, this);
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    QFont titleFont = title_->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    title_->setFont(titleFont);
    title_->setVisible(!title.isEmpty());
    layout->addWidget(title_);

    text_ = new QLabel(text, this);
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text_->setStyleSheet(QStringLiteral("color: %1;").arg(s.onSurfaceVariant.name()));
    text_->setVisible(!text.isEmpty());
    layout->addWidget(text_);

    content_ = new QVBoxLayout;
    content_->setSpacing(12);
    layout->addLayout(content_);

    buttons_ = new QHBoxLayout;
    buttons_->setSpacing(8);
    buttons_->addStretch(1);
    layout->addLayout(buttons_);
}

MaterialButton* MessageDialog::addButton(const QString& text, int resultCode, bool filled)
{
    auto* button = new MaterialButton(text, filled ? MaterialButton::Kind::Filled : MaterialButton::Kind::Text, this);
    if (filled) {
        button->setAutoDefault(true);
        button->setDefault(true);
    }
    connect(button, &QPushButton::clicked, this, [this, resultCode] { done(resultCode); });
    buttons_->addWidget(button);
    return button;
}

QSize MessageDialog::sizeHint() const
{
    QSize hint = QDialog::sizeHint();
    const QMargins margins = layout()->contentsMargins();
    int wanted = 0;
    for (const QLabel* label : {title_, text_}) {
        if (label->isHidden())
            continue;
        const QStringList lines = label->text().split(QLatin1Char('\n'));
        for (const QString& line : lines)
            wanted = std::max(wanted, label->fontMetrics().horizontalAdvance(line) + 2);
    }
    const int width = std::clamp(std::max(hint.width(), wanted + margins.left() + margins.right()),
                                 minimumWidth(), maximumWidth());
    if (width != hint.width() && layout()->hasHeightForWidth())
        hint.setHeight(layout()->totalHeightForWidth(width));
    hint.setWidth(width);
    return hint;
}

MaterialButton* MessageDialog::button(const QString& text) const
{
    const auto all = findChildren<MaterialButton*>();
    for (MaterialButton* b : all) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}
