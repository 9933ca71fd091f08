/*
 * Offers a choice between dark and light whose value belongs to the owner. A click only reports
 * the wanted value through the callback; the selection moves when the owner answers with
 * setValue(). Construction, clicks and setValue() all go through refresh(), which derives the look
 * of both segments from the stored value.
 */
#include "widgets/module_theme_picker.h"

#include "ui/segmented_choice.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

const QString kDark = QStringLiteral("dark");
const QString kLight = QStringLiteral("light");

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
    dark_ = SegmentedChoice::makeSegment(QStringLiteral("Sombre"), this);
    light_ = SegmentedChoice::makeSegment(QStringLiteral("Clair"), this);
    segments->addWidget(dark_);
    segments->addWidget(light_);
    layout->addLayout(segments);
    label->setBuddy(dark_);

    // The segment flips its own check state (click, key or the accessible
    // "Toggle" action): refresh() puts the owner's value back before
    // reporting the choice.
    for (QPushButton* button : {dark_, light_}) {
        // Captured by value, since the loop variables are gone when the signal fires.
        const QString segmentValue = button == dark_ ? kDark : kLight;
        // The checked argument is ignored: a toggle in either direction, even on the segment
        // already selected, reports that segment's own value.
        connect(button, &QPushButton::toggled, this, [this, segmentValue] {
            refresh();
            // Calling an empty std::function would throw.
            if (onChanged_)
                onChanged_(segmentValue);
        });
    }

    note_ = new QLabel(note.value_or(QString()), this);
    note_->setTextFormat(Qt::PlainText);
    note_->setWordWrap(true);
    QFont noteFont = note_->font();
    noteFont.setPixelSize(11);  // small type, as the editors' other notes
    note_->setFont(noteFont);
    note_->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::scheme().onSurfaceVariant.name()));
    // A hidden label takes no room in the layout, so a picker without a note leaves no gap below.
    note_->setVisible(note.has_value());
    layout->addWidget(note_);

    refresh();
}

QString ModuleThemePicker::normalize(const std::optional<QString>& value)
{
    // An empty optional equals no string, so an absent value reads as dark, as does an unknown
    // one.
    return value == kLight ? kLight : kDark;
}

void ModuleThemePicker::setValue(std::optional<QString> value)
{
    // Stored as given and normalised only when shown; the callback is not called for a value set
    // by the owner.
    value_ = std::move(value);
    refresh();
}

// Matches the exact values only: unlike normalize(), an unknown one gives nullptr instead of the
// dark segment.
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
    // Restoring a check state would emit toggled and run the click handler again, reporting a
    // choice nobody made. Both blockers last until the function returns.
    const QSignalBlocker quietDark(dark_);
    const QSignalBlocker quietLight(light_);
    SegmentedChoice::styleSegment(dark_, QStringLiteral("dark_mode"), !light, SegmentedChoice::Place::First);
    SegmentedChoice::styleSegment(light_, QStringLiteral("light_mode"), light, SegmentedChoice::Place::Last);
}
