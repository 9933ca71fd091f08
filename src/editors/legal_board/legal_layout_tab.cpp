/*
 * Builds the editor page for the top banner, the bottom banner and the background, and keeps it in
 * step with the board held by the editor screen. User actions go out through the editor, either as
 * a small function given to changed() or as text in a field the editor owns. refresh() brings the
 * state back and sets the widgets again from the board, the fields and the editor's flags. The
 * pickers and the weather check are coroutines, so the editor may be gone when they resume, and
 * they test for that before touching it.
 */
#include "editors/legal_board/legal_layout_tab.h"

#include "editors/legal_board/legal_board_editor_screen.h"
#include "editors/legal_board/legal_editor_texts.h"
#include "editors/legal_board/legal_swatch.h"
#include "models/legal_place.h"
#include "services/weather_geocoding_api.h"
#include "ui/choice_chip.h"
#include "ui/dialogs.h"
#include "ui/flow_layout.h"
#include "ui/material_button.h"
#include "ui/message_dialog.h"
#include "ui/plain_button_text.h"
#include "ui/switch_row.h"
#include "ui/text_label.h"
#include "utils/color_utils.h"
#include "utils/exception_text.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Marks the "other address" entry of the feed list. It is stored as that item's data, where the
// other items hold a feed address, so chooseFeed() and refresh() can tell the two kinds apart by
// comparing strings.
const QString kOther = QStringLiteral("__autre__");

// Pairs of stored code and shown label. The code goes into tickerMode, and refresh() compares that
// with "rss" and "text" to decide which box to show, so a code changed here must be changed there
// too.
const QList<std::pair<QString, QString>>& tickerModes()
{
    static const QList<std::pair<QString, QString>> modes{{QStringLiteral("none"), QStringLiteral("Aucun")},
                                                          {QStringLiteral("rss"), QStringLiteral("Actualités (flux RSS)")},
                                                          {QStringLiteral("text"), QStringLiteral("Textes de la mairie")}};
    return modes;
}

// Pairs of stored colour and spoken name. refresh() finds the chosen swatch by comparing these
// strings with backgroundColor as text, so the spelling, upper case included, is part of the
// match.
const QList<std::pair<QString, QString>>& backgroundColours()
{
    static const QList<std::pair<QString, QString>> colours{{QStringLiteral("#163049"), QStringLiteral("Bleu nuit")},
                                                            {QStringLiteral("#2C5D8A"), QStringLiteral("Bleu")},
                                                            {QStringLiteral("#1F5F43"), QStringLiteral("Vert foncé")},
                                                            {QStringLiteral("#5A1F2B"), QStringLiteral("Bordeaux")},
                                                            {QStringLiteral("#37424D"), QStringLiteral("Gris ardoise")},
                                                            {QStringLiteral("#111111"), QStringLiteral("Noir")}};
    return colours;
}

// The stored file of a board image, when it exists on disk.
std::optional<QString> existingFile(const LegalBoardConfig& board, const std::optional<QString>& name)
{
    // A missing name, a name the board's file map does not hold and a path that is no longer a
    // regular file all give the same empty result, so callers treat them alike as "nothing to
    // show".
    if (!name)
        return std::nullopt;
    const auto found = board.files.find(*name);
    if (found == board.files.end() || !QFileInfo(found->second).isFile())
        return std::nullopt;
    return found->second;
}

// Gives a null image when the file cannot be decoded; refresh() tests for that rather than for an
// error.
QImage readImage(const QString& path)
{
    QImageReader reader(path);
    // Applies the orientation stored in the picture. Without it, a photo taken with the camera
    // held upright could appear lying on its side. It has to be set before read().
    reader.setAutoTransform(true);
    return reader.read();
}


}  // namespace

// Creates the widgets once and wires them to the editor. Texts, visibility and selected states
// that depend on the board are left for refresh(), which is why several buttons and notes start
// with an empty string.
LegalLayoutTab::LegalLayoutTab(LegalBoardEditorScreen* editor) : editor_(editor)
{
    setObjectName(QStringLiteral("layoutTab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 16);
    column->setSpacing(6);

    // ---- Bandeau du haut
    column->addWidget(legalSection(QStringLiteral("Bandeau du haut"), this));
    QLineEdit* commune = editor_->communeField();
    commune->setPlaceholderText(QStringLiteral("Ex. Ville d'Exemple"));
    column->addWidget(legalLabelled(QStringLiteral("Nom de la commune"), commune, this));
    // Typing a name changes more than the text: refresh() builds the feed list from this field, so
    // the page is refreshed on each change as well as marked unsaved.
    connect(commune, &QLineEdit::textChanged, this, [this] {
        editor_->markDirty();
        editor_->refresh(LegalBoardEditorScreen::Tab::Layout);  // the offered feeds follow the name
    });
    QLineEdit* subtitle = editor_->subtitleField();
    subtitle->setPlaceholderText(QStringLiteral("Affichage légal"));
    column->addWidget(legalLabelled(QStringLiteral("Titre"), subtitle, this));
    connect(subtitle, &QLineEdit::textChanged, this, [this] { editor_->markDirty(); });

    auto* logoRow = new QHBoxLayout;
    logoPreview_ = new QLabel(this);
    logoPreview_->setObjectName(QStringLiteral("logoPreview"));
    logoPreview_->setAccessibleName(QStringLiteral("Logo du client"));
    logoRow->addWidget(logoPreview_);
    logoButton_ = new MaterialButton(QString(), MaterialButton::Kind::Outlined, this);
    logoButton_->setIconName(QStringLiteral("image"));
    // The task returned by pickLogo() is dropped on purpose of the click handler's void signature:
    // a QCoro task starts at once and runs on to its end without anyone holding it.
    connect(logoButton_, &QPushButton::clicked, this, [this] { pickLogo(); });
    logoRow->addWidget(logoButton_);
    logoRemove_ = new MaterialButton(QStringLiteral("Retirer"), MaterialButton::Kind::Text, this);
    logoRemove_->setAccessibleName(QStringLiteral("Retirer le logo"));
    // Clears only the name on the board. The entry in the board's file map is not touched here.
    connect(logoRemove_, &QPushButton::clicked, this,
            [this] { editor_->changed([](LegalBoardConfig& b) { b.logoFileName.reset(); }); });
    logoRow->addWidget(logoRemove_);
    logoRow->addStretch(1);
    column->addLayout(logoRow);

    clock_ = new SwitchRow(QStringLiteral("Heure et date"), QStringLiteral("Ex. 18:03 · Jeudi 5 novembre 2026"), this);
    clock_->setContentPadding(0);
    // toggled also fires when code changes the switch, not just on a click. refresh() therefore
    // blocks the signal while it copies the board into the switch, or it would report a change
    // nobody made.
    connect(clock_, &QAbstractButton::toggled, this,
            [this](bool on) { editor_->changed([on](LegalBoardConfig& b) { b.showClock = on; }); });
    column->addWidget(clock_);
    weather_ = new SwitchRow(QStringLiteral("Météo à côté de l'heure"),
                             QStringLiteral("Pictogramme et température de la commune, mis à jour toutes les 30 minutes"),
                             this);
    weather_->setContentPadding(0);
    connect(weather_, &QAbstractButton::toggled, this, [this](bool on) {
        editor_->changed([this, on](LegalBoardConfig& b) {
            b.weatherEnabled = on;
            QLineEdit* city = editor_->weatherCityField();
            // Turning the weather on proposes a city derived from the commune's name, but just
            // when the field is blank, so a city typed earlier survives switching off and on
            // again.
            if (on && city->text().trimmed().isEmpty()) {
                // Setting the text would otherwise run the textChanged handler below, which clears
                // the note and refreshes the page while this change is still being made.
                const QSignalBlocker block(city);
                city->setText(LegalPlace::weatherCity(editor_->communeField()->text()));
            }
        });
    });
    column->addWidget(weather_);

    weatherRow_ = new QWidget(this);
    auto* weatherColumn = new QVBoxLayout(weatherRow_);
    weatherColumn->setContentsMargins(0, 0, 0, 0);
    auto* cityRow = new QHBoxLayout;
    QLineEdit* city = editor_->weatherCityField();
    city->setPlaceholderText(QStringLiteral("Ex. Bouillargues,FR"));
    cityRow->addWidget(legalLabelled(QStringLiteral("Ville pour la météo"), city, weatherRow_), 1);
    check_ = new MaterialButton(QStringLiteral("Vérifier"), MaterialButton::Kind::Tonal, weatherRow_);
    check_->setObjectName(QStringLiteral("checkWeather"));
    connect(check_, &QPushButton::clicked, this, [this] { checkWeatherCity(); });
    cityRow->addWidget(check_, 0, Qt::AlignBottom);
    weatherColumn->addLayout(cityRow);
    weatherNote_ = legalNote(QString(), weatherRow_);
    weatherNote_->setObjectName(QStringLiteral("weatherNote"));
    weatherColumn->addWidget(weatherNote_);
    column->addWidget(weatherRow_);
    connect(city, &QLineEdit::textChanged, this, [this] {
        editor_->markDirty();
        // The note speaks of the city that was checked, so it no longer holds once the text
        // differs. checkWeatherCity() blocks this signal when it writes the city itself, to keep
        // the note it is about to set.
        editor_->setWeatherNote(std::nullopt);
        editor_->refresh(LegalBoardEditorScreen::Tab::Layout);
    });

    // ---- Bandeau du bas
    column->addWidget(legalSection(QStringLiteral("Bandeau du bas"), this));
    auto* chips = new QWidget(this);
    auto* chipFlow = new FlowLayout(chips);
    chipFlow->setContentsMargins(0, 0, 0, 0);
    for (const auto& [code, label] : tickerModes()) {
        auto* chip = new ChoiceChip(label, {}, chips);
        chipFlow->addWidget(chip);
        // The code is kept beside its chip so that refresh() can mark the one matching the board
        // and tickerChip() can find it.
        tickerChips_.append({code, chip});
        connect(chip, &QPushButton::clicked, this,
                [this, code] { editor_->changed([code](LegalBoardConfig& b) { b.tickerMode = code; }); });
    }
    column->addWidget(chips);

    feedBox_ = new QWidget(this);
    auto* feedColumn = new QVBoxLayout(feedBox_);
    feedColumn->setContentsMargins(0, 0, 0, 0);
    feedList_ = new QComboBox(feedBox_);
    feedList_->setObjectName(QStringLiteral("feedList"));
    feedList_->setPlaceholderText(QStringLiteral("Choisir un flux"));
    feedColumn->addWidget(legalLabelled(QStringLiteral("Flux d'actualités"), feedList_, feedBox_));
    // activated is emitted for a choice made by the user, not for setCurrentIndex(), so rebuilding
    // the list in refresh() does not come back as a choice.
    connect(feedList_, &QComboBox::activated, this, &LegalLayoutTab::chooseFeed);
    QLineEdit* feed = editor_->feedField();
    feed->setPlaceholderText(QStringLiteral("https://…"));
    customFeedBox_ = legalLabelled(QStringLiteral("Adresse du flux RSS"), feed, feedBox_);
    feedColumn->addWidget(customFeedBox_);
    connect(feed, &QLineEdit::textChanged, this, [this] { editor_->markDirty(); });
    feedAddress_ = legalNote(QString(), feedBox_);
    feedAddress_->setObjectName(QStringLiteral("feedAddress"));
    feedColumn->addWidget(feedAddress_);
    feedColumn->addWidget(legalNote(QStringLiteral("Les flux de la commune sont construits à partir de son nom (Bandeau du "
                                                   "haut). Si un flux ne répond pas, la borne affiche Google Actualités à "
                                                   "la place."),
                                    feedBox_));
    column->addWidget(feedBox_);

    QPlainTextEdit* tickerText = editor_->tickerTextField();
    tickerText->setPlaceholderText(QStringLiteral("Conseil municipal jeudi 12 novembre à 19 h"));
    // Tab moves on to the next field instead of being typed into the scrolling text.
    tickerText->setTabChangesFocus(true);
    // Room for two lines plus 16 pixels for the frame and margins: with a line spacing of 18
    // pixels the field is 18 * 2 + 16 = 52 pixels high.
    tickerText->setFixedHeight(tickerText->fontMetrics().lineSpacing() * 2 + 16);
    tickerTextBox_ = legalLabelled(QStringLiteral("Texte défilant"), tickerText, this);
    column->addWidget(tickerTextBox_);
    connect(tickerText, &QPlainTextEdit::textChanged, this, [this] { editor_->markDirty(); });

    // ---- Fond de la borne
    column->addWidget(legalSection(QStringLiteral("Fond de la borne"), this));
    auto* swatchRow = new QHBoxLayout;
    for (const auto& [hex, name] : backgroundColours()) {
        auto* swatch = new LegalSwatch(colorFromHex(hex), QStringLiteral("Fond ") + name, QColor(0xE5, 0x8A, 0x2A), 3,
                                       true, this);
        swatchRow->addWidget(swatch);
        swatches_.append({hex, swatch});
        connect(swatch, &QAbstractButton::clicked, this,
                [this, hex] { editor_->changed([hex](LegalBoardConfig& b) { b.backgroundColor = hex; }); });
    }
    swatchRow->addStretch(1);
    column->addLayout(swatchRow);
    auto* photoRow = new QHBoxLayout;
    photoPreview_ = new QLabel(this);
    photoPreview_->setObjectName(QStringLiteral("photoPreview"));
    photoPreview_->setAccessibleName(QStringLiteral("Photo de fond"));
    // The same 80 x 50 that refresh() uses for the pixmap, the clip and the centring; a new size
    // has to be given in all of these places.
    photoPreview_->setFixedSize(80, 50);
    photoRow->addWidget(photoPreview_);
    photoButton_ = new MaterialButton(QString(), MaterialButton::Kind::Outlined, this);
    photoButton_->setIconName(QStringLiteral("wallpaper"));
    connect(photoButton_, &QPushButton::clicked, this, [this] { pickPhoto(); });
    photoRow->addWidget(photoButton_);
    photoRemove_ = new MaterialButton(QStringLiteral("Retirer"), MaterialButton::Kind::Text, this);
    photoRemove_->setAccessibleName(QStringLiteral("Retirer la photo"));
    connect(photoRemove_, &QPushButton::clicked, this,
            [this] { editor_->changed([](LegalBoardConfig& b) { b.backgroundFileName.reset(); }); });
    photoRow->addWidget(photoRemove_);
    photoRow->addStretch(1);
    column->addLayout(photoRow);
    column->addWidget(legalNote(QStringLiteral("La photo est assombrie sur la borne pour que les textes restent lisibles."),
                                this));
    column->addWidget(legalNote(QStringLiteral("Retour à l'accueil, mode veille, fin d'affichage, e-mail et alertes : "
                                               "onglet « Réglages »."),
                                this));
    column->addStretch(1);
}

// Gives null for a code that tickerModes() does not list.
ChoiceChip* LegalLayoutTab::tickerChip(const QString& mode) const
{
    for (const auto& [code, chip] : tickerChips_) {
        if (code == mode)
            return chip;
    }
    return nullptr;
}

// Takes the colour spelled as in backgroundColours(), since it is compared as text; an unknown one
// gives null.
QWidget* LegalLayoutTab::swatch(const QString& hex) const
{
    for (const auto& [code, widget] : swatches_) {
        if (code == hex)
            return widget;
    }
    return nullptr;
}

// Copies the state into the widgets and may run on each keystroke in the commune or city field.
// For that reason it reads picture files only when the path to show has changed, and blocks
// signals where setting a widget would look like a user's change.
void LegalLayoutTab::refresh()
{
    const LegalBoardConfig& board = editor_->board();

    const QString logo = existingFile(board, board.logoFileName).value_or(QString());
    // The path is remembered even when the picture turns out unreadable, so a broken file is tried
    // once and not on each refresh. A logo that was removed gives an empty path, which differs
    // from the old one and clears the preview.
    if (logo != logoShown_) {
        logoShown_ = logo;
        const QImage image = logo.isEmpty() ? QImage() : readImage(logo);
        // Scaled to a height of 44 pixels with the proportions kept: a logo of 300 x 100 is shown
        // at 132 x 44.
        logoPreview_->setPixmap(image.isNull() ? QPixmap()
                                               : QPixmap::fromImage(image.scaledToHeight(44, Qt::SmoothTransformation)));
    }
    // The preview follows the picture actually loaded, while the button's text and "Retirer"
    // follow the name on the board. A logo whose file is missing therefore shows no preview but
    // can still be removed.
    logoPreview_->setVisible(!logoPreview_->pixmap().isNull());
    logoButton_->setText(board.logoFileName ? QStringLiteral("Changer le logo") : QStringLiteral("Logo du client"));
    logoRemove_->setVisible(board.logoFileName.has_value());

    {
        // Both blockers last until the closing brace, which covers both setChecked() calls:
        // neither may reach the toggled handlers, which would change the board again.
        const QSignalBlocker blockClock(clock_);
        clock_->setChecked(board.showClock);
        const QSignalBlocker blockWeather(weather_);
        weather_->setChecked(board.weatherEnabled);
    }
    weatherRow_->setVisible(board.weatherEnabled);
    check_->setText(editor_->isCheckingWeather() ? QStringLiteral("Recherche…") : QStringLiteral("Vérifier"));
    // Disabled while a check runs, so a second click cannot start another one alongside it.
    check_->setEnabled(!editor_->isCheckingWeather());
    const QString note = editor_->weatherNote().value_or(QString());
    weatherNote_->setText(note);
    weatherNote_->setAccessibleName(note);
    weatherNote_->setVisible(!note.isEmpty());

    for (const auto& [code, chip] : tickerChips_)
        chip->setSelected(code == board.tickerMode);
    const bool rss = board.tickerMode == QLatin1String("rss");
    feedBox_->setVisible(rss);
    tickerTextBox_->setVisible(board.tickerMode == QLatin1String("text"));

    // The offered feeds are computed again from the name being typed. What is selected comes from
    // the address in the feed field, not from what the list showed before.
    const QList<RssPreset> feeds = LegalPlace::feeds(editor_->communeField()->text());
    const QString current = editor_->feedField()->text().trimmed();
    QString chosen;
    // The flag wins over the address. After "Autre adresse…" the field still holds the last
    // address, which may equal an offered feed; without this test the list would jump back to that
    // feed and hide the field.
    if (editor_->customFeed()) {
        chosen = kOther;
    } else if (!current.isEmpty()) {
        // Counts as another address until an offered feed matches exactly. An address built from a
        // former commune name thus stays visible and editable once the name has changed. An empty
        // address leaves chosen empty, and nothing is selected.
        chosen = kOther;
        for (const RssPreset& preset : feeds) {
            if (preset.url == current) {
                chosen = preset.url;
                break;
            }
        }
    }
    {
        const QSignalBlocker block(feedList_);
        // clear() also loses the selection, so the index is set again below from chosen.
        feedList_->clear();
        for (const RssPreset& preset : feeds) {
            // The label is cut at 420 pixels so a long one does not stretch the page; the full
            // text goes into the tooltip and the address into the item's data, where chooseFeed()
            // reads it.
            feedList_->addItem(feedList_->fontMetrics().elidedText(preset.label, Qt::ElideRight, 420), preset.url);
            feedList_->setItemData(feedList_->count() - 1, preset.label, Qt::ToolTipRole);
        }
        feedList_->addItem(QStringLiteral("Autre adresse…"), kOther);
        // Index -1 selects nothing and lets the placeholder "Choisir un flux" appear.
        feedList_->setCurrentIndex(chosen.isEmpty() ? -1 : feedList_->findData(chosen));
    }
    // The editable field and the plain address note exclude each other: the field for another
    // address, the note for an offered feed.
    customFeedBox_->setVisible(chosen == kOther);
    feedAddress_->setText(current);
    feedAddress_->setVisible(chosen != kOther && !current.isEmpty());

    for (const auto& [hex, widget] : swatches_)
        static_cast<LegalSwatch*>(widget)->setChosen(hex == board.backgroundColor);

    const QString photo = existingFile(board, board.backgroundFileName).value_or(QString());
    // A null image has two meanings here: the photo is unchanged and was not read, or there is
    // none that can be shown. The next test tells them apart by the path.
    const QImage photoImage = photo == photoShown_ || photo.isEmpty() ? QImage() : readImage(photo);
    if (photo != photoShown_ && photoImage.isNull())
        photoPreview_->setPixmap(QPixmap());
    // Must come after both comparisons with the old path; set earlier, a new photo would look
    // unchanged and would not be loaded.
    photoShown_ = photo;
    if (!photoImage.isNull()) {
        QPixmap rounded(80, 50);
        rounded.fill(Qt::transparent);
        QPainter painter(&rounded);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, 0, 80, 50), 8, 8);
        // The clip has to be in place before the photo is drawn, since it rounds the corners of
        // what is painted after it. The transparent fill above is what remains visible outside it.
        painter.setClipPath(clip);
        // The photo covers the whole frame and what sticks out is cut evenly. One of 400 x 200
        // becomes 100 x 50 and is drawn at x = (80 - 100) / 2 = -10, losing 10 pixels on each
        // side.
        const QImage scaled = photoImage.scaled(80, 50, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        painter.drawImage(QPointF((80 - scaled.width()) / 2.0, (50 - scaled.height()) / 2.0), scaled);
        // Painting is ended before the pixmap is handed to the label, so no painter is still
        // active on it.
        painter.end();
        photoPreview_->setPixmap(rounded);
    }
    photoPreview_->setVisible(!photoPreview_->pixmap().isNull());
    photoButton_->setText(board.backgroundFileName ? QStringLiteral("Changer la photo")
                                                   : QStringLiteral("Photo de fond (facultative)"));
    photoRemove_->setVisible(board.backgroundFileName.has_value());
}

// Turns the chosen item into the editor's state: the flag for another address, or the feed's
// address written into the feed field. The board passed in is not used, but going through
// changed() keeps to the one path for changes.
void LegalLayoutTab::chooseFeed(int index)
{
    const QString value = feedList_->itemData(index).toString();
    editor_->changed([this, value](LegalBoardConfig&) {
        if (value == kOther) {
            editor_->setCustomFeed(true);  // the last address stays, ready to edit
        } else {
            // The flag is dropped along with setting the address, otherwise refresh() would go on
            // showing "Autre adresse…" for a feed picked from the list.
            editor_->setCustomFeed(false);
            editor_->feedField()->setText(value);
        }
    });
}

QCoro::Task<void> LegalLayoutTab::pickLogo()
{
    // The editor can be closed while the picker is open. From the co_await on, the code uses this
    // guarded pointer and no member of the tab, which may be gone too.
    QPointer<LegalBoardEditorScreen> screen(editor_);
    const std::optional<QString> name = co_await editor_->pickImage(QStringLiteral("legal_logo"));
    // Without a name there is nothing to store, and the present logo stays.
    if (!name || !screen)
        co_return;
    screen->changed([&name](LegalBoardConfig& b) { b.logoFileName = *name; });
}

QCoro::Task<void> LegalLayoutTab::pickPhoto()
{
    // Same care as in pickLogo(): after the wait the editor is reached through the guarded pointer
    // alone.
    QPointer<LegalBoardEditorScreen> screen(editor_);
    const std::optional<QString> name = co_await editor_->pickImage(QStringLiteral("legal_bg"));
    if (!name || !screen)
        co_return;
    screen->changed([&name](LegalBoardConfig& b) { b.backgroundFileName = *name; });
}

// Looks up the city, asks which one when several match, then fetches its present weather as proof
// that it works. The outcome is written to the editor's note. Each wait is followed by a test that
// the editor still exists before it is used again.
QCoro::Task<void> LegalLayoutTab::checkWeatherCity()
{
    QPointer<LegalBoardEditorScreen> screen(editor_);
    // A copy of the pointer in the coroutine itself, so that resuming does not read a member of a
    // tab that may have been destroyed.
    LegalBoardEditorScreen* editor = editor_;
    QString query = editor->weatherCityField()->text().trimmed();
    // A blank field is checked with the city derived from the commune's name; if that is blank as
    // well, the check stops before any request.
    if (query.isEmpty())
        query = LegalPlace::weatherCity(editor->communeField()->text());
    if (query.isEmpty()) {
        editor->setWeatherNote(QStringLiteral("Indiquez une ville."));
        editor->refresh();
        co_return;
    }
    // Set before the first wait so that the refresh disables the button. From here on, each path
    // on which the editor survives must reach the reset further down, or the button would stay
    // disabled.
    editor->setCheckingWeather(true);
    editor->setWeatherNote(std::nullopt);
    editor->refresh();

    QList<CityCandidate> candidates;
    std::optional<QString> searchError;
    WeatherGeocodingApi geocoding;  // a client of its own for this check
    // The search takes the part before the first comma: "Bouillargues,FR" is looked up as
    // "Bouillargues".
    const QString name = query.section(u',', 0, 0);
    try {
        candidates = co_await geocoding.search(name);
    } catch (const WeatherGeocodingException& e) {
        // Kept until the end instead of shown here, so that a failed search and a search without a
        // match, which both leave the candidates empty, get different messages.
        searchError = QStringLiteral("Vérification impossible (Internet ?) : ") + e.message();
    } catch (...) {
        searchError = QStringLiteral("Vérification impossible (Internet ?) : ") +
                      exceptionText(std::current_exception());
    }
    if (!screen)
        co_return;

    std::optional<CityCandidate> city;
    if (candidates.size() == 1) {
        // A single match is taken without asking.
        city = candidates.first();
    } else if (candidates.size() >= 2) {
        auto* dialog = new MessageDialog(editor, QStringLiteral("Quelle ville ?"));
        dialog->setObjectName(QStringLiteral("whichCity"));
        for (int i = 0; i < candidates.size(); ++i) {
            auto* choice = new MaterialButton(plainButtonText(candidates.at(i).displayLabel()),
                                              MaterialButton::Kind::Text, dialog);
            // The offset keeps the choices clear of QDialog's own results, 0 for rejected and 1
            // for accepted. The third city ends the dialog with 102, and 102 - 100 gives index 2
            // again.
            connect(choice, &QPushButton::clicked, dialog, [dialog, i] { dialog->done(100 + i); });
            dialog->contentLayout()->addWidget(choice);
        }
        dialog->addButton(QStringLiteral("Annuler"), QDialog::Rejected);
        const QPointer<MessageDialog> shown(dialog);  // goes with the editor when the editor goes
        const int code = co_await awaitDialog(dialog);
        if (shown)
            shown->deleteLater();
        // Cancelling gives a code below 100 and leaves city empty, which ends the check without
        // changing the field.
        if (code >= 100 && code - 100 < candidates.size())
            city = candidates.at(code - 100);
    }
    if (!screen)
        co_return;

    std::optional<QString> summary;
    std::optional<QString> weatherError;
    if (city) {
        WeatherGeocodingApi weather;
        const QString cityQuery = city->queryValue();
        // A failure here does not undo the choice of city: the city is still written to the field
        // and the note gives the reason.
        try {
            summary = co_await weather.currentSummary(cityQuery);
        } catch (const WeatherGeocodingException& e) {
            weatherError = e.message();
        } catch (...) {
            weatherError = exceptionText(std::current_exception());
        }
        if (!screen)
            co_return;
    }

    // The last wait is over, so the flag is reset once for both outcomes below. Each of them then
    // refreshes the page to show the button and note anew.
    editor->setCheckingWeather(false);
    if (!city) {
        if (searchError)
            editor->setWeatherNote(searchError);
        else if (candidates.isEmpty())
            editor->setWeatherNote(QStringLiteral("Ville introuvable : vérifiez l'orthographe."));
        else
            editor->setWeatherNote(std::nullopt);
        editor->refresh();
        co_return;
    }
    {
        // Blocked because the field's handler would clear the note and refresh the page. It would
        // also mark the board unsaved, so markDirty() is called by hand below.
        const QSignalBlocker block(editor->weatherCityField());
        editor->weatherCityField()->setText(city->queryValue());
    }
    if (summary) {
        editor->setWeatherNote(QStringLiteral("✓ ") + city->displayLabel() + QStringLiteral(" : ") + *summary +
                               QStringLiteral(" en ce moment. Enregistrez puis renvoyez le programme à la borne."));
    } else {
        editor->setWeatherNote(QStringLiteral("⚠ ") + city->displayLabel() +
                               QStringLiteral(" : ville trouvée, mais la météo ne répond pas (") +
                               weatherError.value_or(QString()) +
                               QStringLiteral("). La borne affichera « --° » tant que ce n'est pas réglé."));
    }
    editor->markDirty();
    editor->refresh();
}
