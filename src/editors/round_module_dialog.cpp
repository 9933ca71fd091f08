/*
 * Edits the round modules listed by the constants below, from countdown to horoscope, in one
 * dialog whose form, saved settings and preview are chosen by the raw type. The constructor reads
 * the item's JSON into members, buildForm() then creates just the widgets that type needs, and
 * refresh() copies the members back onto them. Handlers follow one path: change a member, call
 * refresh(), which redraws the widgets, the save button and the preview. Searches and pickers are
 * coroutines that check the dialog is still open after each wait before they touch it. On save,
 * settings() lays the members over a copy of the stored settings, and save() puts the result into
 * a new item or the edited one.
 */
#include "editors/round_module_dialog.h"

#include "models/module_items.h"
#include "platform/file_picker.h"
#include "platform/plugin_registry.h"
#include "services/google_places_api.h"
#include "services/media_store.h"
#include "services/stock_search_api.h"
#include "ui/card.h"
#include "ui/choice_chip.h"
#include "ui/date_time_pickers.h"
#include "ui/flow_layout.h"
#include "ui/icon_button.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/material_icons.h"
#include "ui/snack_bar.h"
#include "ui/switch_row.h"
#include "ui/theme.h"
#include "utils/color_utils.h"
#include "utils/iso_date_time.h"
#include "widgets/color_picker_field.h"
#include "editors/round_preview_frame.h"

#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

using Json = nlohmann::ordered_json;

// These raw types are compared as whole strings in each branch chain below. A new type needs its
// case in palette(), textKeys(), buildForm(), canSave(), settings() and refreshPreview(), as each
// of them falls through to a default without complaint.
const QString kCountdown = QStringLiteral("round_countdown");
const QString kKpi = QStringLiteral("round_kpi");
const QString kReviews = QStringLiteral("round_reviews");
const QString kQr = QStringLiteral("round_qr");
const QString kMessage = QStringLiteral("round_message");
const QString kBrand = QStringLiteral("round_brand");
const QString kStock = QStringLiteral("round_stock");
const QString kFinance = QStringLiteral("round_finance");
const QString kHoroscope = QStringLiteral("round_horoscope");

// The preview's background while the automatic background is on; it has the same value as the
// stock and finance background in palette().
const QColor kNightBlue = QColor::fromRgba(0xFF0A1A2E);
const QColor kRise = QColor::fromRgba(0xFF2FD08A);
// Start of a logo's stored name: pickLogo() adds the time in milliseconds, then the extension.
const QString kLogoName = QStringLiteral("brand_");
// Used for both the "target" and the "start" of a countdown. The T is quoted to be taken
// literally, and the text holds neither seconds nor a time zone.
const QString kTargetFormat = QStringLiteral("yyyy-MM-dd'T'HH:mm");

// The stored text of `key`: its value when it is a text that is not blank,
// taken with its blanks; none otherwise.
std::optional<QString> storedText(const Json& cfg, const char* key)
{
    // find() gives end() for a missing key and also when cfg is not an object, so neither case
    // throws. The type test must come before get(), which throws on a number or a null.
    const auto it = cfg.find(key);
    if (it == cfg.end() || !it->is_string())
        return std::nullopt;
    const QString value = QString::fromStdString(it->get<std::string>());
    if (value.trimmed().isEmpty())
        return std::nullopt;
    return value;
}

// The temporary std::string lives until the end of the whole return expression, so the pointer
// stays valid during the call.
std::optional<QString> storedText(const Json& cfg, const QString& key)
{
    return storedText(cfg, key.toStdString().c_str());
}

// The text elements of a list setting, in order; none when it is not a list.
QStringList codesOf(const Json& cfg, const char* key)
{
    QStringList codes;
    const auto it = cfg.find(key);
    if (it == cfg.end() || !it->is_array())
        return codes;
    for (const Json& element : *it) {
        // Elements of another type are skipped, not converted: ["USD", 5, "GBP"] gives USD and
        // GBP.
        if (element.is_string())
            codes.append(QString::fromStdString(element.get<std::string>()));
    }
    return codes;
}

Json jsonText(const QString& value)
{
    return Json(value.toStdString());
}

Json jsonList(const QStringList& values)
{
    // Starting from array() makes an empty list come out as [], where a default Json would be
    // null.
    Json list = Json::array();
    for (const QString& value : values)
        list.push_back(jsonText(value));
    return list;
}

// A whole number read from the whole of `text`, within min..max.
std::optional<int> wholeNumber(const QString& text, int min, int max)
{
    // ok tells a real 0 from a failed reading, since toInt() returns 0 for both. "07" gives 7,
    // while "7h" and an empty text give none.
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < min || value > max)
        return std::nullopt;
    return value;
}

QColor withOpacity(QColor color, qreal opacity)
{
    // Multiplies the alpha the colour already has, so a colour at 0.5 taken with 0.4 ends at 0.2.
    // The colour is passed by value and the caller's one is unchanged.
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

RoundPreviewLine textLine(const QString& text, qreal size, int weight, const QColor& color)
{
    // Fields of the line not named here keep their defaults; callers that want shrinking, an
    // ellipsis or several lines set them on the returned value.
    return RoundPreviewLine{.text = text, .font = RoundPreviewFrame::font(size, weight), .color = color};
}

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Plain text keeps Qt from reading the caption as markup.
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    return label;
}

QString labelOf(const QString& code)
{
    // Looks through the currencies, then the cryptos: "JPY" gives "Yen". A code in neither table
    // is returned as it is, so the preview still has a name to show.
    for (const QList<RoundModuleDialog::Currency>* list :
         {&RoundModuleDialog::currencies(), &RoundModuleDialog::cryptos()}) {
        for (const RoundModuleDialog::Currency& c : *list) {
            if (c.code == code)
                return c.label;
        }
    }
    return code;
}

} // namespace

// ---- Tables -------------------------------------------------------------------

const QList<RoundModuleDialog::Currency>& RoundModuleDialog::baseCurrencies()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for loops and callers. The constructor accepts a stored base only from this list, and
    // the combo box offers the same entries. Each code here is also in currencies(), which lets
    // refresh() hide the chip of the chosen base.
    static const QList<Currency> list{
        {QStringLiteral("EUR"), QStringLiteral("Euro (€)")},
        {QStringLiteral("USD"), QStringLiteral("Dollar US")},
        {QStringLiteral("GBP"), QStringLiteral("Livre sterling")},
        {QStringLiteral("CHF"), QStringLiteral("Franc suisse")},
        {QStringLiteral("CAD"), QStringLiteral("Dollar canadien")},
        {QStringLiteral("MAD"), QStringLiteral("Dirham marocain")},
        {QStringLiteral("TND"), QStringLiteral("Dinar tunisien")},
        {QStringLiteral("DZD"), QStringLiteral("Dinar algérien")},
        {QStringLiteral("XOF"), QStringLiteral("Franc CFA")},
    };
    return list;
}

const QList<RoundModuleDialog::Currency>& RoundModuleDialog::currencies()
{
    // addCurrencyChoice() makes one chip per entry and refresh() looks each one up again by its
    // code. The codes must differ from those of cryptos() too, because both sets of chips share
    // one map.
    static const QList<Currency> list{
        {QStringLiteral("EUR"), QStringLiteral("Euro")},
        {QStringLiteral("USD"), QStringLiteral("Dollar US")},
        {QStringLiteral("GBP"), QStringLiteral("Livre sterling")},
        {QStringLiteral("CHF"), QStringLiteral("Franc suisse")},
        {QStringLiteral("JPY"), QStringLiteral("Yen")},
        {QStringLiteral("CAD"), QStringLiteral("Dollar canadien")},
        {QStringLiteral("AUD"), QStringLiteral("Dollar australien")},
        {QStringLiteral("CNY"), QStringLiteral("Yuan")},
        {QStringLiteral("MAD"), QStringLiteral("Dirham marocain")},
        {QStringLiteral("TND"), QStringLiteral("Dinar tunisien")},
        {QStringLiteral("DZD"), QStringLiteral("Dinar algérien")},
        {QStringLiteral("XOF"), QStringLiteral("Franc CFA")},
        {QStringLiteral("SEK"), QStringLiteral("Couronne suédoise")},
        {QStringLiteral("NOK"), QStringLiteral("Couronne norvégienne")},
        {QStringLiteral("DKK"), QStringLiteral("Couronne danoise")},
        {QStringLiteral("PLN"), QStringLiteral("Zloty")},
        {QStringLiteral("TRY"), QStringLiteral("Livre turque")},
        {QStringLiteral("BRL"), QStringLiteral("Réal brésilien")},
        {QStringLiteral("INR"), QStringLiteral("Roupie indienne")},
        {QStringLiteral("XAU"), QStringLiteral("Or (once)")},
        {QStringLiteral("XAG"), QStringLiteral("Argent (once)")},
    };
    return list;
}

const QList<RoundModuleDialog::Currency>& RoundModuleDialog::cryptos()
{
    static const QList<Currency> list{
        {QStringLiteral("BTC"), QStringLiteral("Bitcoin")}, {QStringLiteral("ETH"), QStringLiteral("Ether")},
        {QStringLiteral("SOL"), QStringLiteral("Solana")},  {QStringLiteral("XRP"), QStringLiteral("XRP")},
        {QStringLiteral("USDT"), QStringLiteral("Tether")}, {QStringLiteral("USDC"), QStringLiteral("USD Coin")},
    };
    return list;
}

// Names the settings that are typed as free text. settings() reads each key through text() and
// erases it when that is empty, so a key listed here without a row in buildForm() would be lost on
// save.
QStringList RoundModuleDialog::textKeys(const QString& rawType)
{
    if (rawType == kCountdown)
        return {QStringLiteral("title"), QStringLiteral("footer"), QStringLiteral("done")};
    if (rawType == kKpi)
        return {QStringLiteral("url"), QStringLiteral("title"), QStringLiteral("goal")};
    if (rawType == kQr)
        return {QStringLiteral("url"), QStringLiteral("top"), QStringLiteral("bottom")};
    if (rawType == kMessage)
        return {QStringLiteral("big"), QStringLiteral("subtitle"), QStringLiteral("small"), QStringLiteral("ring")};
    if (rawType == kBrand)
        return {QStringLiteral("ring"), QStringLiteral("label")};
    // Reviews, stock, finance and horoscope have no free text; what they store comes from a
    // search, chips or switches.
    return {};
}

// Gives the colours used when the item stores none. This static function hides QWidget::palette()
// inside the class, so a call with a raw type lands here.
RoundModuleDialog::Palette RoundModuleDialog::palette(const QString& rawType)
{
    // The values are read as alpha, red, green, blue, so the leading FF makes each colour opaque.
    const auto rgb = [](quint32 bg, quint32 ink, quint32 accent) {
        return Palette{QColor::fromRgba(bg), QColor::fromRgba(ink), QColor::fromRgba(accent)};
    };
    if (rawType == kCountdown)
        return rgb(0xFF5A1A2B, 0xFFFFFFFF, 0xFFF6C453);
    if (rawType == kKpi)
        return rgb(0xFF0C261C, 0xFFFFFFFF, 0xFF2FD08A);
    if (rawType == kReviews)
        return rgb(0xFFE9EEF3, 0xFF13324A, 0xFFF5B400);
    if (rawType == kQr)
        return rgb(0xFFF0A71F, 0xFF13324A, 0xFF13324A);
    if (rawType == kMessage)
        return rgb(0xFF050505, 0xFFFFFFFF, 0xFFF6C453);
    if (rawType == kBrand)
        return rgb(0xFF143252, 0xFFFFFFFF, 0xFFFFFFFF);
    if (rawType == kStock || rawType == kFinance)
        return rgb(0xFF0A1A2E, 0xFFFFFFFF, 0xFF2FD08A);
    if (rawType == kHoroscope)
        return rgb(0xFF000C1A, 0xFFE7E9EC, 0xFFD8AE73);
    // Reached for a raw type that has no case above.
    return rgb(0xFF0E2740, 0xFFFFFFFF, 0xFFF4B331);
}

// ---- Opening ------------------------------------------------------------------

QCoro::Task<std::optional<PlaylistItem>> RoundModuleDialog::show(QWidget* context, QString rawType,
                                                                 std::optional<PlaylistItem> initial)
{
    // Parented to the window, so that the caller's widget going away does not
    // take the awaited dialog with it.
    auto* dialog = new RoundModuleDialog(std::move(rawType), std::move(initial), dialogParent(context));
    // show() is a plain function, not a coroutine: the dialog is built as soon as it is called,
    // before the returned task is awaited.
    return run(dialog);
}

namespace {

// A duration held by the item wins; without one, an edited item gets the same per-type default as
// a new one.
qint64 initialDuration(const QString& rawType, const std::optional<PlaylistItem>& initial)
{
    if (initial && initial->durationSec())
        return *initial->durationSec();
    if (rawType == kHoroscope)
        return 36;
    if (rawType == kFinance)
        return 20;
    return RoundDialogBase::kDefaultDuration;
}

} // namespace

// The base class is initialised first, so the title and the duration are worked out while both
// parameters are still whole; only then are they moved into members. cfg_ therefore reads the
// member initial_, which has to be declared before it. A new item starts from an empty object.
RoundModuleDialog::RoundModuleDialog(QString rawType, std::optional<PlaylistItem> initial, QWidget* parent)
    : RoundDialogBase(parent, (initial ? QString() : QStringLiteral("Ajouter : ")) + roundModuleTitle(rawType),
                      initial, initialDuration(rawType, initial)),
      rawType_(std::move(rawType)),
      initial_(std::move(initial)),
      cfg_(initial_ ? initial_->roundConfig() : Json::object())
{
    const Palette defaults = palette(rawType_);
    // Kept in a variable because it serves twice: as the colour, and by its absence as the sign of
    // the automatic background.
    const std::optional<QString> bg = storedText(cfg_, "bg");
    bg_ = colorFromHex(bg, defaults.background);
    ink_ = colorFromHex(storedText(cfg_, "ink"), defaults.ink);
    accent_ = colorFromHex(storedText(cfg_, "accent"), defaults.accent);
    // No stored "bg" means automatic, and settings() writes that choice the same way, by erasing
    // the key. Only stock and finance offer the switch; the other types leave this flag unused.
    autoBg_ = !bg.has_value();
    const auto rotate = cfg_.find("rotate");
    // A missing value, or one that is not a boolean, counts as turning. Testing the type first
    // avoids the exception get<bool>() throws on, say, a text.
    rotate_ = rotate != cfg_.end() && rotate->is_boolean() ? rotate->get<bool>() : true;
    const std::optional<QString> theme = storedText(cfg_, "theme");
    // Only the exact text of the other theme departs from the default: the horoscope is dark
    // unless "light" is stored, the others are light unless "dark" is. An unknown text gives the
    // default.
    if (rawType_ == kHoroscope)
        theme_ = theme == QStringLiteral("light") ? QStringLiteral("light") : QStringLiteral("dark");
    else
        theme_ = theme == QStringLiteral("dark") ? QStringLiteral("dark") : QStringLiteral("light");

    // The logo: a name whose file the item still carries.
    if (rawType_ == kBrand && initial_) {
        // The stored name alone is not enough: "_legalFiles" must map it to a file that is on
        // disk. Otherwise logo_ stays empty, and the next save drops the "logo" key.
        if (const std::optional<QString> name = storedText(cfg_, "logo")) {
            // One side of the conditional is a temporary, so the whole yields a temporary, and the
            // reference keeps it alive to the end of this block.
            const Json& files = initial_->extra().contains("_legalFiles") ? initial_->extra().at("_legalFiles")
                                                                          : Json::object();
            const std::string key = name->toStdString();
            // The order matters: each test makes the next one possible, and at() and get() would
            // throw on a missing key or a value that is not text.
            if (files.is_object() && files.contains(key) && files.at(key).is_string()) {
                const QString path = QString::fromStdString(files.at(key).get<std::string>());
                if (!path.isEmpty() && QFileInfo(path).isFile()) {
                    // The name and the path are set together and cleared together throughout,
                    // since save() needs both to attach the file.
                    logo_ = name;
                    logoPath_ = path;
                }
            }
        }
    }

    if (rawType_ == kFinance) {
        if (const std::optional<QString> base = storedText(cfg_, "base")) {
            // A base outside the list is ignored: "JPY" can be displayed but is not offered as a
            // reference, so base_ keeps its initial value.
            for (const Currency& c : baseCurrencies()) {
                if (c.code == *base)
                    base_ = c.code;
            }
        }
        // An edited item keeps its own choice, even an empty one; the three starting currencies
        // are for new items only.
        if (initial_) {
            currencies_ = codesOf(cfg_, "currencies");
            crypto_ = codesOf(cfg_, "crypto");
        } else {
            currencies_ = {QStringLiteral("USD"), QStringLiteral("GBP"), QStringLiteral("CHF")};
        }
    }

    // An empty optional never equals a text, so a missing mode falls to "once" like any unknown
    // one.
    mode_ = storedText(cfg_, "mode") == QStringLiteral("daily") ? QStringLiteral("daily") : QStringLiteral("once");
    // The "target" key has two forms: a time of day in daily mode and a date with a time in once
    // mode. Only the member of the stored mode is filled here.
    if (mode_ == QLatin1String("daily")) {
        const QStringList parts = storedText(cfg_, "target").value_or(QStringLiteral("18:00")).split(QLatin1Char(':'));
        // The hour and the minute fall back separately: "7:45" gives 7:45, "25:10" gives 18:10 and
        // "9" gives 9:00. value(0) returns an empty text where an index could run past the end.
        const int hour = wholeNumber(parts.value(0), 0, 23).value_or(18);
        const int minute = parts.size() > 1 ? wholeNumber(parts[1], 0, 59).value_or(0) : 0;
        dailyTime_ = QTime(hour, minute);
    } else {
        // Kept as the stored text, not as a parsed date, so that saving without picking again
        // writes the same characters and settings() sees no change of target.
        target_ = storedText(cfg_, "target");
    }

    // A stored pick is shown as if it had just been chosen, so the item can be edited and saved
    // without a new search.
    if (rawType_ == kReviews) {
        // The address is not stored with the item, so the detail is empty here and refresh() hides
        // its line.
        if (const std::optional<QString> placeId = storedText(cfg_, "placeId"))
            found_ = Found{*placeId, storedText(cfg_, "name").value_or(QStringLiteral("Fiche Google")), QString()};
    } else if (rawType_ == kStock) {
        // Without a stored label the symbol serves as the name as well.
        if (const std::optional<QString> symbol = storedText(cfg_, "symbol"))
            found_ = Found{*symbol, storedText(cfg_, "label").value_or(*symbol), *symbol};
    }

    // The members must be complete by now: the text fields take their starting texts from cfg_,
    // while switches and colour rows are handed pointers to members. The closing refresh() then
    // gives the widgets the texts and visibility that buildForm() leaves open.
    buildForm();
    connect(durationField(), &QLineEdit::textChanged, this, [this] { refresh(); });
    refresh();
}

// ---- Form ---------------------------------------------------------------------

void RoundModuleDialog::buildForm()
{
    // The starting text of a text setting's field.
    const auto start = [this](const QString& key) {
        if (const std::optional<QString> stored = storedText(cfg_, key))
            return *stored;
        // The key is there but blank or not a text, so the field stays empty and no suggestion is
        // put in. This is how a QR top text that was emptied on purpose is recognised.
        if (cfg_.contains(key.toStdString()))
            return QString();
        // Only a new QR item is offered a real starting text; elsewhere the hint is a mere
        // placeholder and is not saved.
        if (!initial_ && rawType_ == kQr && key == QLatin1String("top"))
            return QStringLiteral("Scannez-moi");
        return QString();
    };
    // Files each field under its setting key, which is how text() and settings() find it again.
    // The captures by reference hold because the lambda is used only inside buildForm().
    const auto textRow = [&](const QString& key, const QString& label, const QString& hint, int maxLength,
                             const QString& help = {}) {
        fields_.insert(key, addTextRow(label, hint, start(key), help, maxLength));
    };

    // In each branch the order of the calls is the order of the rows in the form.
    if (rawType_ == kCountdown) {
        textRow(QStringLiteral("title"), QStringLiteral("Texte du haut"), QStringLiteral("Ex. Soldes d’hiver, Happy Hour"),
                28);
        addModeChips();
        // Made without a caption: refresh() writes the text and the icon, as both depend on the
        // mode and the chosen time.
        targetButton_ = new MaterialButton(QString(), MaterialButton::Kind::Outlined, form()->parentWidget());
        // The mode is read at the click, so one button serves both modes. A QCoro task starts at
        // once and runs on when its Task object is dropped, so nothing has to await it here.
        connect(targetButton_, &QPushButton::clicked, this, [this] {
            if (mode_ == QLatin1String("daily"))
                pickDaily();
            else
                pickOnce();
        });
        form()->addWidget(targetButton_, 0, Qt::AlignLeft);
        textRow(QStringLiteral("footer"), QStringLiteral("Texte du bas (facultatif)"), QString(), 32);
        textRow(QStringLiteral("done"), QStringLiteral("Texte une fois l’heure passée (facultatif)"),
                QStringLiteral("Vide : « C’est le moment ! »"), 40);
        addColorRow(QStringLiteral("Fond"), &bg_);
        addColorRow(QStringLiteral("Textes"), &ink_);
        addColorRow(QStringLiteral("Graduations"), &accent_);
        addNote(QStringLiteral(
            "Les 60 graduations du bord s’éteignent une à une jusqu’à l’échéance (heure de Paris)."));
    } else if (rawType_ == kKpi) {
        textRow(QStringLiteral("url"), QStringLiteral("Lien du Google Sheet publié (CSV)"),
                QStringLiteral("https://docs.google.com/spreadsheets/d/e/…/pub?output=csv"), 0);
        textRow(QStringLiteral("title"), QStringLiteral("Titre (facultatif)"),
                QStringLiteral("Vide : le titre de la ligne du Sheet"), 30);
        textRow(QStringLiteral("goal"), QStringLiteral("Objectif (facultatif)"), QStringLiteral("Ex. 1 700"), 0,
                QStringLiteral("La jauge se remplit de valeur ÷ objectif."));
        addColorRow(QStringLiteral("Fond"), &bg_);
        addColorRow(QStringLiteral("Textes"), &ink_);
        addColorRow(QStringLiteral("Jauge"), &accent_);
        addNote(QStringLiteral("Même Google Sheet que le module Chiffre-clé : Fichier → Partager → Publier sur le web → "
                               "format CSV, deux colonnes « titre » et « valeur ». L’écran reprend la valeur tout "
                               "seul, toutes les 15 minutes."));
    } else if (rawType_ == kReviews) {
        // Shared with the stock form; search() decides by the raw type which service to ask.
        addSearchFields(QStringLiteral("Nom de votre établissement"), QStringLiteral("Ex. Boulangerie Beaurel Nîmes"));
        // The first chip is the theme the constructor falls back to: light here, dark for the
        // horoscope.
        addThemeChips({{QStringLiteral("Fond clair"), QStringLiteral("light")},
                       {QStringLiteral("Fond sombre"), QStringLiteral("dark")}});
        addNote(QStringLiteral("La note, le nombre d’avis et un avis récent (4 ou 5 étoiles) qui change à chaque "
                               "passage."));
    } else if (rawType_ == kQr) {
        textRow(QStringLiteral("url"), QStringLiteral("Lien du QR code"),
                QStringLiteral("https://… (menu, avis, site, jeu concours)"), 0);
        textRow(QStringLiteral("top"), QStringLiteral("Texte du haut"), QStringLiteral("Ex. Scannez pour le menu"), 26);
        textRow(QStringLiteral("bottom"), QStringLiteral("Texte du bas (facultatif)"), QStringLiteral("Ex. Offre du jour"),
                26);
        addColorRow(QStringLiteral("Fond"), &bg_);
        addColorRow(QStringLiteral("Textes"), &ink_);
    } else if (rawType_ == kMessage) {
        textRow(QStringLiteral("big"), QStringLiteral("Gros texte"), QStringLiteral("Ex. -20 %, NOUVEAU, OUVERT"), 12);
        textRow(QStringLiteral("subtitle"), QStringLiteral("Sous-titre (facultatif)"),
                QStringLiteral("Ex. sur tout le magasin"), 36);
        textRow(QStringLiteral("small"), QStringLiteral("Petite ligne (facultatif)"),
                QStringLiteral("Ex. vendredi et samedi"), 40);
        textRow(QStringLiteral("ring"), QStringLiteral("Phrase du bord (facultatif)"), QStringLiteral("Ex. Black Friday"),
                40);
        addSwitch(QStringLiteral("La phrase du bord tourne"), QStringLiteral("Lentement, comme la lunette d’une montre"),
                  &rotate_);
        addColorRow(QStringLiteral("Fond"), &bg_);
        addColorRow(QStringLiteral("Textes"), &ink_);
        addColorRow(QStringLiteral("Phrase du bord"), &accent_);
    } else if (rawType_ == kBrand) {
        textRow(QStringLiteral("ring"), QStringLiteral("Slogan autour (facultatif)"),
                QStringLiteral("Ex. Votre slogan · Depuis 1998"), 40);
        addLogoPicker();
        textRow(QStringLiteral("label"), QStringLiteral("Texte au centre s’il n’y a pas de logo"),
                QStringLiteral("Ex. nom du magasin"), 30);
        addSwitch(QStringLiteral("Le slogan tourne"), QString(), &rotate_);
        addColorRow(QStringLiteral("Fond"), &bg_);
        addColorRow(QStringLiteral("Textes"), &ink_);
    } else if (rawType_ == kStock) {
        addSearchFields(QStringLiteral("Titre ou indice"), QStringLiteral("Ex. LVMH, Apple, CAC 40"));
        // Tied to autoBg_: switching it on hides the row kept in bgRow_, and bg_ keeps its colour
        // in case it is switched off again.
        addSwitch(QStringLiteral("Fond bleu nuit"), QString(), &autoBg_);
        bgRow_ = addColorRow(QStringLiteral("Fond"), &bg_);
        addColorRow(QStringLiteral("Textes"), &ink_);
        addNote(QStringLiteral("Cours (différé), variation du jour en vert ou en rouge, et un arc « plus bas – plus haut "
                               "du jour » où un point marque le cours. Mis à jour par l’écran toutes les 15 minutes."));
    } else if (rawType_ == kFinance) {
        addCurrencyChoice();
        addSwitch(QStringLiteral("Fond bleu nuit"), QString(), &autoBg_);
        bgRow_ = addColorRow(QStringLiteral("Fond"), &bg_);
        addColorRow(QStringLiteral("Textes"), &ink_);
        // Kept in a member because refresh() shows it only while canSave() refuses the selection.
        missingCodeNote_ = addNote(QStringLiteral("Choisissez au moins une monnaie ou une cryptomonnaie."));
        addNote(QStringLiteral("Une monnaie par page : cours, variation en vert ou en rouge et courbe des derniers jours. "
                               "Les pages défilent pendant la durée d’affichage (5 à 12 secondes par monnaie) ; le "
                               "passage suivant reprend à la monnaie suivante. Taux de référence du jour, mis à jour "
                               "par l’écran."));
    } else if (rawType_ == kHoroscope) {
        addThemeChips({{QStringLiteral("Fond sombre"), QStringLiteral("dark")},
                       {QStringLiteral("Fond clair"), QStringLiteral("light")}});
        addNote(QStringLiteral("Un signe par page, en grand : symbole, nom, dates et texte du jour, traduit en français. "
                               "Les 12 signes défilent pendant la durée d’affichage (6 à 15 secondes par signe) ; le "
                               "passage suivant reprend au signe suivant."));
    }
}

// Ties a row to a boolean member: a toggle writes through the pointer, and refresh() reads through
// the same pointer to set the row. The target has to live as long as the dialog, so pass the
// address of a member, not of a local.
SwitchRow* RoundModuleDialog::addSwitch(const QString& title, const QString& subtitle, bool* target)
{
    auto* row = new SwitchRow(title, subtitle, form()->parentWidget());
    row->setContentPadding(0);
    connect(row, &SwitchRow::toggled, this, [this, target](bool on) {
        *target = on;
        refresh();
    });
    form()->addWidget(row);
    switches_.append({row, target});
    return row;
}

void RoundModuleDialog::addModeChips()
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // The pairs are temporaries that end with the loop, so the click handler below captures its
    // value by copy.
    for (const auto& [label, value] : {std::pair{QStringLiteral("Une date"), QStringLiteral("once")},
                                       std::pair{QStringLiteral("Chaque jour"), QStringLiteral("daily")}}) {
        auto* chip = new ChoiceChip(label, QString(), form()->parentWidget());
        // Changing the mode leaves target_ and dailyTime_ alone, so going back and forth loses
        // neither choice.
        connect(chip, &QAbstractButton::clicked, this, [this, value] {
            mode_ = value;
            refresh();
        });
        row->addWidget(chip);
        // The chip is kept with its value so that refresh() can mark the one equal to mode_.
        modeChips_.append({chip, value});
    }
    row->addStretch(1);
    form()->addLayout(row);
}

// Each pair is a caption and the exact text that settings() stores under "theme".
void RoundModuleDialog::addThemeChips(const QList<QPair<QString, QString>>& chips)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    for (const auto& [label, value] : chips) {
        auto* chip = new ChoiceChip(label, QString(), form()->parentWidget());
        connect(chip, &QAbstractButton::clicked, this, [this, value] {
            theme_ = value;
            refresh();
        });
        row->addWidget(chip);
        themeChips_.append({chip, value});
    }
    row->addStretch(1);
    form()->addLayout(row);
}

// Builds two alternatives in the same place: the card of the pick, and the search row with its
// note and results. Both exist from the start, and refresh() shows one or the other according to
// found_.
void RoundModuleDialog::addSearchFields(const QString& label, const QString& hint)
{
    QWidget* owner = form()->parentWidget();

    // The pick, once made.
    auto* card = new Card(owner);
    foundCard_ = card;
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(12, 8, 4, 8);
    cardRow->setSpacing(12);
    auto* check = new QLabel(card);
    // Passing the device pixel ratio keeps the icon sharp on scaled screens.
    check->setPixmap(MaterialIcons::pixmap(QStringLiteral("check_circle"), QColor::fromRgba(0xFF2E7D32), 24,
                                           devicePixelRatioF()));
    cardRow->addWidget(check, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    foundName_ = new QLabel(card);
    foundName_->setTextFormat(Qt::PlainText);
    foundName_->setWordWrap(true);
    QFont bold = foundName_->font();
    bold.setWeight(QFont::DemiBold);
    foundName_->setFont(bold);
    foundDetail_ = makeNote(QString(), card, 12);
    texts->addWidget(foundName_);
    texts->addWidget(foundDetail_);
    cardRow->addLayout(texts, 1);
    changeButton_ = new IconButton(QStringLiteral("close"), QStringLiteral("Changer"), card);
    // Forgetting the pick brings the search row back and, as canSave() needs a pick, disables
    // saving until another is made. The list is empty at this point because choosing a result
    // cleared it.
    connect(changeButton_, &QAbstractButton::clicked, this, [this] {
        found_.reset();
        refresh();
    });
    cardRow->addWidget(changeButton_, 0, Qt::AlignVCenter);
    form()->addWidget(card);

    // The search row, its note and its results.
    searchRow_ = new QWidget(owner);
    auto* row = new QHBoxLayout(searchRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* fieldBox = new QVBoxLayout;
    fieldBox->setSpacing(2);
    auto* caption = new QLabel(label, searchRow_);
    caption->setTextFormat(Qt::PlainText);
    query_ = new QLineEdit(searchRow_);
    query_->setPlaceholderText(hint);
    query_->setAccessibleName(label);
    caption->setBuddy(query_);
    // Enter does the same as the button. It still works while the button is disabled, which is why
    // search() has its own guard.
    connect(query_, &QLineEdit::returnPressed, this, [this] { search(); });
    fieldBox->addWidget(caption);
    fieldBox->addWidget(query_);
    row->addLayout(fieldBox, 1);
    searchButton_ = new MaterialButton(QStringLiteral("Chercher"), MaterialButton::Kind::Outlined, searchRow_);
    connect(searchButton_, &QPushButton::clicked, this, [this] { search(); });
    row->addWidget(searchButton_, 0, Qt::AlignBottom);
    form()->addWidget(searchRow_);

    searchNoteLabel_ = makeNote(QString(), owner);
    form()->addWidget(searchNoteLabel_);
    resultsBox_ = new QWidget(owner);
    auto* results = new QVBoxLayout(resultsBox_);
    results->setContentsMargins(0, 0, 0, 0);
    results->setSpacing(0);
    form()->addWidget(resultsBox_);
}

// Makes the rows match results_, and has to be called after each change of that list.
void RoundModuleDialog::rebuildResults()
{
    // A click on a row leads back here while that row's signal is still being delivered, so the
    // row must not be deleted at once. deleteLater() waits for the event loop.
    for (ListRow* row : std::as_const(resultRows_))
        row->deleteLater();
    resultRows_.clear();
    for (const Found& result : std::as_const(results_)) {
        auto* row = new ListRow(QString(), result.name, QString(), resultsBox_);
        row->setMinimumHeight(44);
        if (!result.detail.isEmpty()) {
            QLabel* sub = row->subtitleLabel();
            sub->setWordWrap(false);
            // The detail is kept to one line and cut at the right edge, since an address can be
            // long; the tooltip holds the whole text.
            sub->setText(sub->fontMetrics().elidedText(result.detail, Qt::ElideRight, kContentWidth - 48));
            sub->setToolTip(result.detail);
            sub->show();
        }
        // The result is captured by copy: the handler clears results_, which would leave a
        // reference into the list dangling.
        connect(row, &QAbstractButton::clicked, this, [this, result] {
            found_ = result;
            results_.clear();
            rebuildResults();
            refresh();
        });
        resultsBox_->layout()->addWidget(row);
        resultRows_.append(row);
    }
}

void RoundModuleDialog::addLogoPicker()
{
    QWidget* owner = form()->parentWidget();
    // The subtitle is only a placeholder; refresh() sets the real one according to whether the
    // logo's file exists.
    logoRow_ = new ListRow(QString(), QStringLiteral("Logo au centre"), QStringLiteral(" "), owner);
    logoThumb_ = new QLabel;
    logoThumb_->setFixedSize(44, 44);
    logoThumb_->setAlignment(Qt::AlignCenter);
    logoRow_->setLeadingWidget(logoThumb_);
    auto* trailing = new QWidget;
    auto* buttons = new QHBoxLayout(trailing);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(4);
    logoButton_ = new MaterialButton(QStringLiteral("Choisir"), MaterialButton::Kind::Text, trailing);
    connect(logoButton_, &QPushButton::clicked, this, [this] { pickLogo(); });
    buttons->addWidget(logoButton_);
    removeLogo_ = new IconButton(QStringLiteral("close"), QStringLiteral("Retirer le logo"), trailing);
    // Forgets the name and the path without deleting the file. A later save then writes neither
    // "logo" nor "_legalFiles".
    connect(removeLogo_, &QAbstractButton::clicked, this, [this] {
        logo_.reset();
        logoPath_.reset();
        refresh();
    });
    buttons->addWidget(removeLogo_);
    logoRow_->setTrailingWidget(trailing);
    alignRow(logoRow_);
    form()->addWidget(logoRow_);
}

void RoundModuleDialog::addCurrencyChoice()
{
    QWidget* owner = form()->parentWidget();
    auto* caption = new QLabel(QStringLiteral("Devise de référence"), owner);
    caption->setTextFormat(Qt::PlainText);
    baseBox_ = new QComboBox(owner);
    baseBox_->setAccessibleName(caption->text());
    caption->setBuddy(baseBox_);
    // The label is displayed and the code is attached as item data; refresh() and the handler
    // below work with the code alone.
    for (const Currency& c : baseCurrencies())
        baseBox_->addItem(c.label, c.code);
    // activated is emitted for the user's choices only, so the setCurrentIndex() in refresh() does
    // not come back into setBase().
    connect(baseBox_, &QComboBox::activated, this, [this](int index) {
        setBase(index >= 0 ? baseBox_->itemData(index).toString() : QStringLiteral("EUR"));
    });
    form()->addWidget(caption);
    form()->addWidget(baseBox_);
    baseHelp_ = makeNote(QString(), owner);
    form()->addWidget(baseHelp_);

    // Builds one wrapping group of chips that toggle codes in the given list. The list is passed
    // as a pointer to a member because the click handlers use it long after this function has
    // returned.
    const auto chipsOf = [&](const QList<Currency>& list, QStringList* target) {
        auto* box = new QWidget(owner);
        auto* flow = new FlowLayout(box, 8, 4);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const Currency& c : list) {
            auto* chip = new ChoiceChip(c.label, QString(), box);
            chip->setToolTip(c.code);
            chip->setAccessibleName(c.label);
            const QString code = c.code;
            connect(chip, &QAbstractButton::clicked, this, [this, target, code] {
                toggleCode(target, code);
                refresh();
            });
            flow->addWidget(chip);
            // One map for both groups, from which refresh() fetches each chip by its code.
            codeChips_.insert(c.code, chip);
        }
        form()->addWidget(box);
    };
    // Created empty: the heading carries the number of chosen codes, which refresh() writes.
    currenciesHeading_ = heading(QString(), owner);
    form()->addWidget(currenciesHeading_);
    chipsOf(currencies(), &currencies_);
    cryptosHeading_ = heading(QString(), owner);
    form()->addWidget(cryptosHeading_);
    chipsOf(cryptos(), &crypto_);
}

// ---- State --------------------------------------------------------------------

QString RoundModuleDialog::text(const QString& key) const
{
    // value() gives a null pointer for a key without a field, so a type that lacks the field reads
    // as empty.
    const QLineEdit* f = fields_.value(key);
    return f ? f->text() : QString();
}

// Gives the picked moment in French order, day first. It is none when nothing is picked or the
// stored text cannot be parsed, and the button then invites the user to choose.
std::optional<QString> RoundModuleDialog::onceLabel() const
{
    if (!target_)
        return std::nullopt;
    const std::optional<QDateTime> at = parseIsoDateTime(*target_);
    if (!at)
        return std::nullopt;
    return at->toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

QString RoundModuleDialog::dailyLabel() const
{
    // This text is both shown on the button and saved as the daily "target", so it must stay in
    // the "hour:minute" form that the constructor splits at the colon.
    return dailyTime_.toString(QStringLiteral("HH:mm"));
}

// Tells whether the required input of the type is present; refresh() sets the save button from it.
bool RoundModuleDialog::canSave() const
{
    if (rawType_ == kCountdown)
        return mode_ == QLatin1String("daily") || target_.has_value();
    if (rawType_ == kKpi || rawType_ == kQr) {
        const QString url = text(QStringLiteral("url")).trimmed();
        return url.startsWith(QLatin1String("http://")) || url.startsWith(QLatin1String("https://"));
    }
    if (rawType_ == kReviews || rawType_ == kStock)
        return found_.has_value();
    if (rawType_ == kMessage)
        return !text(QStringLiteral("big")).trimmed().isEmpty();
    if (rawType_ == kFinance) {
        // The base itself does not count, because settings() leaves it out: with EUR as base, a
        // list holding only EUR and no crypto cannot be saved.
        for (const QString& code : currencies_) {
            if (code != base_)
                return true;
        }
        return !crypto_.isEmpty();
    }
    // Brand and horoscope have no required input.
    return true;
}

RoundModuleDialog::Json RoundModuleDialog::settings() const
{
    // Starting from the stored settings keeps the keys this dialog does not know; each branch then
    // overwrites or erases only its own.
    Json s = cfg_;
    for (const QString& key : textKeys(rawType_)) {
        const QString value = text(key).trimmed();
        const std::string k = key.toStdString();
        // An emptied field removes its key instead of storing an empty text. The QR top text is
        // the exception: it is stored as "", so that emptying it on purpose differs from never
        // having set it.
        if (!value.isEmpty())
            s[k] = jsonText(value);
        else if (rawType_ == kQr && key == QLatin1String("top"))
            s[k] = "";
        else
            s.erase(k);
    }
    // The accent is written only for the types that offer a row for it; for QR and brand, an
    // accent already stored is left as it is.
    const auto colors = [&](bool withAccent) {
        s["bg"] = jsonText(colorToHex(bg_));
        s["ink"] = jsonText(colorToHex(ink_));
        if (withAccent)
            s["accent"] = jsonText(colorToHex(accent_));
    };
    // For stock and finance, leaving out "bg" is what stores the automatic background; the
    // constructor reads the absence back as autoBg_. The text colour is written either way.
    const auto nightOrBackground = [&] {
        if (autoBg_)
            s.erase("bg");
        else
            s["bg"] = jsonText(colorToHex(bg_));
        s["ink"] = jsonText(colorToHex(ink_));
    };

    if (rawType_ == kCountdown) {
        const bool daily = mode_ == QLatin1String("daily");
        const std::optional<QString> target = daily ? std::optional<QString>(dailyLabel()) : target_;
        const std::optional<QString> storedStart = storedText(cfg_, "start");
        // A missing mode counts as "once", as in the constructor, so that saving an old item
        // unchanged is not taken for a change of mode.
        const QString storedMode = storedText(cfg_, "mode").value_or(QStringLiteral("once"));
        // The start is set to the present moment only when there is none yet or when the target or
        // the mode has changed. Correcting just the title of a running countdown keeps its start.
        if (!storedStart || target != storedText(cfg_, "target") || mode_ != storedMode)
            s["start"] = jsonText(QDateTime::currentDateTime().toString(kTargetFormat));
        s["mode"] = jsonText(mode_);
        // The target can be none in once mode before a date is picked; canSave() is false in that
        // state.
        if (target)
            s["target"] = jsonText(*target);
        colors(true);
    } else if (rawType_ == kKpi) {
        colors(true);
    } else if (rawType_ == kMessage) {
        colors(true);
        s["rotate"] = rotate_;
    } else if (rawType_ == kQr) {
        colors(false);
    } else if (rawType_ == kBrand) {
        colors(false);
        s["rotate"] = rotate_;
        // Written as false each time, whatever the stored item held.
        s["showLogo"] = false;
        if (logo_)
            s["logo"] = jsonText(*logo_);
        else
            s.erase("logo");
    } else if (rawType_ == kReviews) {
        // Without a pick there is nothing to dereference, and the stored keys stay as they were.
        if (found_) {
            s["placeId"] = jsonText(found_->id);
            s["name"] = jsonText(found_->name);
        }
        s["theme"] = jsonText(theme_);
    } else if (rawType_ == kStock) {
        if (found_) {
            s["symbol"] = jsonText(found_->id);
            s["label"] = jsonText(found_->name);
        }
        nightOrBackground();
    } else if (rawType_ == kFinance) {
        // Works on a copy, since this method only reads the state. A stored list may still contain
        // the base; the remaining codes keep their order.
        QStringList shown = currencies_;
        shown.removeAll(base_);
        s["currencies"] = jsonList(shown);
        s["crypto"] = jsonList(crypto_);
        // The euro is stored by leaving the key out.
        if (base_ == QLatin1String("EUR"))
            s.erase("base");
        else
            s["base"] = jsonText(base_);
        nightOrBackground();
    } else if (rawType_ == kHoroscope) {
        s["theme"] = jsonText(theme_);
    }
    return s;
}

void RoundModuleDialog::save()
{
    const qint64 duration = durationSec();
    // An edited item passes its own id on, and a new one passes the empty id.
    const PlaylistItem built = roundItem(settings(), duration, initial_ ? initial_->id() : QString(), rawType_);
    std::optional<Json> files;
    // Both parts are needed: the name is the key under which "logo" refers to the file, and the
    // path is its value.
    if (rawType_ == kBrand && logo_ && logoPath_) {
        files = Json::object();
        (*files)[logo_->toStdString()] = jsonText(*logoPath_);
    }
    // An edited item keeps its other extra entries. Only "round" and "_legalFiles" are replaced,
    // and the latter is erased first so that a removed or replaced logo leaves no old entry
    // behind.
    Json extra = initial_ ? initial_->extra() : built.extra();
    if (initial_) {
        extra["round"] = built.extra().at("round");
        extra.erase("_legalFiles");
    }
    if (files)
        extra["_legalFiles"] = std::move(*files);
    // An edited item is copied from the original, not from the freshly built one, with only the
    // duration and the extra data replaced.
    if (initial_)
        finishWith(initial_->copyWith({.durationSec = duration, .extra = std::move(extra)}));
    else
        finishWith(built.copyWith({.extra = std::move(extra)}));
}

// ---- Search and pickers --------------------------------------------------------

QCoro::Task<void> RoundModuleDialog::search()
{
    // Runs one search from the typed text to the list of results. The searching_ flag keeps a
    // second one from starting meanwhile, so two answers cannot compete for results_.
    const QString query = query_->text().trimmed();
    if (query.isEmpty() || searching_)
        co_return;
    // Set before the first wait, and followed by refresh(), so that the button is already disabled
    // and reads "Recherche…" while the service answers.
    searching_ = true;
    searchNote_.reset();
    refresh();

    // The dialog can be destroyed during the wait. The results and the error are gathered in
    // locals, which belong to the coroutine, and no member is touched until the check after the
    // try block.
    QPointer<RoundModuleDialog> self(this);
    QList<Found> got;
    std::optional<QString> failure;
    try {
        if (rawType_ == kReviews) {
            GooglePlacesApi api;
            const QList<PlaceCandidate> places = co_await api.searchText(query);
            // The place id becomes the pick's id, and the address is the detail that tells
            // branches of the same name apart.
            for (const PlaceCandidate& p : places)
                got.append({p.id(), p.displayName(), p.formattedAddress()});
        } else {
            StockSearchApi api;
            const QList<StockCandidate> stocks = co_await api.search(query);
            // For a stock the symbol is the id that gets saved, while the detail adds the country
            // to tell listings apart.
            for (const StockCandidate& s : stocks)
                got.append({s.symbol(), s.instrumentName(), s.symbol() + QStringLiteral(" — ") + s.country()});
        }
    } catch (const GooglePlacesApiException& e) {
        // The specific handlers stand before the one for std::exception because handlers are tried
        // in order, and a general one placed first would also take any type derived from it.
        failure = e.message();
    } catch (const StockSearchApiException& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // From here on members are used, so the dialog must still exist and still be open.
    if (!self || !self->isOpen())
        co_return;

    if (failure) {
        // A failure changes only the note; results of an earlier search stay listed.
        searchNote_ = failure;
    } else {
        // mid() returns a shorter list whole, so fewer hits than the limit need no special case.
        results_ = got.mid(0, kMaxResults);
        if (results_.isEmpty())
            searchNote_ = QStringLiteral("Aucun résultat : essayez un autre nom.");
        rebuildResults();
    }
    // Cleared before refresh(), which reads it to enable the button again.
    searching_ = false;
    refresh();
}

QCoro::Task<void> RoundModuleDialog::pickLogo()
{
    // Lets the user pick an image, has it copied, and only then replaces the logo. Two waits
    // follow one another, so the dialog is checked after each of them.
    QPointer<RoundModuleDialog> self(this);
    std::optional<PickedFile> picked;
    try {
        const PickImageOptions options{};
        picked = co_await PluginRegistry::instance().filePicker().pickImage(options);
    } catch (const std::exception&) {
        // The picker failed: the logo stays as it was.
        co_return;
    }
    if (!picked || !self || !self->isOpen())
        co_return;

    // The extension comes from the file name alone, never from a folder.
    QString ext = MediaStore::extensionOf(picked->path);
    // The length includes the dot: ".jpeg" has 5 characters and is kept, while a longer extension
    // or none becomes ".png".
    if (ext.isEmpty() || ext.size() > 5)
        ext = QStringLiteral(".png");
    // The time in milliseconds gives each pick its own name, so a new logo does not reuse the name
    // of the previous one.
    const QString id = kLogoName + QString::number(QDateTime::currentMSecsSinceEpoch());
    QString copy;
    try {
        copy = co_await MediaStore::persist(picked->path, id);
    } catch (const std::exception& e) {
        // The error is shown only if there is still an open dialog to show it on; the previous
        // logo stays.
        if (self && self->isOpen())
            SnackBar::show(self, QString::fromUtf8(e.what()));
        co_return;
    }
    if (!self || !self->isOpen())
        co_return;
    // Both are set once the copy has succeeded, and the path is the one persist() returned, not
    // that of the picked file.
    logo_ = id + ext;
    logoPath_ = copy;
    refresh();
}

QCoro::Task<void> RoundModuleDialog::pickOnce()
{
    // Asks for a day, then for a time. target_ is written only after both answers, so cancelling
    // the second picker leaves the earlier target whole.
    QPointer<RoundModuleDialog> self(this);
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime first = now.addDays(-1);
    const QDate last(2100, 1, 1);
    const std::optional<QDateTime> current = target_ ? parseIsoDateTime(*target_) : std::nullopt;
    // The current target's day is proposed only if it lies within the picker's range. A target
    // from three days ago is before yesterday's limit, so the picker opens a week from today
    // instead.
    const QDate initialDay = current && *current >= first && current->date() <= last ? current->date()
                                                                                      : now.date().addDays(7);
    const std::optional<QDate> day = co_await pickDate(this, initialDay, first.date(), last);
    if (!day || !self || !self->isOpen())
        co_return;
    // The time of the current target is proposed even when its day was out of range, with its
    // seconds dropped; without a target it is 9:00.
    const QTime initialTime = current ? QTime(current->time().hour(), current->time().minute()) : QTime(9, 0);
    const std::optional<QTime> time = co_await pickTime(this, initialTime);
    if (!time || !self || !self->isOpen())
        co_return;
    // Written in the same format as "start", which settings() stores as is.
    target_ = QDateTime(*day, *time).toString(kTargetFormat);
    refresh();
}

QCoro::Task<void> RoundModuleDialog::pickDaily()
{
    QPointer<RoundModuleDialog> self(this);
    // Opens on the time already chosen; cancelling keeps it.
    const std::optional<QTime> time = co_await pickTime(this, dailyTime_);
    if (!time || !self || !self->isOpen())
        co_return;
    dailyTime_ = *time;
    refresh();
}

// Removes the code if it is there and appends it otherwise. Added codes go to the end, so the list
// keeps the order of the clicks. The limit holds for each list separately and never blocks a
// removal.
void RoundModuleDialog::toggleCode(QStringList* list, const QString& code)
{
    QStringList copy = *list;
    if (copy.contains(code)) {
        copy.removeAll(code);
    } else if (copy.size() >= kMaxCodes) {
        // The 6 is written into the text, so it has to change together with kMaxCodes.
        SnackBar::show(this, QStringLiteral("6 au plus par liste."), 4000);
        return;
    } else {
        copy.append(code);
    }
    *list = copy;
}

void RoundModuleDialog::setBase(const QString& code)
{
    // The new base leaves the chosen currencies, as it cannot be quoted against itself. It is not
    // put back later: going from EUR to USD and back leaves USD unselected.
    base_ = code.isEmpty() ? QStringLiteral("EUR") : code;
    currencies_.removeAll(base_);
    refresh();
}

// ---- Drawing --------------------------------------------------------------------

void RoundModuleDialog::refresh()
{
    // Brings the widgets in line with the members and may be called at any time after buildForm().
    // The tests for null pointers are needed because each type creates only some of the widgets.
    const ColorScheme& scheme = Theme::scheme();
    showColors();
    // The rows are set through the same pointers that their toggles write to.
    for (const auto& [row, flag] : std::as_const(switches_))
        row->setChecked(*flag);
    if (bgRow_)
        bgRow_->setVisible(!autoBg_);
    for (const auto& [chip, value] : std::as_const(themeChips_))
        chip->setSelected(theme_ == value);
    for (const auto& [chip, value] : std::as_const(modeChips_))
        chip->setSelected(mode_ == value);

    const bool daily = mode_ == QLatin1String("daily");
    if (targetButton_) {
        const std::optional<QString> once = onceLabel();
        // Daily mode always has a time to show. Once mode shows the date if it can be read and the
        // invitation otherwise.
        targetButton_->setText(daily ? QStringLiteral("Chaque jour à ") + dailyLabel()
                                     : once ? QStringLiteral("Jusqu’au ") + *once
                                            : QStringLiteral("Choisir la date et l’heure"));
        targetButton_->setIconName(daily ? QStringLiteral("schedule") : QStringLiteral("calendar_today"));
        targetButton_->setAccessibleName(targetButton_->text());
        // The placeholder tells what an empty footer stands for in the current mode, for instance
        // "chaque jour à 18:00".
        if (QLineEdit* footer = fields_.value(QStringLiteral("footer")))
            footer->setPlaceholderText(daily ? QStringLiteral("Vide : « chaque jour à ") + dailyLabel()
                                                   + QStringLiteral(" »")
                                             : QStringLiteral("Vide : « jusqu’au 7 janvier »"));
    }

    // The card stands for the whole group of search widgets, which addSearchFields() creates
    // together, so testing this one pointer is enough.
    if (foundCard_) {
        foundCard_->setVisible(found_.has_value());
        searchRow_->setVisible(!found_);
        searchNoteLabel_->setVisible(!found_ && searchNote_.has_value());
        searchNoteLabel_->setText(searchNote_.value_or(QString()));
        resultsBox_->setVisible(!found_);
        if (found_) {
            foundName_->setText(found_->name);
            foundDetail_->setText(found_->detail);
            foundDetail_->setVisible(!found_->detail.isEmpty());
        }
        searchButton_->setText(searching_ ? QStringLiteral("Recherche…") : QStringLiteral("Chercher"));
        searchButton_->setAccessibleName(searchButton_->text());
        searchButton_->setEnabled(!searching_);
    }

    if (logoRow_) {
        // Looked up on each refresh, since the file can disappear while the dialog is open.
        const bool exists = logoPath_ && QFileInfo(*logoPath_).isFile();
        // The image is decoded only when the path has changed, because refresh() also runs on
        // small edits such as typing a duration. An image that could not be read leaves its path
        // noted as well, so it is not tried again each time.
        if (exists && logoImagePath_ != *logoPath_) {
            QImageReader reader(*logoPath_);
            // Applies the orientation stored in the image, so that photos taken sideways appear
            // upright.
            reader.setAutoTransform(true);
            logoImage_ = reader.read();
            logoImagePath_ = *logoPath_;
        } else if (!exists) {
            logoImage_ = QImage();
            logoImagePath_.clear();
        }
        if (exists && !logoImage_.isNull()) {
            logoThumb_->setPixmap(QPixmap::fromImage(
                logoImage_.scaled(QSize(44, 44), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        } else {
            logoThumb_->setPixmap(MaterialIcons::pixmap(QStringLiteral("image"), scheme.onSurfaceVariant, 32,
                                                        devicePixelRatioF()));
        }
        logoRow_->subtitleLabel()->setText(exists ? QStringLiteral("Touchez « Changer » pour en prendre un autre")
                                                  : QStringLiteral("Sans logo, le texte ci-dessous"));
        logoButton_->setText(exists ? QStringLiteral("Changer") : QStringLiteral("Choisir"));
        logoButton_->setAccessibleName(logoButton_->text());
        // Depends on the name and not on the file, so a logo whose file has vanished can still be
        // removed.
        removeLogo_->setVisible(logo_.has_value());
    }

    if (baseBox_) {
        for (int i = 0; i < baseBox_->count(); ++i) {
            if (baseBox_->itemData(i).toString() == base_)
                baseBox_->setCurrentIndex(i);
        }
        baseHelp_->setText(base_ == QLatin1String("EUR")
                               ? QStringLiteral("Taux pour 1 € (ex. 1 € = 1,0850 $) ; or, argent et cryptos en euros.")
                               : QStringLiteral("Prix de chaque monnaie, de l’or et des cryptos dans cette devise."));
        // Adds 1 for each code other than the base: USD and GBP with EUR as base give 2.
        qsizetype shown = 0;
        for (const QString& code : std::as_const(currencies_))
            shown += code != base_;
        currenciesHeading_->setText(QStringLiteral("Monnaies (%1 sur %2)").arg(shown).arg(kMaxCodes));
        cryptosHeading_->setText(QStringLiteral("Cryptomonnaies (%1 sur %2)").arg(crypto_.size()).arg(kMaxCodes));
        for (const Currency& c : currencies()) {
            // Each entry of the table got a chip in addCurrencyChoice(), so the lookup cannot come
            // back null.
            ChoiceChip* chip = codeChips_.value(c.code);
            // The base's own chip is hidden, as it is not a choice while it serves as the
            // reference.
            chip->setVisible(c.code != base_);
            chip->setSelected(currencies_.contains(c.code));
        }
        for (const Currency& c : cryptos())
            codeChips_.value(c.code)->setSelected(crypto_.contains(c.code));
        missingCodeNote_->setVisible(!canSave());
    }

    saveButton()->setEnabled(canSave());
    // Comes last because the brand preview uses logoImage_, which was brought up to date above.
    refreshPreview();
}

QString RoundModuleDialog::shownCurrency() const
{
    // Picks the code the preview names: the first currency other than the base, else the first
    // crypto, else USD. With USD as base and USD and GBP listed, it is GBP.
    for (const QString& code : currencies_) {
        if (code != base_)
            return code;
    }
    return crypto_.isEmpty() ? QStringLiteral("USD") : crypto_.first();
}

void RoundModuleDialog::refreshPreview()
{
    // Draws a small model of the screen from the current members. The figures are fixed samples;
    // nothing is fetched here, so it can run on each change.
    const auto trimmed = [this](const char* key) { return text(QString::fromLatin1(key)).trimmed(); };
    const auto orElse = [](const QString& value, const QString& fallback) {
        return value.isEmpty() ? fallback : value;
    };
    const QColor night = autoBg_ ? kNightBlue : bg_;

    RoundPreviewFace face;
    // A reference into face, so the lines must be complete before face is moved at the end.
    QList<RoundPreviewLine>& lines = face.lines;
    if (rawType_ == kCountdown) {
        face.background = bg_;
        face.borderColor = accent_;
        face.borderWidth = 4;
        lines.append(textLine(orElse(trimmed("title"), QStringLiteral("Soldes")).toUpper(), 9, 800, ink_));
        lines.append(textLine(QStringLiteral("12"), 40, 800, ink_));
        lines.append(textLine(QStringLiteral("jours"), 10, 700, accent_));
    } else if (rawType_ == kKpi) {
        face.background = bg_;
        face.borderColor = accent_;
        face.borderWidth = 6;
        lines.append(textLine(orElse(trimmed("title"), QStringLiteral("Clients")).toUpper(), 8, 800,
                              withOpacity(ink_, 0.8)));
        lines.append(textLine(QStringLiteral("1 254"), 30, 800, ink_));
        // Unlike the title, the goal has no sample: the line is left out while the field is empty.
        if (const QString goal = trimmed("goal"); !goal.isEmpty())
            lines.append(textLine(QStringLiteral("objectif : ") + goal, 8, 500, ink_));
    } else if (rawType_ == kReviews) {
        // This type has no colour rows, so its colours follow the theme and not bg_ and ink_.
        const bool dark = theme_ == QLatin1String("dark");
        const QColor ink = dark ? QColor(Qt::white) : QColor::fromRgba(0xFF13324A);
        face.background = dark ? QColor::fromRgba(0xFF0B1C30) : QColor::fromRgba(0xFFF4F7FA);
        lines.append(textLine(QStringLiteral("★★★★★"), 16, 400, QColor::fromRgba(0xFFF5B400)));
        lines.append(textLine(QStringLiteral("4,8"), 36, 800, ink));
        lines.append(textLine(QStringLiteral("avis Google"), 9, 600, withOpacity(ink, 0.7)));
    } else if (rawType_ == kQr) {
        face.background = bg_;
        lines.append(textLine(orElse(trimmed("top"), QStringLiteral("Scannez-moi")).toUpper(), 8, 800, ink_));
        // A block is a line with its own size and painter instead of a text.
        lines.append({.spaceBefore = 4,
                      .blockSize = QSizeF(72, 72),
                      .paintBlock =
                          [](QPainter* painter, const QRectF& box) {
                              // The 72-wide block shrinks by 4 on each side to a white plate of
                              // 64, and the icon by another 4 on each side to 56, which leaves a
                              // white margin around the code.
                              const QRectF square = box.adjusted(4, 4, -4, -4);
                              painter->save();
                              painter->setPen(Qt::NoPen);
                              painter->setBrush(Qt::white);
                              painter->drawRoundedRect(square, 6, 6);
                              painter->restore();
                              MaterialIcons::paint(painter, square.adjusted(4, 4, -4, -4).toRect(),
                                                   QStringLiteral("qr_code_2"), Qt::black);
                          },
                      .blockName = QStringLiteral("QR code")});
    } else if (rawType_ == kMessage) {
        face.background = bg_;
        face.borderColor = accent_;
        face.borderWidth = 2;
        RoundPreviewLine big = textLine(orElse(trimmed("big"), QStringLiteral("-20 %")), 34, 900, ink_);
        // Set on a local copy before it is appended; the text is large, and up to 12 characters
        // may have to fit the disc.
        big.shrinkToFit = true;
        lines.append(big);
        if (const QString subtitle = trimmed("subtitle"); !subtitle.isEmpty())
            lines.append(textLine(subtitle, 9, 600, ink_));
    } else if (rawType_ == kBrand) {
        face.background = bg_;
        const bool exists = logoPath_ && QFileInfo(*logoPath_).isFile();
        // Copying a QImage shares its pixels, so handing it to the painter below costs little.
        const QImage image = exists ? logoImage_ : QImage();
        // Prepared even when there is a logo, because the painter and the block's name both choose
        // between the image and this text.
        RoundPreviewLine label = textLine(orElse(trimmed("label"), QStringLiteral("Logo")).toUpper(), 9, 800, ink_);
        label.maxLines = 2;
        // Copied into a local so that the painter captures the colour itself. It is called after
        // this function has returned, so it must hold values and not references or the dialog.
        const QColor ink = ink_;
        lines.append({.blockSize = QSizeF(70, 70),
                      .paintBlock =
                          [exists, image, label, ink](QPainter* painter, const QRectF& box) {
                              painter->save();
                              painter->setPen(QPen(withOpacity(ink, 0.4), 1));
                              painter->setBrush(withOpacity(ink, 0.12));
                              painter->drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
                              painter->restore();
                              const QRectF inner = box.adjusted(10, 10, -10, -10);
                              if (exists && !image.isNull()) {
                                  // Fits the image into the inner square without distorting it.
                                  // That square is 70 less 10 on each side, so 50 wide: a 200 by
                                  // 100 logo becomes 50 by 25 and is centred, with 12.5 free above
                                  // and below.
                                  const QSizeF fitted = QSizeF(image.size()).scaled(inner.size(), Qt::KeepAspectRatio);
                                  const QRectF target(inner.center() - QPointF(fitted.width() / 2, fitted.height() / 2),
                                                      fitted);
                                  painter->drawImage(target, image);
                              } else if (exists) {
                                  // The file exists but could not be decoded, so a 30 by 30 icon
                                  // takes its place, set back by half its size from the centre.
                                  const QRect icon(int(inner.center().x()) - 15, int(inner.center().y()) - 15, 30, 30);
                                  MaterialIcons::paint(painter, icon, QStringLiteral("storefront"), ink);
                              } else {
                                  // The height is measured at the width used for drawing, as the
                                  // label may wrap to two lines; half of it is taken off to centre
                                  // the text vertically.
                                  const qreal height = RoundPreviewFrame::lineHeight(label, inner.width());
                                  RoundPreviewFrame::drawLine(painter, label,
                                                              QPointF(inner.left(), inner.center().y() - height / 2),
                                                              inner.width());
                              }
                          },
                      .blockName = exists ? (image.isNull() ? QStringLiteral("Boutique") : QStringLiteral("Logo image"))
                                          : label.text});
    } else if (rawType_ == kFinance) {
        face.background = night;
        RoundPreviewLine name = textLine(labelOf(shownCurrency()).toUpper(), 9, 800, ink_);
        // Lets a long currency name be cut short instead of running over the edge.
        name.ellipsis = true;
        lines.append(name);
        lines.append(textLine(QStringLiteral("1,0850"), 24, 800, ink_));
        lines.append(textLine(QStringLiteral("▲ +0,12 %"), 12, 800, kRise));
    } else if (rawType_ == kHoroscope) {
        // As for the reviews, the theme alone decides the colours.
        const bool light = theme_ == QLatin1String("light");
        const QColor gold = light ? QColor::fromRgba(0xFF9A6B1F) : QColor::fromRgba(0xFFD8AE73);
        face.background = light ? QColor(Qt::white) : QColor::fromRgba(0xFF000C1A);
        // The second character asks for the text form of the Aries sign; without it a platform may
        // draw a coloured emoji and ignore the gold.
        lines.append(textLine(QStringLiteral("\u2648\uFE0E"), 26, 400, gold));
        lines.append(textLine(QStringLiteral("Bélier"), 20, 800, gold));
        lines.append(textLine(QStringLiteral("21 mars – 19 avril"), 8, 500,
                              light ? QColor::fromRgba(0xFF5B6B80) : QColor::fromRgba(0xFF7C93A8)));
    } else {
        // The stock module, and also any raw type without a branch above. Until a pick is made, a
        // well-known index stands in for the name.
        face.background = night;
        RoundPreviewLine name =
            textLine((found_ ? found_->name : QStringLiteral("CAC 40")).toUpper(), 9, 800, ink_);
        name.ellipsis = true;
        lines.append(name);
        lines.append(textLine(QStringLiteral("7 512,40"), 24, 800, ink_));
        lines.append(textLine(QStringLiteral("▲ +0,82 %"), 12, 800, kRise));
    }
    // face is moved away here, so neither it nor the lines reference may be used afterwards.
    preview()->setFace(std::move(face));
}
