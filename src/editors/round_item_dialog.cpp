/*
 * Edits a round clock or a round weather item, with one of two forms built according to the raw
 * type. The constructor unpacks the stored configuration into members; input handlers change those
 * members and call refresh(), which brings the widgets, the save button and the preview in line
 * with them. On saving, settings() merges members and text fields into a copy of the stored
 * configuration and save() makes the item from it. checkCity() runs asynchronously beside this: it
 * looks up the typed town, may ask which one is meant, and touches the dialog afterwards only if
 * it is still open.
 */
#include "editors/round_item_dialog.h"

#include "models/module_items.h"
#include "services/weather_geocoding_api.h"
#include "ui/choice_chip.h"
#include "ui/dialogs.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/material_icons.h"
#include "ui/switch_row.h"
#include "utils/color_utils.h"
#include "widgets/color_picker_field.h"
#include "widgets/dial_numerals_picker.h"
#include "widgets/mini_dial_painter.h"
#include "editors/round_preview_frame.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

using Json = nlohmann::ordered_json;

const QColor kClockBackground = QColor::fromRgba(0xFF0E2740);
const QColor kWeatherBackground = QColor::fromRgba(0xFF1B4F86);
const QColor kDefaultAccent = QColor::fromRgba(0xFFF4B331);
const QColor kNoteColor = QColor::fromRgba(0xFF3D4C58);
// Starting at 100 keeps the towns clear of the usual dialog codes 0 (rejected) and 1 (accepted);
// the town at index 2 closes the dialog with 102.
constexpr int kFirstCity = 100;  // result code of the first town of the choice

// The stored value of `key` when it is a text, empty or not.
std::optional<QString> textOf(const Json& cfg, const char* key)
{
    const auto it = cfg.find(key);
    // A value of another type counts as absent, since get<std::string>() would throw on it.
    if (it == cfg.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// Only a real JSON boolean is taken: a missing key, the number 1 or the text "true" all give the
// fallback.
bool boolOf(const Json& cfg, const char* key, bool fallback)
{
    const auto it = cfg.find(key);
    return it != cfg.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

Json text(const QString& value)
{
    return Json(value.toStdString());
}

// The choice "Quelle ville ?": one row per town; completes with the index of
// the town tapped, none when dismissed.
QCoro::Task<std::optional<qsizetype>> chooseCity(QWidget* parent, const QList<CityCandidate>& cities)
{
    // cities is a reference that is read again after the await, so the caller must keep the list
    // alive until this completes; checkCity() holds it in its own frame.
    auto* dialog = new MessageDialog(parent, QStringLiteral("Quelle ville ?"));
    for (qsizetype i = 0; i < cities.size(); ++i) {
        auto* row = new ListRow(QString(), cities[i].displayLabel(), QString(), dialog);
        QObject::connect(row, &QAbstractButton::clicked, dialog, [dialog, i] { dialog->done(kFirstCity + int(i)); });
        dialog->contentLayout()->addWidget(row);
    }
    const int code = co_await awaitDialog(dialog);
    dialog->deleteLater();
    // A code outside the towns' range, such as 0 on dismissal, means no choice. With three towns,
    // 102 gives index 2 and 103 is refused.
    if (code >= kFirstCity && code - kFirstCity < cities.size())
        co_return qsizetype(code - kFirstCity);
    co_return std::nullopt;
}

} // namespace

QCoro::Task<std::optional<PlaylistItem>> RoundItemDialog::show(QWidget* context, QString rawType,
                                                               std::optional<PlaylistItem> initial)
{
    // Parented to the window, so that the caller's widget going away does not
    // take the awaited dialog with it.
    auto* dialog = new RoundItemDialog(std::move(rawType), std::move(initial), dialogParent(context));
    return run(dialog);
}

// The base is built first, from rawType and a copy of initial, before both are moved into members.
// cfg_ therefore reads initial_ and not the moved-from parameter, and needs initial_ to be
// initialised before it.
RoundItemDialog::RoundItemDialog(QString rawType, std::optional<PlaylistItem> initial, QWidget* parent)
    : RoundDialogBase(parent,
                      (initial ? QString() : QStringLiteral("Ajouter : "))
                          + (rawType == QLatin1String("round_clock") ? QStringLiteral("Horloge ronde")
                                                                     : QStringLiteral("Météo du jour (ronde)")),
                      initial, initial && initial->durationSec() ? *initial->durationSec() : kDefaultDuration),
      rawType_(std::move(rawType)),
      initial_(std::move(initial)),
      cfg_(initial_ ? initial_->roundConfig() : Json::object())
{
    const std::optional<QString> bg = textOf(cfg_, "bg");
    // Anything but "digital", a missing key included, selects the hands.
    style_ = textOf(cfg_, "style") == QStringLiteral("digital") ? QStringLiteral("digital") : QStringLiteral("analog");
    numerals_ = normalizeDialNumerals(textOf(cfg_, "numerals"));
    bg_ = colorFromHex(bg, isClock() ? kClockBackground : kWeatherBackground);
    ink_ = colorFromHex(textOf(cfg_, "ink"), Qt::white);
    accent_ = colorFromHex(textOf(cfg_, "accent"), kDefaultAccent);
    showDate_ = boolOf(cfg_, "showDate", true);
    showSeconds_ = boolOf(cfg_, "showSeconds", true);
    // A missing "bg" is how the automatic background is stored, and settings() erases the key to
    // keep it so. Any text there, even an empty one, turns the automatic background off.
    autoBg_ = !bg.has_value();

    if (isClock())
        buildClockForm();
    else
        buildWeatherForm();
    connect(durationField(), &QLineEdit::textChanged, this, [this] { refresh(); });
    // This must follow the building of the form, because refresh() uses the widgets of the chosen
    // form without null tests.
    refresh();
}

// The accent colour and the seconds switch exist twice, worded for each style, and both copies
// work on the same member. refresh() shows one copy at a time, so the setting carries over when
// the style changes.
void RoundItemDialog::buildClockForm()
{
    QWidget* owner = form()->parentWidget();
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    analogChip_ = new ChoiceChip(QStringLiteral("Aiguilles"), QString(), owner);
    digitalChip_ = new ChoiceChip(QStringLiteral("Chiffres"), QString(), owner);
    connect(analogChip_, &QAbstractButton::clicked, this, [this] {
        style_ = QStringLiteral("analog");
        refresh();
    });
    connect(digitalChip_, &QAbstractButton::clicked, this, [this] {
        style_ = QStringLiteral("digital");
        refresh();
    });
    chips->addWidget(analogChip_);
    chips->addWidget(digitalChip_);
    chips->addStretch(1);
    form()->addLayout(chips);

    numeralsPicker_ = new DialNumeralsPicker(numerals_, [this](const QString& value) {
        numerals_ = value;
        refresh();
    }, owner);
    form()->addWidget(numeralsPicker_);

    bgRow_ = addColorRow(QStringLiteral("Fond"), &bg_);
    inkRow_ = addColorRow(QStringLiteral("Aiguilles, chiffres et textes"), &ink_);
    handAccentRow_ = addColorRow(QStringLiteral("Trotteuse"), &accent_);
    ringAccentRow_ = addColorRow(QStringLiteral("Anneau des secondes"), &accent_);

    dateSwitch_ = new SwitchRow(QStringLiteral("Date"), QString(), owner);
    connect(dateSwitch_, &SwitchRow::toggled, this, [this](bool on) {
        showDate_ = on;
        refresh();
    });
    handSecondsSwitch_ = new SwitchRow(QStringLiteral("Trotteuse"), QString(), owner);
    ringSecondsSwitch_ = new SwitchRow(QStringLiteral("Anneau des secondes"), QString(), owner);
    for (SwitchRow* row : {handSecondsSwitch_, ringSecondsSwitch_}) {
        connect(row, &SwitchRow::toggled, this, [this](bool on) {
            showSeconds_ = on;
            refresh();
        });
    }
    for (SwitchRow* row : {dateSwitch_, handSecondsSwitch_, ringSecondsSwitch_}) {
        row->setContentPadding(0);
        form()->addWidget(row);
    }

    labelField_ = addTextRow(QStringLiteral("Texte au centre (facultatif)"), QStringLiteral("Ex. nom du magasin"),
                             textOf(cfg_, "label").value_or(QString()));
}

void RoundItemDialog::buildWeatherForm()
{
    QWidget* owner = form()->parentWidget();
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* fieldBox = new QVBoxLayout;
    fieldBox->setSpacing(2);
    auto* caption = new QLabel(QStringLiteral("Ville"), owner);
    caption->setTextFormat(Qt::PlainText);
    cityField_ = new QLineEdit(textOf(cfg_, "city").value_or(QString()), owner);
    cityField_->setPlaceholderText(QStringLiteral("Ex. Nîmes"));
    cityField_->setAccessibleName(caption->text());
    caption->setBuddy(cityField_);
    fieldBox->addWidget(caption);
    fieldBox->addWidget(cityField_);
    row->addLayout(fieldBox, 1);
    checkButton_ = new MaterialButton(QStringLiteral("Vérifier"), MaterialButton::Kind::Outlined, owner);
    row->addWidget(checkButton_, 0, Qt::AlignBottom);
    form()->addLayout(row);
    // textEdited fires only for changes made by the user, so a note about the previous town
    // disappears as soon as the operator types. The setText() in checkCity() reaches only
    // textChanged below, which refreshes without touching the note.
    connect(cityField_, &QLineEdit::textEdited, this, [this] {
        checkNote_.reset();
        refresh();
    });
    connect(cityField_, &QLineEdit::textChanged, this, [this] { refresh(); });
    // A click during a running check is ignored, so two lookups cannot compete to set the field
    // and the note.
    connect(checkButton_, &QPushButton::clicked, this, [this] {
        if (!checking_)
            checkCity();
    });

    checkNoteLabel_ = new QLabel(owner);
    checkNoteLabel_->setTextFormat(Qt::PlainText);
    checkNoteLabel_->setWordWrap(true);
    QFont f = checkNoteLabel_->font();
    f.setPixelSize(12);
    checkNoteLabel_->setFont(f);
    checkNoteLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(kNoteColor.name()));
    form()->addWidget(checkNoteLabel_);

    autoBgSwitch_ = new SwitchRow(QStringLiteral("Fond selon le temps qu'il fait"),
                                  QStringLiteral("Bleu ciel, gris nuageux, ardoise sous la pluie, bleu nuit le soir…"),
                                  owner);
    autoBgSwitch_->setContentPadding(0);
    connect(autoBgSwitch_, &SwitchRow::toggled, this, [this](bool on) {
        autoBg_ = on;
        refresh();
    });
    form()->addWidget(autoBgSwitch_);
    bgRow_ = addColorRow(QStringLiteral("Fond"), &bg_);
}

ChoiceChip* RoundItemDialog::styleChip(const QString& style) const
{
    if (style == QLatin1String("analog"))
        return analogChip_;
    if (style == QLatin1String("digital"))
        return digitalChip_;
    return nullptr;
}

ColorPickerField* RoundItemDialog::colorRow(const QString& key) const
{
    if (key == QLatin1String("bg"))
        return bgRow_;
    if (key == QLatin1String("ink"))
        return inkRow_;
    // The accent has one row per style; this returns the one that refresh() leaves visible.
    if (key == QLatin1String("accent"))
        return style_ == QLatin1String("digital") ? ringAccentRow_ : handAccentRow_;
    return nullptr;
}

SwitchRow* RoundItemDialog::secondsSwitch() const
{
    return style_ == QLatin1String("digital") ? ringSecondsSwitch_ : handSecondsSwitch_;
}

// A clock has no required field, while the weather needs a town that is not blank. The isClock()
// test comes first because only the weather form creates cityField_.
bool RoundItemDialog::canSave() const
{
    return isClock() || !cityField_->text().trimmed().isEmpty();
}

QString RoundItemDialog::cityValue() const
{
    const QString city = cityField_ ? cityField_->text().trimmed() : QString();
    // A town without a comma is taken as French: "Nîmes" becomes "Nîmes,FR", while "Genève,CH" and
    // an empty field are returned unchanged.
    if (!city.isEmpty() && !city.contains(QLatin1Char(',')))
        return city + QStringLiteral(",FR");
    return city;
}

RoundItemDialog::Json RoundItemDialog::settings() const
{
    // Starting from cfg_ keeps the stored keys that this form does not edit.
    Json s = cfg_;
    if (isClock()) {
        s["style"] = text(style_);
        s["numerals"] = text(numerals_);
        s["bg"] = text(colorToHex(bg_));
        s["ink"] = text(colorToHex(ink_));
        s["accent"] = text(colorToHex(accent_));
        s["showDate"] = showDate_;
        s["showSeconds"] = showSeconds_;
        s["showLogo"] = false;
        const QString label = labelField_->text().trimmed();
        if (label.isEmpty())
            s.erase("label");
        else
            s["label"] = text(label);
    } else {
        s["city"] = text(cityValue());
        // Erasing leaves the absence that the constructor reads as automatic. Merely skipping the
        // assignment would keep an old colour copied from cfg_.
        if (autoBg_)
            s.erase("bg");
        else
            s["bg"] = text(colorToHex(bg_));
    }
    return s;
}

// A new item is handed over as built, from an empty id. For an existing item the built one only
// supplies "round": the other entries of extra stay, and copyWith() is given just the duration and
// extra.
void RoundItemDialog::save()
{
    const qint64 duration = durationSec();
    const PlaylistItem built = roundItem(settings(), duration, initial_ ? initial_->id() : QString(), rawType_);
    if (!initial_) {
        finishWith(built);
        return;
    }
    Json extra = initial_->extra();
    extra["round"] = built.extra().at("round");
    finishWith(initial_->copyWith({.durationSec = duration, .extra = std::move(extra)}));
}

QCoro::Task<void> RoundItemDialog::checkCity()
{
    const QString typed = cityField_->text().trimmed();
    if (typed.isEmpty()) {
        checkNote_ = QStringLiteral("Indiquez une ville.");
        refresh();
        co_return;
    }
    // From here on, each outcome with the dialog still open has to reach the shared ending that
    // clears checking_; otherwise the button would stay disabled and read "Recherche…".
    checking_ = true;
    checkNote_.reset();
    refresh();

    // The dialog can be destroyed during an await. self is null then, so it is tested after each
    // await before a member is touched, and a dialog that still exists but has closed is left
    // alone too.
    QPointer<RoundItemDialog> self(this);
    const qsizetype comma = typed.indexOf(QLatin1Char(','));
    // The search gets the town alone: "Nîmes,FR" is looked up as "Nîmes".
    const QString query = comma < 0 ? typed : typed.left(comma);
    QList<CityCandidate> found;
    std::optional<QString> searchError;
    // A failure is only recorded here, so that it passes the open-dialog test and reaches the
    // ending that shows it and clears checking_.
    try {
        WeatherGeocodingApi api;
        found = co_await api.search(query);
    } catch (const WeatherGeocodingException& e) {
        searchError = QStringLiteral("Vérification impossible (Internet ?) : ") + e.message();
    } catch (const std::exception& e) {
        searchError = QStringLiteral("Vérification impossible (Internet ?) : ") + QString::fromUtf8(e.what());
    }
    if (!self || !self->isOpen())
        co_return;

    std::optional<CityCandidate> chosen;
    // A single match is taken without asking. When the choice is dismissed, chosen stays empty
    // while found does not, which tells this case apart from an unknown town further down.
    if (found.size() == 1) {
        chosen = found.first();
    } else if (found.size() > 1) {
        const std::optional<qsizetype> index = co_await chooseCity(this, found);
        if (!self || !self->isOpen())
            co_return;
        if (index)
            chosen = found[*index];
    }

    std::optional<QString> summary;
    std::optional<QString> weatherError;
    if (chosen) {
        // A failure here does not undo the match: the town is still written to the field, and only
        // the note changes.
        try {
            WeatherGeocodingApi api;
            summary = co_await api.currentSummary(chosen->queryValue());
        } catch (const WeatherGeocodingException& e) {
            weatherError = e.message();
        } catch (const std::exception& e) {
            weatherError = QString::fromUtf8(e.what());
        }
        if (!self || !self->isOpen())
            co_return;
    }

    checking_ = false;
    if (!chosen) {
        // searchError is tested first because a failed search also leaves found empty and would
        // read as an unknown town. A dismissed choice shows no note.
        if (searchError)
            checkNote_ = searchError;
        else if (found.isEmpty())
            checkNote_ = QStringLiteral("Ville introuvable : vérifiez l'orthographe.");
        else
            checkNote_.reset();
    } else {
        // The field takes the query value of the match, so saving uses the town that was checked
        // and not the spelling typed. This can already run refresh() through textChanged, before
        // the new note is set; the call at the end shows the note.
        cityField_->setText(chosen->queryValue());
        if (summary)
            checkNote_ = QStringLiteral("✓ ") + chosen->displayLabel() + QStringLiteral(" : ") + *summary
                + QStringLiteral(" en ce moment.");
        else
            checkNote_ = QStringLiteral("⚠ ") + chosen->displayLabel()
                + QStringLiteral(" : ville trouvée, mais la météo ne répond pas (") + weatherError.value_or(QString())
                + QStringLiteral(").");
    }
    refresh();
}

// The preview face is rebuilt from nothing on each call, so a new setting needs both its widget
// update and its use in the face here.
void RoundItemDialog::refresh()
{
    const bool digital = style_ == QLatin1String("digital");
    if (isClock()) {
        analogChip_->setSelected(!digital);
        digitalChip_->setSelected(digital);
        numeralsPicker_->setValue(numerals_);
        numeralsPicker_->setVisible(!digital);
        handAccentRow_->setVisible(!digital);
        ringAccentRow_->setVisible(digital);
        handSecondsSwitch_->setVisible(!digital);
        ringSecondsSwitch_->setVisible(digital);
        dateSwitch_->setChecked(showDate_);
        // Both switches follow showSeconds_, the hidden one too, so it is already right when the
        // style changes.
        handSecondsSwitch_->setChecked(showSeconds_);
        ringSecondsSwitch_->setChecked(showSeconds_);
    } else {
        checkButton_->setText(checking_ ? QStringLiteral("Recherche…") : QStringLiteral("Vérifier"));
        checkButton_->setAccessibleName(checkButton_->text());
        checkButton_->setEnabled(!checking_);
        checkNoteLabel_->setText(checkNote_.value_or(QString()));
        checkNoteLabel_->setVisible(checkNote_.has_value());
        autoBgSwitch_->setChecked(autoBg_);
        bgRow_->setVisible(!autoBg_);
    }
    showColors();
    saveButton()->setEnabled(canSave());

    // The preview.
    RoundPreviewFace face;
    if (isClock() && !digital) {
        const MiniDialPainter dial({.background = bg_, .ink = ink_, .accent = accent_, .numerals = numerals_,
                                    .showSeconds = showSeconds_, .hour = 10, .minute = 8, .second = 32});
        face.background = bg_;
        face.faceName = QStringLiteral("Cadran 10:08:32");
        // dial is captured by value, so the painting function stays valid after refresh() has
        // returned.
        face.paintFace = [dial](QPainter* painter, const QSizeF& size) { dial.paint(painter, size); };
    } else if (isClock()) {
        face.background = bg_;
        const QString label = labelField_->text().trimmed();
        // The upper case is for the preview only; settings() stores the label as typed, without
        // outer spaces.
        if (!label.isEmpty())
            face.lines.append({.text = label.toUpper(), .font = RoundPreviewFrame::font(9, 800, 1), .color = ink_});
        face.lines.append({.text = QStringLiteral("10:08"), .font = RoundPreviewFrame::font(34, 800), .color = ink_});
        if (showDate_) {
            QColor dim = ink_;
            // This scales the ink's own alpha, so an ink at 0.5 goes to 0.4 and does not become
            // more opaque at a fixed 0.8.
            dim.setAlphaF(dim.alphaF() * 0.8);
            face.lines.append(
                {.text = QStringLiteral("Vendredi 6 novembre"), .font = RoundPreviewFrame::font(9), .color = dim});
        }
    } else {
        if (autoBg_) {
            // The preview fetches no weather: the automatic background is shown as one fixed sky
            // gradient, and the temperature and the sky text below are samples too.
            QLinearGradient gradient(0, 0, 0, RoundPreviewFrame::kFace);
            gradient.setColorAt(0, QColor::fromRgba(0xFF4A9BE6));
            gradient.setColorAt(1, kWeatherBackground);
            face.background = QBrush(gradient);
        } else {
            face.background = bg_;
        }
        const QString city = cityValue();
        const qsizetype comma = city.indexOf(QLatin1Char(','));
        // cityValue() may have added ",FR", so the part from the comma on is cut off for display;
        // an empty field shows the word "Ville".
        const QString town = city.isEmpty() ? QStringLiteral("Ville") : comma < 0 ? city : city.left(comma);
        face.lines.append({.text = town, .font = RoundPreviewFrame::font(11, 700), .color = Qt::white});
        const QFont degrees = RoundPreviewFrame::font(30, 300);
        const QString sample = QStringLiteral("14°");
        const qreal sampleWidth = QFontMetricsF(degrees).horizontalAdvance(sample);
        // The row takes the larger of the icon's 28 and the text's 30 × 1.1, which gives 33. Its
        // width is the icon, a gap of 4 and the measured text.
        const qreal rowHeight = qMax<qreal>(28, 30 * 1.1);
        face.lines.append({.blockSize = QSizeF(28 + 4 + sampleWidth, rowHeight),
                           .paintBlock =
                               [degrees, sample](QPainter* painter, const QRectF& box) {
                                   const QRectF sun(box.left(), box.center().y() - 14, 28, 28);
                                   MaterialIcons::paint(painter, sun.toRect(), QStringLiteral("wb_sunny"),
                                                        QColor::fromRgba(0xFFFFC93C));
                                   painter->save();
                                   painter->setFont(degrees);
                                   painter->setPen(Qt::white);
                                   // The text starts at 32, the icon's 28 plus the gap of 4, in
                                   // step with the block size given above.
                                   painter->drawText(box.adjusted(32, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                                                     sample);
                                   painter->restore();
                               },
                           .blockName = QStringLiteral("☀ 14°")});
        face.lines.append(
            {.text = QStringLiteral("Peu nuageux"), .font = RoundPreviewFrame::font(10, 700), .color = Qt::white});
    }
    preview()->setFace(std::move(face));
}
