#include "widgets/color_picker_field.h"

#include "ui/dialogs.h"
#include "ui/material_icons.h"
#include "ui/message_dialog.h"
#include "ui/theme.h"
#include "utils/color_utils.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QLayout>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int kSwatch = 32;

// Qt's colour dialog laid into our own dialog. Escape inside it closes the
// whole dialog instead of hiding the picker alone.
class EmbeddedColorPicker : public QColorDialog {
public:
    EmbeddedColorPicker(const QColor& color, QDialog* outer) : QColorDialog(color), outer_(outer)
    {
        setWindowFlags(Qt::Widget);
        setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
        setObjectName(QStringLiteral("colorPicker"));
    }

    void done(int result) override
    {
        if (outer_)
            outer_->done(result == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected);
    }

private:
    QPointer<QDialog> outer_;
};

} // namespace

ColorPickerField::ColorPickerField(const QString& label, const QColor& color,
                                   std::function<void(const QColor&)> onChanged, QWidget* parent)
    : ListRow(QString(), label, QString(), parent), onChanged_(std::move(onChanged))
{
    // The round sample of the colour, ringed in black at 26 %.
    swatch_ = new QLabel(this);
    swatch_->setFixedSize(kSwatch, kSwatch);
    setLeadingWidget(swatch_);

    auto* trailing = new QWidget(this);
    auto* row = new QHBoxLayout(trailing);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    hex_ = new QLabel(trailing);
    hex_->setTextFormat(Qt::PlainText);
    hex_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::scheme().onSurfaceVariant.name()));
    row->addWidget(hex_);
    auto* chevron = new QLabel(trailing);
    chevron->setPixmap(MaterialIcons::pixmap(QStringLiteral("chevron_right"), Theme::scheme().onSurfaceVariant, 24,
                                             devicePixelRatioF()));
    row->addWidget(chevron);
    trailing->setAttribute(Qt::WA_TransparentForMouseEvents);
    setTrailingWidget(trailing);

    setColor(color);
    connect(this, &QAbstractButton::clicked, this, [this] { pick(); });
}

void ColorPickerField::setColor(const QColor& color)
{
    color_ = color;
    swatch_->setStyleSheet(QStringLiteral("background-color: rgba(%1, %2, %3, %4); border: 1px solid rgba(0, 0, 0, 66);"
                                          " border-radius: %5px;")
                               .arg(color.red())
                               .arg(color.green())
                               .arg(color.blue())
                               .arg(color.alpha())
                               .arg(kSwatch / 2));
    hex_->setText(colorToHex(color));
    setAccessibleDescription(hex_->text());
}

QCoro::Task<void> ColorPickerField::pick()
{
    QPointer<ColorPickerField> self(this);
    const std::optional<QColor> chosen = co_await pickColor(this, color_);
    if (!self || !chosen)
        co_return;
    if (onChanged_)
        onChanged_(*chosen);
}

QCoro::Task<std::optional<QColor>> pickColor(QWidget* context, QColor color)
{
    // Parented to the window, so that the field going away does not take the
    // awaited dialog with it.
    auto* dialog = new MessageDialog(context ? context->window() : nullptr, QStringLiteral("Choisir une couleur"));
    dialog->setMaximumWidth(QWIDGETSIZE_MAX);
    auto* picker = new EmbeddedColorPicker(color, dialog);
    auto working = std::make_shared<QColor>(color);
    QObject::connect(picker, &QColorDialog::currentColorChanged, dialog,
                     [working](const QColor& c) { *working = c; });

    auto* scroll = new QScrollArea(dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(picker);
    // As wide as the picker needs; it scrolls up and down in a short window.
    picker->ensurePolished();
    const QSize need = picker->layout() ? picker->layout()->totalMinimumSize() : picker->minimumSizeHint();
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumWidth(need.width() + scroll->verticalScrollBar()->sizeHint().width());
    scroll->setMinimumHeight(qMin(need.height(), 420));
    dialog->contentLayout()->addWidget(scroll);
    dialog->addButton(QStringLiteral("Annuler"), QDialog::Rejected);
    dialog->addButton(QStringLiteral("Valider"), QDialog::Accepted, true);
    // The dialog has a minimum width of its own, so its layout does not widen it.
    dialog->setMinimumWidth(dialog->layout()->totalMinimumSize().width());

    const int code = co_await awaitDialog(dialog);
    dialog->deleteLater();
    if (code != QDialog::Accepted)
        co_return std::nullopt;
    co_return *working;
}
