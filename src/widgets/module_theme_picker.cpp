#include "widgets/module_theme_picker.h"

#include "ui/material_icons.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

const QString kDark = QStringLiteral("dark");
const QString kLight = QStringLiteral("light");

QPushButton* makeSegment(const QString& label, QWidget* parent)
{
    auto* button = new QPushButton(label, parent);
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAccessibleName(label);
    button->setIconSize(QSize(18, 18));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

void styleSegment(QPushButton* button, const QString& iconName, bool selected, bool first)
{
    const ColorScheme& s = Theme::scheme();
    button->setChecked(selected);
    button->setIcon(MaterialIcons::icon(iconName, selected ? s.onSecondaryContainer : s.onSurface));
    const QString corners = first ? QStringLiteral("border-top-left-radius: 20px; border-bottom-left-radius: 20px;")
                                  : QStringLiteral("border-top-right-radius: 20px; border-bottom-right-radius: 20px;"
                                                   " border-left: none;");
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid %3; %4"
                                         " padding: 8px 12px; min-height: 22px; }"
                                         "QPushButton:focus { border: 2px solid %5; }")
                              .arg(selected ? s.secondaryContainer.name() : QStringLiteral("transparent"),
                                   selected ? s.onSecondaryContainer.name() : s.onSurface.name(), s.outline.name(),
                                   corners, s.secondary.name()));
}

} // namespace

ModuleThemePicker::ModuleThemePicker(std::optional<QString> value, std::function<void(const QString&)> onChanged,
                                     std::optional<QString> note, QWidget* parent)
    : QWidget(parent), value_(std::move(value)), onChanged_(std::move(onChanged))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* label = new QLabel(QStringLiteral("Thème"), this);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(14);
    f.setWeight(QFont::Medium);
    label->setFont(f);
    layout->addWidget(label);

    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    dark_ = makeSegment(QStringLiteral("Sombre"), this);
    light_ = makeSegment(QStringLiteral("Clair"), this);
    segments->addWidget(dark_);
    segments->addWidget(light_);
    layout->addLayout(segments);
    label->setBuddy(dark_);

    // The segment flips its own check state (click, key or the accessible
    // "Toggle" action): refresh() puts the owner's value back before
    // reporting the choice.
    for (QPushButton* button : {dark_, light_}) {
        const QString segmentValue = button == dark_ ? kDark : kLight;
        connect(button, &QPushButton::toggled, this, [this, segmentValue] {
            refresh();
            if (onChanged_)
                onChanged_(segmentValue);
        });
    }

    note_ = new QLabel(note.value_or(QString()), this);
    note_->setTextFormat(Qt::PlainText);
    note_->setWordWrap(true);
    QFont noteFont = note_->font();
    noteFont.setPointSizeF(11);
    note_->setFont(noteFont);
    note_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::scheme().onSurfaceVariant.name()));
    note_->setVisible(note.has_value());
    layout->addWidget(note_);

    refresh();
}

QString ModuleThemePicker::normalize(const std::optional<QString>& value)
{
    return value == kLight ? kLight : kDark;
}

void ModuleThemePicker::setValue(std::optional<QString> value)
{
    value_ = std::move(value);
    refresh();
}

QPushButton* ModuleThemePicker::segment(const QString& value) const
{
    if (value == kDark)
        return dark_;
    if (value == kLight)
        return light_;
    return nullptr;
}

void ModuleThemePicker::refresh()
{
    const bool light = normalize(value_) == kLight;
    const QSignalBlocker quietDark(dark_);
    const QSignalBlocker quietLight(light_);
    styleSegment(dark_, QStringLiteral("dark_mode"), !light, true);
    styleSegment(light_, QStringLiteral("light_mode"), light, false);
}
