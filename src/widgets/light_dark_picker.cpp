/*
 * Shows the choice between the light and the dark theme as two chips, and reports clicks without
 * changing its own value. A click goes out through the callback; the selection moves only when
 * setValue() is called, which stores the value and redraws both chips through refresh().
 */
#include "widgets/light_dark_picker.h"

#include "ui/choice_chip.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

const QString kLight = QStringLiteral("light");
const QString kDark = QStringLiteral("dark");

} // namespace

LightDarkPicker::LightDarkPicker(std::optional<QString> value, std::function<void(const QString&)> onChanged,
                                 QWidget* parent)
    : QWidget(parent), value_(std::move(value)), onChanged_(std::move(onChanged))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    auto* label = new QLabel(QStringLiteral("Thème"), this);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(12);  // the size of the editors' grey captions
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::scheme().onSurfaceVariant.name()));
    row->addWidget(label);

    light_ = new ChoiceChip(QStringLiteral("Clair"), QStringLiteral("light_mode"), this);
    dark_ = new ChoiceChip(QStringLiteral("Foncé"), QStringLiteral("dark_mode"), this);
    for (ChoiceChip* chip : {light_, dark_}) {
        // Captured by copy, since the lambda runs long after this loop variable is gone.
        const QString chipValue = chip == light_ ? kLight : kDark;
        connect(chip, &QPushButton::clicked, this, [this, chipValue] {
            // An empty std::function throws when called, so a picker built without a callback
            // ignores clicks.
            if (onChanged_)
                onChanged_(chipValue);
        });
        row->addWidget(chip);
    }
    row->addStretch(1);
    label->setBuddy(light_);
    refresh();
}

void LightDarkPicker::setValue(std::optional<QString> value)
{
    value_ = std::move(value);
    refresh();
}

ChoiceChip* LightDarkPicker::chip(const QString& value) const
{
    if (value == kLight)
        return light_;
    if (value == kDark)
        return dark_;
    return nullptr;
}

void LightDarkPicker::refresh()
{
    // An unset optional equals no string, so with no value both chips are deselected.
    light_->setSelected(value_ == kLight);
    dark_->setSelected(value_ == kDark);
}
