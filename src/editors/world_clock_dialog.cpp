/*
 * Edits the settings of a world clock item, in a rectangular or a round variant, with a painted
 * preview. The constructor reads the stored JSON into plain members, replacing missing or unusable
 * values with defaults, and builds controls around those members. Edits made through the methods
 * here change a member and then call changed(), while refresh() carries the members back to
 * captions, visibility and preview. settings() turns the same members into JSON again, and save()
 * hands that over under the type name of the variant.
 */
#include "editors/world_clock_dialog.h"

#include "editors/round_preview_frame.h"
#include "models/module_items.h"
#include "ui/choice_chip.h"
#include "ui/icon_button.h"
#include "ui/list_row.h"
#include "ui/material_icons.h"
#include "ui/switch_row.h"
#include "utils/color_utils.h"
#include "utils/json_members.h"
#include "widgets/color_picker_field.h"
#include "widgets/dial_numerals_picker.h"
#include "widgets/duration_field.h"
#include "widgets/light_dark_picker.h"
#include "widgets/mini_dial_painter.h"

#include <QAction>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace {

using Json = nlohmann::ordered_json;
using City = WorldClockDialog::City;

// These texts are both the values written to the settings and the ones compared with on loading,
// so changing one makes items already stored fall back to the default choice.
const QString kAnalog = QStringLiteral("analog");
const QString kDigital = QStringLiteral("digital");
const QString kScroll = QStringLiteral("scroll");
const QString kCompact = QStringLiteral("compact");
const QColor kMissingNote = QColor::fromRgba(0xFFE65100);
constexpr int kRoundDisc = 170;

Json text(const QString& value)
{
    // The JSON library has no conversion from QString, so the text goes in as a UTF-8 std::string.
    return Json(value.toStdString());
}

QColor withOpacity(QColor color, qreal opacity)
{
    // Multiplies the alpha already there instead of replacing it: a colour at 0.5 with opacity 0.7
    // ends at 0.35.
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

// What the dials of the preview show.
struct DialLook {
    QColor bg;
    QColor ink;
    QColor accent;
    QString style;
    QString numerals;
    // Read for the analog dial alone; the digital preview shows the same digits either way.
    bool seconds = false;
};

// The height a dial of size `s` takes: a square in analog style, half of it
// for the digits.
qreal dialHeight(const DialLook& look, qreal s)
{
    // Must agree with the box paintDial() draws the digits in, because the callers place the city
    // name and size the round block from this height.
    return look.style == kDigital ? s / 2 : s;
}

// A dial of size `s` with its top left corner at `at`.
void paintDial(QPainter* painter, const DialLook& look, const QPointF& at, qreal s)
{
    painter->save();
    // Moves the origin to the dial's corner, since both branches below draw from (0, 0). The save
    // and restore around it keep the shift, font and pen from leaking into the caller's painting.
    painter->translate(at);
    if (look.style == kDigital) {
        QFont font = RoundPreviewFrame::font(s / 2, 900);
        const QString digits = QStringLiteral("10:08");
        const qreal width = QFontMetricsF(font).horizontalAdvance(digits);
        // Shrinks the font in proportion when the digits are wider than the dial: at 40 pixels,
        // with a width of 100 for a dial of 80, it becomes 32. The conversion to int rounds down,
        // and qMax keeps the size at 1 or more, as Qt refuses a pixel size of zero.
        if (width > s && width > 0)
            font.setPixelSize(qMax(1, int(font.pixelSize() * s / width)));
        painter->setFont(font);
        painter->setPen(look.ink);
        painter->drawText(QRectF(0, 0, s, s / 2), Qt::AlignCenter, digits);
    } else {
        MiniDialPainter({.background = look.bg, .ink = look.ink, .accent = look.accent, .numerals = look.numerals,
                         .showSeconds = look.seconds})
            .paint(painter, QSizeF(s, s));
    }
    painter->restore();
}

// The rectangular preview: up to four clocks side by side above their city
// names, "+n" for the others.
class RowPreview : public QWidget {
public:
    explicit RowPreview(QWidget* parent) : QWidget(parent)
    {
        // Leaves 104 inside the margins of 8. The tallest column, a 72 dial with its gap of 4 and
        // a name line of 14.3, takes 90.3 of it.
        setFixedHeight(120);
        setAccessibleName(QStringLiteral("Aperçu"));
    }

    void setLook(const DialLook& look, const QStringList& names)
    {
        look_ = look;
        // With no city, a placeholder name keeps one clock in the preview instead of an empty box.
        names_ = names.isEmpty() ? QStringList{QStringLiteral("Ville")} : names;
        QStringList texts = names_.mid(0, 4);
        if (names_.size() > 4)
            texts.append(QStringLiteral("+%1").arg(names_.size() - 4));
        // The names are only painted, so assistive technology gets them through this description.
        // Six cities give the first four names and "+2", matching what is drawn.
        setAccessibleDescription(texts.join(QLatin1Char('\n')));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        RoundPreviewFrame::fillRoundedBox(&painter, rect(), look_.bg);

        const QRectF inner = QRectF(rect()).adjusted(8, 8, -8, -8);
        // One or two clocks get the larger dial; from three on it shrinks so that up to four fit
        // side by side.
        const qreal s = names_.size() < 3 ? 72 : 60;
        const int shown = int(qMin<qsizetype>(names_.size(), 4));
        const bool more = names_.size() > 4;
        const QFont nameFont = RoundPreviewFrame::font(11, 700);
        const QFont moreFont = RoundPreviewFrame::font(14, 700);
        // Meaningful only when `more` is true; for four names or fewer the number is zero or
        // negative, and the text is neither measured nor drawn.
        const QString moreText = QStringLiteral("+%1").arg(names_.size() - 4);
        const qreal moreWidth = more ? QFontMetricsF(moreFont).horizontalAdvance(moreText) : 0;
        const int cells = shown + (more ? 1 : 0);
        // A cell is the dial plus 12, or less when the row is too narrow. qMax avoids a division
        // by zero if a paint comes before the first setLook(), when there are no names yet.
        const qreal cellWidth = qMin<qreal>(s + 12, (inner.width() - moreWidth) / qMax(1, shown));
        const qreal used = shown * cellWidth + moreWidth;
        // The free width is shared equally before, between and after the cells, hence one gap more
        // than cells. With 400 inside, six names and a "+2" 20 wide: four cells of 72 use 308, and
        // the remaining 92 make six gaps of about 15.3.
        const qreal gap = (inner.width() - used) / (cells + 1);
        const qreal nameHeight = 11 * 1.3;
        const qreal columnHeight = dialHeight(look_, s) + 4 + nameHeight;
        const qreal top = inner.top() + (inner.height() - columnHeight) / 2;

        qreal x = inner.left() + gap;
        for (int i = 0; i < shown; ++i) {
            // Centres the dial in its cell: a 60 dial in a 72 cell starts 6 further right.
            paintDial(&painter, look_, QPointF(x + (cellWidth - s) / 2, top), s);
            painter.setFont(nameFont);
            painter.setPen(look_.ink);
            const QString name = QFontMetricsF(nameFont).elidedText(names_[i], Qt::ElideRight, cellWidth);
            painter.drawText(QRectF(x, top + dialHeight(look_, s) + 4, cellWidth, nameHeight), Qt::AlignCenter, name);
            x += cellWidth + gap;
        }
        if (more) {
            painter.setFont(moreFont);
            painter.setPen(withOpacity(look_.ink, 0.7));
            // x already stands past the last clock and its gap, so the text falls in the final
            // cell, centred over the full inner height.
            painter.drawText(QRectF(x, inner.top(), moreWidth, inner.height()), Qt::AlignCenter, moreText);
        }
    }

private:
    DialLook look_;
    QStringList names_;
};

} // namespace

QCoro::Task<std::optional<PlaylistItem>> WorldClockDialog::show(QWidget* context, std::optional<PlaylistItem> initial,
                                                                bool round)
{
    return run(new WorldClockDialog(std::move(initial), round, dialogParent(context)));
}

WorldClockDialog::WorldClockDialog(std::optional<PlaylistItem> initial, bool round, QWidget* parent)
    : InfoModuleDialog(parent, initial, round,
                       round ? QStringLiteral("Horloge mondiale ronde") : QStringLiteral("Horloge mondiale"))
{
    const Json& cfg = config();
    // Stored cities: maps with a zone text that is not empty.
    if (const auto stored = cfg.find("cities"); stored != cfg.end() && stored->is_array()) {
        for (const Json& entry : *stored) {
            const std::optional<QString> zone = jsonTextMember(entry, "zone");
            if (!entry.is_object() || !zone || zone->isEmpty())
                continue;
            // An entry without a name shows its zone instead, for example "Asia/Tokyo". The list
            // is not cut to kMaxCities here: a longer stored one is kept whole, and addCity()
            // merely refuses to extend it.
            cities_.append({jsonTextMember(entry, "name").value_or(*zone), *zone});
        }
    }
    // The starter cities are for a new item only. An existing item with no usable city opens
    // empty, and canSave() then refuses it until one is added.
    if (!initial && cities_.isEmpty()) {
        cities_ = {{QStringLiteral("Paris"), QStringLiteral("Europe/Paris")},
                   {QStringLiteral("New York"), QStringLiteral("America/New_York")},
                   {QStringLiteral("Pékin"), QStringLiteral("Asia/Shanghai")}};
    }
    // Any value other than "digital", a missing one included, means analog.
    style_ = jsonTextMember(cfg, "style") == kDigital ? kDigital : kAnalog;
    numerals_ = normalizeDialNumerals(jsonTextMember(cfg, "numerals"));
    dayNight_ = jsonBoolMember(cfg, "dayNight").value_or(true);
    // Without a stored value, seconds start on in the round variant and off in the rectangular
    // one.
    seconds_ = jsonBoolMember(cfg, "seconds").value_or(isRound());
    // These three fallbacks equal the dark colours in setTheme(), so a new item opens as the dark
    // theme; keep both places in step.
    bg_ = colorFromHex(jsonTextMember(cfg, "bg"), QColor::fromRgba(0xFF13324A));
    ink_ = colorFromHex(jsonTextMember(cfg, "ink"), Qt::white);
    accent_ = colorFromHex(jsonTextMember(cfg, "accent"), QColor::fromRgba(0xFFF4B331));
    roundLayout_ = jsonTextMember(cfg, "roundLayout") == kCompact ? kCompact : kScroll;
    qint64 perCity = 5;
    if (const auto it = cfg.find("perCity"); it != cfg.end() && it->is_number()) {
        // Held within a sane range before the conversion.
        const double value = it->get<double>();
        // NaN or infinity leaves the default of 5, and a fraction is rounded, so 7.6 fills the
        // field with 8. The limits of 2 and 60 are not applied here but in perCity(): a stored 500
        // is displayed as typed and counts as 60.
        if (std::isfinite(value))
            perCity = std::llround(std::clamp(value, -1e9, 1e9));
    }

    // refresh() casts preview_ back to one of these two classes according to isRound(), so the
    // same test has to decide which one is created.
    if (isRound()) {
        auto* frame = new RoundPreviewFrame(content(), kRoundDisc, 10);
        preview_ = frame;
        form()->addWidget(frame, 0, Qt::AlignHCenter);
    } else {
        preview_ = new RowPreview(content());
        form()->addWidget(preview_);
    }
    QLabel* note = addNote(isRound() ? QStringLiteral("Une grande horloge à la fois : les villes défilent, avec des points "
                                                   "pour savoir où l'on en est.")
                                  : QStringLiteral("De 1 à 4 horloges côte à côte, 5 ou 6 sur deux lignes. Heure d'été "
                                                   "et décalages gérés par l'écran, même sans Internet."));
    note->setAlignment(Qt::AlignHCenter);

    // Created empty; refresh() writes the count into it.
    citiesCaption_ = addCaption(QString());
    // The city rows get a widget of their own so that rebuildCityRows() can empty its layout
    // without touching the rest of the form.
    cityRowsBox_ = new QWidget(content());
    auto* cityRows = new QVBoxLayout(cityRowsBox_);
    cityRows->setContentsMargins(0, 0, 0, 0);
    cityRows->setSpacing(2);
    form()->addWidget(cityRowsBox_);

    searchLabel_ = new QLabel(content());
    searchLabel_->setTextFormat(Qt::PlainText);
    search_ = new QLineEdit(content());
    search_->setPlaceholderText(QStringLiteral("Ex. Montréal, Tokyo, Dubaï"));
    QAction* searchIcon = search_->addAction(MaterialIcons::icon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    searchIcon->setText(QStringLiteral("Rechercher une ville"));
    searchLabel_->setBuddy(search_);
    auto* searchBox = new QVBoxLayout;
    searchBox->setSpacing(2);
    searchBox->addWidget(searchLabel_);
    searchBox->addWidget(search_);
    form()->addLayout(searchBox);
    // The suggestions are rebuilt before changed(), because refresh() reads them to choose between
    // the list and the note about a missing city.
    connect(search_, &QLineEdit::textChanged, this, [this] {
        rebuildSuggestions();
        changed();
    });
    suggestionsBox_ = new QWidget(content());
    auto* suggestionRows = new QVBoxLayout(suggestionsBox_);
    suggestionRows->setContentsMargins(0, 0, 0, 0);
    suggestionRows->setSpacing(0);
    form()->addWidget(suggestionsBox_);
    missing_ = makeNote(QStringLiteral("Ville absente de la liste : choisissez une grande ville du même pays (même heure)."),
                        content(), 12);
    missing_->setStyleSheet(QStringLiteral("color: %1;").arg(kMissingNote.name()));
    form()->addWidget(missing_);

    addCaption(QStringLiteral("Style"));
    // styleChip() finds the chips by position, analog first and digital second, so this order
    // matters.
    styleChips_ = addChips({{QStringLiteral("Aiguilles"), kAnalog}, {QStringLiteral("Chiffres"), kDigital}}, &style_);
    analogRows_ = beginSection();
    numeralsPicker_ = addDialNumerals(&numerals_);
    endSection();
    dayNightSwitch_ = addSwitch(QStringLiteral("Soleil / lune (jour ou nuit)"), QString(), &dayNight_);
    // Both switches are bound to seconds_, and refresh() shows the one whose wording suits the
    // style. The choice therefore survives a change of style.
    handSwitch_ = addSwitch(QStringLiteral("Trotteuse"), QString(), &seconds_);
    secondsSwitch_ = addSwitch(QStringLiteral("Secondes"), QString(), &seconds_);
    themePicker_ = new LightDarkPicker(themeValue(), [this](const QString& theme) { setTheme(theme); }, content());
    form()->addWidget(themePicker_);
    if (!round)
        addHeaderOptions();
    bgRow_ = addColorRow(QStringLiteral("Fond"), &bg_);
    inkRow_ = addColorRow(QStringLiteral("Aiguilles, chiffres et textes"), &ink_);
    accentRow_ = addColorRow(QStringLiteral("Trotteuse et détails"), &accent_);
    if (isRound()) {
        addCaption(QStringLiteral("Plusieurs villes sur l’écran rond"));
        // layoutChip() relies on this order: scrolling first, compact second.
        layoutChips_ = addChips({{QStringLiteral("Une à la fois (défilement)"), kScroll},
                                 {QStringLiteral("Villes secondaires en réduit"), kCompact}},
                                &roundLayout_);
        perCityRows_ = beginSection();
        perCity_ = addTextRow(QStringLiteral("Chaque ville reste affichée (secondes)"), QString(),
                              QString::number(perCity), QStringLiteral("De 2 à 60 secondes"));
        // A hint for on-screen keyboards only. Other characters can still be entered, which is why
        // perCity() has to cope with text that is not a number.
        perCity_->setInputMethodHints(Qt::ImhDigitsOnly);
        endSection();
    }
    addModuleDurationRow(kDefaultDuration);
    // Kept at the end because refresh() uses controls from the whole form without null checks,
    // apart from the per-city section.
    rebuildSuggestions();
    changed();
}

qint64 WorldClockDialog::perCity() const
{
    // The field exists in the round variant alone; without it the result is 5. Typed values of 1,
    // 90 and "abc" give 2, 60 and 5.
    const std::optional<qint64> typed = perCity_ ? DurationField::readWholeNumber(perCity_->text()) : std::nullopt;
    return std::clamp<qint64>(typed.value_or(5), 2, 60);
}

QString WorldClockDialog::themeValue() const
{
    // The theme is not stored but read off the background, so picking a background by hand can
    // also move the theme picker. Each preset background in setTheme() must stay on its own side
    // of 0.5, or choosing it would select the opposite theme.
    return relativeLuminance(bg_) > 0.5 ? QStringLiteral("light") : QStringLiteral("dark");
}

void WorldClockDialog::setTheme(const QString& theme)
{
    // Replaces all three colours, including ones picked by hand. Any text other than "light" gives
    // the dark set.
    if (theme == QLatin1String("light")) {
        bg_ = QColor::fromRgba(0xFFF3F5F8);
        ink_ = QColor::fromRgba(0xFF14324F);
        accent_ = QColor::fromRgba(0xFFD9822B);
    } else {
        bg_ = QColor::fromRgba(0xFF13324A);
        ink_ = Qt::white;
        accent_ = QColor::fromRgba(0xFFF4B331);
    }
    changed();
}

void WorldClockDialog::addCity(const WorldCityChoice& choice)
{
    if (cities_.size() >= kMaxCities)
        return;
    // Appended before the search is cleared, because clearing runs the textChanged handler at once
    // and its changed() should already see the new city.
    cities_.append({choice.city, choice.zone});
    search_->clear();  // rebuilds the suggestions and calls changed()
    // Still needed after clear(): a field that is already empty emits no textChanged, for instance
    // when a city is added without a search.
    changed();
}

void WorldClockDialog::removeCity(int row)
{
    if (row < 0 || row >= cities_.size())
        return;
    cities_.removeAt(row);
    changed();
}

void WorldClockDialog::moveCity(int row, int by)
{
    const int to = row + by;
    // Both ends are checked because swapItemsAt() requires valid indexes. Moving row 0 by -1 gives
    // -1 and does nothing. The two rows trade places, which equals a move only for steps of one.
    if (row < 0 || row >= cities_.size() || to < 0 || to >= cities_.size())
        return;
    cities_.swapItemsAt(row, to);
    changed();
}

IconButton* WorldClockDialog::cityButton(int row, const QString& tooltip) const
{
    if (row < 0 || row >= cityButtons_.size())
        return nullptr;
    // Buttons are told apart by their tooltip text, so rewording one in rebuildCityRows() changes
    // what callers must pass. The pointer is good only until the rows are next rebuilt.
    for (IconButton* button : cityButtons_[row]) {
        if (button->toolTip() == tooltip)
            return button;
    }
    return nullptr;
}

ChoiceChip* WorldClockDialog::styleChip(const QString& style) const
{
    return style == kAnalog ? styleChips_.value(0) : style == kDigital ? styleChips_.value(1) : nullptr;
}

ChoiceChip* WorldClockDialog::layoutChip(const QString& layout) const
{
    // The rectangular variant creates no layout chips; value() then returns a null pointer instead
    // of reading past the end.
    return layout == kScroll ? layoutChips_.value(0) : layout == kCompact ? layoutChips_.value(1) : nullptr;
}

SwitchRow* WorldClockDialog::secondsSwitch() const
{
    return style_ == kDigital ? secondsSwitch_ : handSwitch_;
}

ColorPickerField* WorldClockDialog::colorRow(const QString& key) const
{
    if (key == QLatin1String("bg"))
        return bgRow_;
    if (key == QLatin1String("ink"))
        return inkRow_;
    if (key == QLatin1String("accent"))
        return accentRow_;
    return nullptr;
}

void WorldClockDialog::rebuildCityRows()
{
    auto* layout = static_cast<QVBoxLayout*>(cityRowsBox_->layout());
    // takeAt() hands over the layout item, which must be deleted here; the widget it refers to is
    // separate and goes on its own.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Deletion waits for the event loop, since the click being handled may come from a
            // button in this very row. Hiding keeps the old row from showing beside the new ones
            // until then.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // The stored pointers belong to rows on their way out, so they are dropped before new ones are
    // added.
    cityButtons_.clear();
    for (int i = 0; i < cities_.size(); ++i) {
        auto* row = new QWidget(cityRowsBox_);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        auto* name = new QLabel(cities_[i].name, row);
        name->setTextFormat(Qt::PlainText);
        QFont f = name->font();
        f.setWeight(QFont::DemiBold);
        name->setFont(f);
        line->addWidget(name, 1);
        auto* up = new IconButton(QStringLiteral("arrow_upward"), QStringLiteral("Monter"), row);
        auto* down = new IconButton(QStringLiteral("arrow_downward"), QStringLiteral("Descendre"), row);
        auto* remove = new IconButton(QStringLiteral("close"), QStringLiteral("Retirer"), row);
        // Which city each button acts on, for assistive technology.
        for (IconButton* button : {up, down, remove})
            button->setAccessibleDescription(cities_[i].name);
        // The first city cannot go up nor the last one down; a single city has both buttons
        // disabled.
        up->setEnabled(i > 0);
        down->setEnabled(i < cities_.size() - 1);
        // The handlers keep the row number, not the city. That holds because refresh() rebuilds
        // the rows whenever the list differs from the one shown.
        connect(up, &QAbstractButton::clicked, this, [this, i] { moveCity(i, -1); });
        connect(down, &QAbstractButton::clicked, this, [this, i] { moveCity(i, 1); });
        connect(remove, &QAbstractButton::clicked, this, [this, i] { removeCity(i); });
        line->addWidget(up);
        line->addWidget(down);
        line->addWidget(remove);
        layout->addWidget(row);
        cityButtons_.append({up, down, remove});
    }
    // Remembers what the rows show, for refresh() to compare with. The flag covers the first pass,
    // when an empty list would equal the empty snapshot and no build would be recorded.
    shownCities_ = cities_;
    citiesShown_ = true;
}

void WorldClockDialog::rebuildSuggestions()
{
    suggestions_ = WorldCityChoice::search(search_->text());
    auto* layout = static_cast<QVBoxLayout*>(suggestionsBox_->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            // Deferred for the same reason as the city rows: a click on a suggestion runs
            // addCity(), which clears the search and comes back here while that row is still
            // emitting its signal.
            w->deleteLater();
        }
        delete item;
    }
    suggestionRows_.clear();
    for (const WorldCityChoice& choice : std::as_const(suggestions_)) {
        auto* row = new ListRow(QStringLiteral("add_location"), choice.city, choice.country, suggestionsBox_);
        alignRow(row);
        // The choice is captured by value because suggestions_ is replaced during the click that
        // uses it.
        connect(row, &QAbstractButton::clicked, this, [this, choice] { addCity(choice); });
        layout->addWidget(row);
        suggestionRows_.append(row);
    }
}

WorldClockDialog::Json WorldClockDialog::settings() const
{
    // Starts from the stored configuration so that keys this editor does not know are carried
    // over.
    Json s = config();
    // The list is built afresh from cities_, in the order displayed, with just a name and a zone
    // for each city.
    Json list = Json::array();
    for (const City& city : cities_)
        list.push_back(Json{{"name", city.name.toStdString()}, {"zone", city.zone.toStdString()}});
    s["cities"] = std::move(list);
    s["style"] = text(style_);
    s["numerals"] = text(numerals_);
    s["dayNight"] = dayNight_;
    s["seconds"] = seconds_;
    s["bg"] = text(colorToHex(bg_));
    s["ink"] = text(colorToHex(ink_));
    s["accent"] = text(colorToHex(accent_));
    if (isRound()) {
        s["perCity"] = perCity();
        s["roundLayout"] = text(roundLayout_);
    } else {
        // These two keys have a meaning in the round variant only. Erasing a key that is absent
        // does nothing.
        s.erase("perCity");
        s.erase("roundLayout");
    }
    return s;
}

bool WorldClockDialog::canSave() const
{
    return !cities_.isEmpty();
}

void WorldClockDialog::refresh()
{
    // Rows are rebuilt only when the list has changed, so typing a search or changing a colour
    // leaves the buttons, and any focus on them, in place.
    if (!citiesShown_ || shownCities_ != cities_)
        rebuildCityRows();
    citiesCaption_->setText(QStringLiteral("Villes (%1 sur %2)").arg(cities_.size()).arg(kMaxCities));
    const bool full = cities_.size() >= kMaxCities;
    searchLabel_->setText(full ? QStringLiteral("6 villes au plus") : QStringLiteral("Ajouter une ville…"));
    search_->setAccessibleName(searchLabel_->text());
    // At six cities the search is disabled and its label states the limit; removing a city enables
    // it again.
    search_->setEnabled(!full);
    suggestionsBox_->setVisible(!suggestions_.isEmpty());
    // Shown for a search that finds nothing, but not for an empty or blank field.
    missing_->setVisible(!search_->text().trimmed().isEmpty() && suggestions_.isEmpty());

    const bool digital = style_ == kDigital;
    analogRows_->setVisible(!digital);
    handSwitch_->setVisible(!digital);
    secondsSwitch_->setVisible(digital);
    themePicker_->setValue(themeValue());
    const bool scroll = roundLayout_ == kScroll;
    // Null in the rectangular variant, which has no per-city time.
    if (perCityRows_)
        perCityRows_->setVisible(scroll);
    // The advice makes sense only if cities take turns: round, scrolling and at least two of them.
    // Four cities at 5 seconds each ask for at least 20 seconds.
    const bool hint = isRound() && scroll && cities_.size() >= 2;
    durationHelp()->setText(hint ? QStringLiteral("Au moins %1 s pour voir toutes les villes").arg(perCity() * cities_.size())
                                 : QString());
    durationHelp()->setVisible(hint);

    // The preview.
    const DialLook look{.bg = bg_, .ink = ink_, .accent = accent_, .style = style_, .numerals = numerals_,
                        .seconds = seconds_};
    QStringList names;
    for (const City& city : cities_)
        names.append(city.name);
    if (!isRound()) {
        static_cast<RowPreview*>(preview_)->setLook(look, names);
        return;
    }
    RoundPreviewFace face;
    face.background = bg_;
    // A lone city has nothing to show in reduced form, so it gets the full-size dial even in
    // compact layout.
    const bool compact = roundLayout_ == kCompact && names.size() >= 2;
    const qreal s = compact ? 80 : 100;
    // The painter function captures its values by copy because it runs after refresh() has
    // returned, when `look` no longer exists.
    face.lines.append({.blockSize = QSizeF(s, dialHeight(look, s)),
                       .paintBlock = [look, s](QPainter* p, const QRectF& box) { paintDial(p, look, box.topLeft(), s); },
                       .blockName = digital ? QStringLiteral("10:08") : QStringLiteral("Cadran 10:08:32")});
    face.lines.append({.text = names.isEmpty() ? QStringLiteral("Ville") : names.first().toUpper(),
                       .font = RoundPreviewFrame::font(10, 900, 1),
                       .color = ink_,
                       .spaceBefore = 4});
    if (compact) {
        // At most three secondary cities, the second to the fourth, appear in the preview; a fifth
        // or sixth is left out.
        const QStringList others = names.mid(1, 3);
        const QFont timeFont = RoundPreviewFrame::font(11, 900);
        const QFont nameFont = RoundPreviewFrame::font(8);
        qreal natural = 0;
        for (const QString& name : others)
            natural += qMax(QFontMetricsF(timeFont).horizontalAdvance(QStringLiteral("--:--")),
                            QFontMetricsF(nameFont).horizontalAdvance(name))
                + 8;
        // Each cell is as wide as its time or its name, whichever is larger, plus 8. If the sum
        // exceeds 120 the whole row is scaled down: 150 gives 0.8, so the block is 120 wide and
        // 22.8 × 0.8 = 18.24 high.
        const qreal scale = natural > 120 ? 120 / natural : 1;
        const qreal height = (11 + 8) * 1.2 * scale;
        const QColor ink = ink_;
        face.lines.append({.spaceBefore = 4,
                           .blockSize = QSizeF(natural * scale, height),
                           .paintBlock =
                               [others, timeFont, nameFont, scale, ink](QPainter* p, const QRectF& box) {
                                   p->save();
                                   p->translate(box.topLeft());
                                   // Scaling comes after the move to the box, so the drawing below
                                   // can use unscaled sizes and still end at the reserved width.
                                   p->scale(scale, scale);
                                   qreal x = 0;
                                   for (const QString& name : others) {
                                       // The same formula as in the measurement above. If one
                                       // changes without the other, the cells no longer fill the
                                       // reserved block exactly.
                                       const qreal w = qMax(QFontMetricsF(timeFont).horizontalAdvance(QStringLiteral("--:--")),
                                                            QFontMetricsF(nameFont).horizontalAdvance(name))
                                           + 8;
                                       p->setFont(timeFont);
                                       p->setPen(ink);
                                       p->drawText(QRectF(x, 0, w, 11 * 1.2), Qt::AlignCenter, QStringLiteral("--:--"));
                                       p->setFont(nameFont);
                                       p->setPen(withOpacity(ink, 0.8));
                                       p->drawText(QRectF(x, 11 * 1.2, w, 8 * 1.2), Qt::AlignCenter, name);
                                       x += w;
                                   }
                                   p->restore();
                               },
                           .blockName = others.join(QStringLiteral(" · "))});
    } else if (names.size() >= 2) {
        const int count = int(names.size());
        const QColor ink = ink_;
        const QColor accent = accent_;
        // One dot per city in steps of 9: three cities take 27, with centres at 4.5, 13.5 and
        // 22.5. The first has the accent colour, as the dial above shows the first city.
        face.lines.append({.spaceBefore = 6,
                           .blockSize = QSizeF(9.0 * count, 9),
                           .paintBlock =
                               [count, ink, accent](QPainter* p, const QRectF& box) {
                                   p->save();
                                   p->setPen(Qt::NoPen);
                                   for (int i = 0; i < count; ++i) {
                                       p->setBrush(i == 0 ? accent : withOpacity(ink, 0.35));
                                       p->drawEllipse(QPointF(box.left() + 4.5 + 9 * i, box.top() + 4.5), 2.5, 2.5);
                                   }
                                   p->restore();
                               },
                           .blockName = QStringLiteral("%1 points").arg(count)});
    }
    static_cast<RoundPreviewFrame*>(preview_)->setFace(std::move(face));
}

void WorldClockDialog::save()
{
    // The variant fixes the type name, and settings() has already kept or removed the round-only
    // keys by the same test.
    finishModule(settings(), isRound() ? QStringLiteral("round_world_clock") : QStringLiteral("world_clock"));
}
