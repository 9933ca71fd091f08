#include "widgets/arrow_picker_dialog.h"

#include "ui/dialogs.h"
#include "ui/material_icons.h"
#include "ui/theme.h"
#include "widgets/arrow_badge.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kCell = 64;
constexpr int kMargin = 4;
const QColor kArrowColor = QColor::fromRgba(0xFF2C5D8A);
const QColor kSelectedFill = QColor::fromRgba(0xFFE3EEF8);

// One cell of the grid: a rounded square showing its arrow, or "Aucune" for
// the centre. Its selection is the dialog's: any change of its state (a
// click, a key, the accessible "Toggle" action) asks the dialog to select it.
class ArrowCell : public QAbstractButton {
public:
    ArrowCell(std::optional<QString> code, QWidget* parent) : QAbstractButton(parent), code_(std::move(code))
    {
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(kCell + 2 * kMargin, kCell + 2 * kMargin);
        setAccessibleName(arrowName(code_));
        if (!code_)
            setText(QStringLiteral("Aucune"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(kMargin, kMargin, kCell, kCell);
        if (isChecked()) {
            painter.setPen(QPen(kArrowColor, 2));
            painter.setBrush(kSelectedFill);
            painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 11, 11);
        } else {
            painter.setPen(QPen(QColor(0, 0, 0, 31), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        }
        if (hasFocus()) {
            painter.setPen(QPen(Theme::scheme().secondary, 1, Qt::DashLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box.adjusted(3, 3, -3, -3), 9, 9);
        }
        if (const std::optional<QString> icon = arrowIcon(code_)) {
            const QRect area(int(box.center().x()) - 15, int(box.center().y()) - 15, 30, 30);
            MaterialIcons::paint(&painter, area, *icon, kArrowColor);
        } else {
            QFont f = font();
            f.setPointSizeF(12);
            painter.setFont(f);
            painter.setPen(Theme::scheme().onSurfaceVariant);
            painter.drawText(box, Qt::AlignCenter, text());
        }
    }

private:
    std::optional<QString> code_;
};

} // namespace

ArrowPickerDialog::ArrowPickerDialog(QWidget* parent, const QString& title, std::optional<QString> arrow,
                                     std::optional<QString> hint)
    : MessageDialog(parent, title), arrow_(std::move(arrow))
{
    const QList<std::optional<QString>> layoutCodes{
        QStringLiteral("nw"), QStringLiteral("n"), QStringLiteral("ne"),
        QStringLiteral("w"),  std::nullopt,        QStringLiteral("e"),
        QStringLiteral("sw"), QStringLiteral("s"), QStringLiteral("se"),
    };
    auto* gridBox = new QWidget(this);
    auto* grid = new QGridLayout(gridBox);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    for (qsizetype i = 0; i < layoutCodes.size(); ++i) {
        const std::optional<QString> code = layoutCodes[i];
        auto* cell = new ArrowCell(code, gridBox);
        connect(cell, &QAbstractButton::toggled, this, [this, code] { select(code); });
        grid->addWidget(cell, int(i / 3), int(i % 3));
        cells_.append(cell);
        codes_.append(code);
    }
    contentLayout()->addWidget(gridBox, 0, Qt::AlignHCenter);

    auto* fieldBox = new QVBoxLayout;
    fieldBox->setSpacing(4);
    auto* label = new QLabel(QStringLiteral("Indication (facultatif)"), this);
    label->setTextFormat(Qt::PlainText);
    hintField_ = new QLineEdit(hint.value_or(QString()), this);
    hintField_->setMaxLength(kHintMaxLength);
    hintField_->setPlaceholderText(QStringLiteral("Ex. Couloir gauche, 1er étage"));
    hintField_->setAccessibleName(label->text());
    label->setBuddy(hintField_);
    fieldBox->addWidget(label);
    fieldBox->addWidget(hintField_);
    contentLayout()->addLayout(fieldBox);

    addButton(QStringLiteral("Annuler"), QDialog::Rejected);
    addButton(QStringLiteral("OK"), QDialog::Accepted, true);

    select(arrow_);
}

QAbstractButton* ArrowPickerDialog::cell(const std::optional<QString>& code) const
{
    const qsizetype i = codes_.indexOf(code);
    return i < 0 ? nullptr : cells_[i];
}

ArrowPick ArrowPickerDialog::pick() const
{
    const QString hint = hintField_->text().trimmed();
    return ArrowPick{arrow_, hint.isEmpty() ? std::nullopt : std::optional<QString>(hint)};
}

void ArrowPickerDialog::select(const std::optional<QString>& code)
{
    arrow_ = code;
    for (qsizetype i = 0; i < cells_.size(); ++i) {
        const QSignalBlocker quiet(cells_[i]);
        cells_[i]->setChecked(codes_[i] == arrow_);
        cells_[i]->update();
    }
}

QCoro::Task<std::optional<ArrowPick>> showArrowPicker(QWidget* context, std::optional<QString> arrow, QString title,
                                                      std::optional<QString> hint)
{
    // Parented to the window, so that the caller's widget going away does not
    // take the awaited dialog with it.
    auto* dialog = new ArrowPickerDialog(context ? context->window() : nullptr, title, std::move(arrow),
                                         std::move(hint));
    const int code = co_await awaitDialog(dialog);
    std::optional<ArrowPick> result;
    if (code == QDialog::Accepted)
        result = dialog->pick();
    dialog->deleteLater();
    co_return result;
}
