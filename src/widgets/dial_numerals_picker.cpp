/*
 * Keeps one fixed list of choices and builds a chip for each. A click only reports the chip's
 * value through the callback; the owner passes the accepted value to setValue(), and refresh()
 * then updates the selection. Chips and choices are matched by index.
 */
#include "widgets/dial_numerals_picker.h"

#include "ui/choice_chip.h"
#include "ui/flow_layout.h"
#include "ui/theme.h"

#include <QLabel>
#include <QVBoxLayout>

const QList<DialNumeralChoice>& dialNumeralChoices()
{
    // Built at the first call and kept for the whole run, so the returned reference stays valid.
    static const QList<DialNumeralChoice> choices{
        {QStringLiteral("all"), QStringLiteral("Tous")},
        {QStringLiteral("quarters"), QStringLiteral("12 · 3 · 6 · 9")},
        {QStringLiteral("roman"), QStringLiteral("Romains")},
        {QStringLiteral("none"), QStringLiteral("Aucun")},
    };
    return choices;
}

QString normalizeDialNumerals(const std::optional<QString>& value)
{
    for (const DialNumeralChoice& choice : dialNumeralChoices()) {
        // An empty optional equals no text, so a missing value also ends at the first choice,
        // "all".
        if (value == choice.value)
            return choice.value;
    }
    return dialNumeralChoices().first().value;
}

DialNumeralsPicker::DialNumeralsPicker(QString value, std::function<void(const QString&)> onChanged, QWidget* parent)
    : QWidget(parent), value_(std::move(value)), onChanged_(std::move(onChanged))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    auto* label = new QLabel(QStringLiteral("Chiffres sur le cadran"), this);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(12);  // the size of the editors' grey captions
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::scheme().onSurfaceVariant.name()));
    layout->addWidget(label);

    auto* chipsBox = new QWidget(this);
    auto* flow = new FlowLayout(chipsBox, 8, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const DialNumeralChoice& choice : dialNumeralChoices()) {
        auto* chip = new ChoiceChip(choice.label, QString(), chipsBox);
        const QString chipValue = choice.value;
        connect(chip, &QPushButton::clicked, this, [this, chipValue] {
            if (onChanged_)
                onChanged_(chipValue);
        });
        flow->addWidget(chip);
        // Must follow the order of dialNumeralChoices(): chip() and refresh() use an index from
        // that list in this one.
        chips_.append(chip);
    }
    layout->addWidget(chipsBox);
    label->setBuddy(chips_.first());
    refresh();
}

void DialNumeralsPicker::setValue(QString value)
{
    // The callback is not called here, so an owner may call setValue() from within it without a
    // loop.
    value_ = std::move(value);
    refresh();
}

ChoiceChip* DialNumeralsPicker::chip(const QString& value) const
{
    const QList<DialNumeralChoice>& choices = dialNumeralChoices();
    for (qsizetype i = 0; i < choices.size(); ++i) {
        if (choices[i].value == value)
            return chips_[i];
    }
    return nullptr;
}

void DialNumeralsPicker::refresh()
{
    const QList<DialNumeralChoice>& choices = dialNumeralChoices();
    // A value outside the list deselects all the chips, since it is compared as it stands and not
    // normalised.
    for (qsizetype i = 0; i < choices.size(); ++i)
        chips_[i]->setSelected(choices[i].value == value_);
}
