/*
 * Edits a weather item: city, units, duration, theme and an optional background colour. The
 * constructor copies the initial item's fields into members, or starts from defaults, and builds
 * the rows that change them. A change leads to changed(), and refresh() then brings the widgets in
 * line with the members. The city is the exception: it lives in the WeatherCityField and is read
 * from there by canSave() and save().
 */
#include "editors/weather_item_dialog.h"

#include "editors/bound_theme_picker.h"
#include "editors/weather_city_field.h"
#include "ui/switch_row.h"
#include "utils/color_utils.h"
#include "widgets/module_theme_picker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// These strings are at once the values stored in the item and the data of the combo box entries,
// so the two need no translation.
const QString kMetric = QStringLiteral("metric");
const QString kImperial = QStringLiteral("imperial");

} // namespace

QCoro::Task<std::optional<PlaylistItem>> WeatherItemDialog::show(QWidget* context,
                                                                 std::optional<PlaylistItem> initial)
{
    return run(new WeatherItemDialog(std::move(initial), dialogParent(context)));
}

WeatherItemDialog::WeatherItemDialog(std::optional<PlaylistItem> initial, QWidget* parent)
    : ItemEditorDialog(parent, initial,
                       {.title = initial ? QStringLiteral("Modifier la météo") : QStringLiteral("Ajouter la météo"),
                        .contentWidth = 400})
{
    const PlaylistItem::Fields f = initial ? initial->fields() : PlaylistItem::Fields{};
    // Units that are missing or unknown fall back to metric; only an exact "imperial" selects the
    // other.
    units_ = f.units == kImperial ? kImperial : kMetric;
    theme_ = ModuleThemePicker::normalize(f.theme);
    // Whether a colour is in use is kept apart from the colour itself, so switching the option off
    // and on again does not lose the colour.
    customBg_ = f.bgColor.has_value();
    bgColor_ = colorFromHex(f.bgColor, QColor::fromRgba(0xFF4A90D9));

    QWidget* owner = content();
    city_ = new WeatherCityField(f.city, owner);
    form()->addWidget(city_);
    connect(city_, &WeatherCityField::changed, this, [this] { changed(); });

    auto* unitsRow = new QHBoxLayout;
    auto* unitsCaption = new QLabel(QStringLiteral("Unités : "), owner);
    unitsCaption->setTextFormat(Qt::PlainText);
    unitsBox_ = new QComboBox(owner);
    unitsBox_->addItem(QStringLiteral("Celsius (°C)"), kMetric);
    unitsBox_->addItem(QStringLiteral("Fahrenheit (°F)"), kImperial);
    unitsBox_->setAccessibleName(QStringLiteral("Unités"));
    unitsCaption->setBuddy(unitsBox_);
    unitsRow->addWidget(unitsCaption);
    unitsRow->addWidget(unitsBox_);
    unitsRow->addStretch(1);
    form()->addLayout(unitsRow);
    // Connected after the entries are added, because the first addItem() already changes the
    // current index. The comparison with units_ stops refresh() from setting off a new round:
    // opening an imperial item moves the box from 0 to 1, the value equals units_ and nothing more
    // happens.
    connect(unitsBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
        const QString value = index < 0 ? kMetric : unitsBox_->itemData(index).toString();
        if (value == units_)
            return;
        units_ = value;
        changed();
    });

    addDurationRow({.label = QStringLiteral("Durée (secondes)"), .fallback = kDefaultDuration});

    // The picker gets the address of theme_ and the switch and colour row below get theirs, so
    // these members must live as long as the rows.
    themePicker_ = makeBoundThemePicker(
        &theme_, [this] { changed(); },
        QStringLiteral("La photo de la ville reste affichée ; une couleur de fond choisie ci-dessous reste "
                       "prioritaire."),
        owner);
    form()->addWidget(themePicker_);

    bgSwitch_ = addSwitch(QStringLiteral("Couleur de fond personnalisée"),
                          QStringLiteral("Sinon, l'écran choisit automatiquement une couleur selon la météo du moment "
                                         "(ciel bleu, gris pluvieux…)."),
                          &customBg_);
    bgSection_ = beginSection();
    addColorRow(QStringLiteral("Couleur de fond"), &bgColor_);
    endSection();
    addNote(QStringLiteral("L'écran récupère lui-même la météo actuelle, régulièrement — pas besoin de renvoyer le "
                           "programme pour la garder à jour."));
    form()->addStretch(1);
    // Runs once the widgets exist, since refresh() uses the units box, the theme picker and the
    // background section.
    changed();
    city_->queryField()->setFocus();
}

QString WeatherItemDialog::effectiveCity() const
{
    return city_->effectiveCity();
}

bool WeatherItemDialog::canSave() const
{
    // The typed text comes back trimmed, so a field holding just spaces cannot be saved. A town
    // need not have been picked from the matches.
    return !effectiveCity().isEmpty();
}

void WeatherItemDialog::refresh()
{
    // The indexes follow the order in which the entries were added: metric is 0 and imperial is 1.
    unitsBox_->setCurrentIndex(units_ == kImperial ? 1 : 0);
    themePicker_->setValue(theme_);
    bgSection_->setVisible(customBg_);
}

void WeatherItemDialog::save()
{
    // bgColor_ holds a colour even when the switch is off, so customBg_ decides whether it is
    // written; without it the item carries no colour and the screen picks one.
    finishWith(PlaylistItem::weather({.id = initialId(),
                                      .durationSec = durationSec(),
                                      .bgColor = customBg_ ? std::optional<QString>(colorToHex(bgColor_))
                                                           : std::nullopt,
                                      .city = effectiveCity(),
                                      .units = units_,
                                      .theme = theme_}));
}
