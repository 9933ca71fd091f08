/*
 * Edits one meeting room item whose calendar comes from Google or Microsoft 365. The constructor
 * builds the sections of both providers and fills them from the initial item; refresh() then shows
 * the one that matches provider_ and derives the labels and logo from the current state. canSave()
 * and save() both get the Microsoft 365 credentials from ms365Account(), so the account checked is
 * found the same way as the one stored. The logo and summary choices are coroutines that test the
 * dialog again after their wait.
 */
#include "editors/meeting_room_item_dialog.h"

#include "config/api_keys.h"
#include "editors/availability_dialog.h"
#include "editors/background_photo_row.h"
#include "editors/ms365_panel.h"
#include "editors/room_editor_support.h"
#include "platform/clipboard.h"
#include "platform/file_picker.h"
#include "platform/platform_services.h"
#include "platform/plugin_registry.h"
#include "services/media_store.h"
#include "services/ms365_api.h"
#include "ui/icon_button.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/segmented_choice.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "utils/color_utils.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

// These values tag the two segments and are also what provider_ holds, so a chosen segment can be
// assigned to it directly.
const QString kGoogle = QStringLiteral("google");
const QString kMs365 = QStringLiteral("ms365");

// The card that shows the room's colour, under its background photo and a
// dark veil when there is one.
class Preview : public QWidget {
public:
    // Takes addresses instead of values, so each repaint reads the dialog's current colour and
    // photo row. The photo is a pointer to a pointer because the row is created after the preview.
    // Both variables must outlive this widget.
    Preview(const QColor* color, const BackgroundPhotoRow* const* photo, QWidget* parent)
        : QWidget(parent), color_(color), photo_(photo)
    {
        setFixedHeight(90);
        setAccessibleName(QStringLiteral("Aperçu"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(rect(), 12, 12);
        // The clip keeps the colour, photo and veil painted below inside the rounded corners.
        p.setClipPath(card);
        p.fillRect(rect(), *color_);
        const std::optional<QString> path = *photo_ ? (*photo_)->path() : std::nullopt;
        if (path) {
            const QPixmap photo(*path);
            if (!photo.isNull()) {
                // Scales the photo to cover the card and centres it, letting the excess fall
                // outside. A 400 x 300 photo on a 420 x 90 card becomes 420 x 315 and is drawn
                // from y = -112.
                const QPixmap cover = photo.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
                p.drawPixmap((width() - cover.width()) / 2, (height() - cover.height()) / 2, cover);
            }
            // The veil depends on the path, not on a successful load: with an unreadable picture
            // it darkens the plain colour. Alpha 102 of 255 is 40 %.
            p.fillRect(rect(), QColor(0, 0, 0, 102));
        }
        QFont font = p.font();
        font.setPixelSize(20);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(rect().adjusted(12, 0, -12, 0), Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("Salle de réunion"));
    }

private:
    const QColor* color_;
    const BackgroundPhotoRow* const* photo_;
};

// Makes a tinted box holding one wrapped text. A caller that wants to add more under the text
// passes layoutOut and receives the box's layout.
QWidget* lightBox(const QString& text, QWidget* parent, QVBoxLayout** layoutOut = nullptr)
{
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("lightBox"));
    // The selector on the object name limits the style to this frame; without it the background
    // would also apply to the widgets inside.
    box->setStyleSheet(QStringLiteral("#lightBox { background: %1; border-radius: 8px; }")
                           .arg(Theme::scheme().surfaceVariant.name()));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 10, 12, 10);
    auto* label = new QLabel(text, box);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    layout->addWidget(label);
    if (layoutOut)
        *layoutOut = layout;
    return box;
}

}  // namespace

QCoro::Task<std::optional<PlaylistItem>> MeetingRoomItemDialog::show(QWidget* context,
                                                                    std::optional<PlaylistItem> initial)
{
    return run(new MeetingRoomItemDialog(std::move(initial), dialogParent(context)));
}

// The base receives a copy of initial, not a move, because the title and the body below still read
// it. An empty initial means a new room.
MeetingRoomItemDialog::MeetingRoomItemDialog(std::optional<PlaylistItem> initial, QWidget* parent)
    : ItemEditorDialog(parent, initial,
                       {.title = initial ? QStringLiteral("Modifier la salle de réunion")
                                         : QStringLiteral("Ajouter une salle de réunion"),
                        .contentWidth = 420})
{
    bgColor_ = colorFromHex(initial ? initial->bgColor() : std::nullopt, QColor::fromRgb(kDefaultBackground));
    logoPath_ = initial ? initial->localFilePath() : std::nullopt;
    // A new item, or one that is not marked as Microsoft 365, starts on Google.
    provider_ = initial && initial->isMicrosoft365MeetingRoom() ? kMs365 : kGoogle;
    storedConnectionId_ =
        initial ? ms365ConnectionIdOf(initial->meetingRoomServiceAccountEmail()) : std::optional<QString>();

    // Offered only when adding: the summary it returns takes the place of the room being edited
    // here, which must not happen to an existing item.
    if (!initial) {
        synthesis_ = RoomEditorSupport::makeSynthesisRow(
            QStringLiteral("Pour l’écran de l’accueil : toutes les salles, libres ou occupées, avec une flèche vers "
                           "chacune."),
            content());
        connect(synthesis_, &QAbstractButton::clicked, this, [this] { showSynthesis(); });
        form()->addWidget(synthesis_);
    }
    preview_ = new Preview(&bgColor_, &bgRow_, content());
    form()->addWidget(preview_);
    label_ = addTextRow(QStringLiteral("Nom de la salle"), QStringLiteral("ex. Salle Panoramique"),
                        initial ? initial->meetingRoomLabel().value_or(QString()) : QString());
    // The two calendars, one segment each with its icon.
    providerChoice_ = new SegmentedChoice({{QStringLiteral("Google Agenda"), kGoogle, QStringLiteral("calendar_today")},
                                           {QStringLiteral("Microsoft 365"), kMs365, QStringLiteral("business")}},
                                          content());
    providerChoice_->setAccessibleName(QStringLiteral("Agenda"));
    connect(providerChoice_, &SegmentedChoice::chosen, this, [this](const QString& value) {
        provider_ = value;
        changed();
    });
    form()->addWidget(providerChoice_);
    calendar_ = addTextRow(QStringLiteral("ID de l'agenda Google"), QString(),
                           initial ? initial->meetingRoomCalendarId().value_or(QString()) : QString());
    calendar_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    // The label of the row is looked up through its buddy link to the field, because refresh() has
    // to reword it for each provider.
    for (QLabel* label : content()->findChildren<QLabel*>()) {
        if (label->buddy() == calendar_)
            calendarLabel_ = label;
    }
    // Forwards the address to the picker, when there is one, trimmed as in canSave() and save().
    connect(calendar_, &QLineEdit::textChanged, this, [this] {
        if (picker_)
            picker_->setMailAddress(calendar_->text().trimmed());
    });

    QVBoxLayout* googleLayout = nullptr;
    googleBox_ = lightBox(
        QStringLiteral("Où le trouver : dans Google Agenda (sur ordinateur), Paramètres → cet agenda → \"Intégrer "
                       "l'agenda\" → \"ID de l'agenda\". Contrairement au module \"Calendrier\" classique, ne rendez PAS "
                       "cet agenda public : partagez-le avec l'adresse ci-dessous, avec le droit \"Apporter des "
                       "modifications aux événements\" — sinon la réservation tactile ne pourra pas écrire dedans."),
        content(), &googleLayout);
    auto* addressRow = new QHBoxLayout;
    auto* address = new QLabel(ApiKeys::calendarServiceAccountEmail(), googleBox_);
    address->setTextFormat(Qt::PlainText);
    // Lets the address be selected with the mouse as well as copied with the button beside it.
    address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = address->font();
    bold.setBold(true);
    address->setFont(bold);
    address->setWordWrap(true);
    copy_ = new IconButton(QStringLiteral("content_copy"), QStringLiteral("Copier l'adresse"), googleBox_);
    connect(copy_, &QAbstractButton::clicked, this, [this] { copyAddress(); });
    addressRow->addWidget(address, 1);
    addressRow->addWidget(copy_);
    googleLayout->addLayout(addressRow);
    form()->addWidget(googleBox_);

    // ms365Box_ is the widget that refresh() shows or hides for this provider. The picker slot
    // starts empty and is handed to Ms365Panel::show() by showOrganisationPicker().
    ms365Box_ = beginSection();
    pickerSlot_ = new QVBoxLayout;
    pickerSlot_->setContentsMargins(0, 0, 0, 0);
    form()->addLayout(pickerSlot_);
    form()->addWidget(lightBox(
        QStringLiteral("Adresse de la salle : centre d'administration Microsoft 365 → Ressources → Salles et "
                       "équipements → la salle → adresse mail. Conseillé : l'administrateur peut limiter l'accès de "
                       "Vorlane Tamblorin aux seules boîtes des salles (guide d'installation, partie Microsoft 365) ; "
                       "sinon, l'application peut lire tous les agendas de l'organisation."),
        ms365Box_));
    endSection();

    // The colour row gets the address of the variable the preview reads, so both work on a single
    // value.
    addColorRow(QStringLiteral("Couleur de fond"), &bgColor_);
    bgRow_ = new BackgroundPhotoRow(QStringLiteral("meeting_room_bg_"), BackgroundPhotoRow::Look::Inline,
                                    initial ? initial->meetingRoomBgImagePath() : std::nullopt, content());
    connect(bgRow_, &BackgroundPhotoRow::changed, this, [this] { changed(); });
    form()->addWidget(bgRow_);
    addNote(QStringLiteral("Une photo de la salle elle-même en fond, par-dessus la couleur ci-dessus (utilisée si "
                           "aucune photo) — un léger voile sombre est appliqué automatiquement pour garder le texte "
                           "lisible."));

    auto* logoRow = new QHBoxLayout;
    logoStatus_ = makeNote(QString(), content(), 13);
    logoRemove_ = new MaterialButton(QStringLiteral("Retirer"), MaterialButton::Kind::Text, content());
    // Created without a text, like the status note: refresh() words them according to whether a
    // logo is set.
    logoChoose_ = new MaterialButton(QString(), MaterialButton::Kind::Text, content());
    connect(logoRemove_, &QAbstractButton::clicked, this, [this] {
        logoPath_.reset();
        changed();
    });
    connect(logoChoose_, &QAbstractButton::clicked, this, [this] { pickLogo(); });
    logoRow->addWidget(logoStatus_, 1);
    logoRow->addWidget(logoRemove_);
    logoRow->addWidget(logoChoose_);
    form()->addLayout(logoRow);
    logoPicture_ = new QLabel(content());
    logoPicture_->setFixedHeight(60);
    logoPicture_->setAlignment(Qt::AlignCenter);
    logoPicture_->setAccessibleName(QStringLiteral("Logo"));
    form()->addWidget(logoPicture_);
    addNote(QStringLiteral("Affiche le statut (libre/occupée) et les prochains événements de l'agenda, mis à jour "
                           "automatiquement par l'écran, avec réservation tactile rapide (+15 min/+30 min/+1 h) "
                           "directement depuis la salle."));
    // Has to come after the widgets are built, since the state to set up covers texts left empty
    // above, such as those of the logo row.
    changed();
    label_->setFocus();
}

// Gathers the possible sources of credentials: the organisation chosen in this dialog, the stored
// connection, and the address and key saved in the item. Ms365Panel::account() settles on one or
// returns nothing. For a new item the last two sources are empty.
std::optional<QPair<QString, QString>> MeetingRoomItemDialog::ms365Account() const
{
    std::optional<QString> email;
    if (initial() && initial()->meetingRoomServiceAccountEmail())
        email = initial()->meetingRoomServiceAccountEmail()->trimmed();
    return Ms365Panel::account(organisation_, storedConnectionId_, email,
                               initial() ? initial()->meetingRoomServiceAccountKey() : std::nullopt);
}

// The room name is not required, as save() stores a blank one as absent. For Google, a calendar ID
// that is not blank is enough. "salle-panoramique" therefore passes there, but fails for Microsoft
// 365, which needs an "@" and an account too.
bool MeetingRoomItemDialog::canSave() const
{
    const QString calendar = calendar_->text().trimmed();
    if (calendar.isEmpty())
        return false;
    if (!usesMs365())
        return true;
    return ms365Account() && calendar.contains(QLatin1Char('@'));
}

// Called on each refresh(), not just when the provider changes. The callback goes through
// changed(), so an organisation choice is followed by the same update as the other edits.
void MeetingRoomItemDialog::showOrganisationPicker(bool shown)
{
    Ms365Panel::show(picker_, shown, pickerSlot_, ms365Box_, storedConnectionId_, calendar_->text().trimmed(),
                     organisation_, [this] { changed(); });
}

// Sets the visible state from provider_ and logoPath_ alone, so handlers only have to change those
// members and need not touch the widgets themselves.
void MeetingRoomItemDialog::refresh()
{
    const bool ms365 = usesMs365();
    providerChoice_->setValue(provider_);
    const QString label =
        ms365 ? QStringLiteral("Adresse mail de la salle (Microsoft 365)") : QStringLiteral("ID de l'agenda Google");
    // The lookup by buddy in the constructor may find no label; the field's accessible name is set
    // either way.
    if (calendarLabel_)
        calendarLabel_->setText(label);
    calendar_->setAccessibleName(label);
    calendar_->setPlaceholderText(ms365 ? QStringLiteral("ex. salle-panoramique@votre-entreprise.fr")
                                        : QStringLiteral("ex. salle-panoramique@group.calendar.google.com"));
    googleBox_->setVisible(!ms365);
    ms365Box_->setVisible(ms365);
    showOrganisationPicker(ms365);
    logoStatus_->setText(logoPath_ ? QStringLiteral("Logo activé") : QStringLiteral("Pas de logo"));
    logoRemove_->setVisible(logoPath_.has_value());
    logoChoose_->setText(logoPath_ ? QStringLiteral("Changer le logo") : QStringLiteral("Choisir un logo"));
    logoChoose_->setAccessibleName(logoChoose_->text());
    logoPicture_->setVisible(logoPath_.has_value());
    if (logoPath_) {
        const QPixmap logo(*logoPath_);
        // Fits the logo within 400 x 60 without distortion, enlarging small ones: 1000 x 500
        // becomes 120 x 60. A file that cannot be read leaves the picture blank, while the status
        // still reports a logo because it follows the path.
        logoPicture_->setPixmap(logo.isNull() ? QPixmap()
                                              : logo.scaled(400, 60, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    // The preview reads the colour and photo through pointers and gets no notice when they change,
    // so it has to be repainted from here.
    preview_->update();
}

void MeetingRoomItemDialog::copyAddress()
{
    PlatformServices::clipboard().setText(ApiKeys::calendarServiceAccountEmail());
    // The address is copied in any case; only the message needs the dialog to be open.
    if (isOpen())
        SnackBar::show(this, QStringLiteral("Adresse copiée"));
}

// Lets the user pick a logo and adopts the path of the copy that was made of it. When nothing is
// picked, the previous logo stays.
QCoro::Task<void> MeetingRoomItemDialog::pickLogo()
{
    QPointer<MeetingRoomItemDialog> self(this);
    const QString prefix = QStringLiteral("meeting_room_logo_");
    const std::optional<QString> copy = co_await RoomEditorSupport::pickPictureCopy(prefix);
    // The dialog may have been closed or destroyed during the wait. self is tested before
    // isOpen(), which is a member call and needs a living object.
    if (!copy || !self || !isOpen())
        co_return;
    logoPath_ = copy;
    changed();
}

// Opens the availability summary editor on a new item and, if it returns one, ends this dialog
// with that item as its own result. The room fields typed here are then dropped. If the summary is
// cancelled, this dialog stays as it was.
QCoro::Task<void> MeetingRoomItemDialog::showSynthesis()
{
    // Repeats the constructor's condition, so an existing room is not replaced even if this is
    // called by another route.
    if (initial())
        co_return;
    QPointer<MeetingRoomItemDialog> self(this);
    const std::optional<PlaylistItem> summary =
        co_await AvailabilityDialog::show(this, std::nullopt, QStringLiteral("meeting"));
    if (!summary || !self || !isOpen())
        co_return;
    finishWith(*summary);
}

void MeetingRoomItemDialog::save()
{
    const QString label = label_->text().trimmed();
    // The account is looked up only for Microsoft 365, so a room switched to Google is stored
    // without the credentials it had before.
    const std::optional<QPair<QString, QString>> account = usesMs365() ? ms365Account() : std::nullopt;
    // Builds a complete item from the form instead of altering the initial one, keeping only its
    // id through initialId(). The calendar is trimmed as in canSave(), so the stored text is the
    // one that was checked.
    finishWith(PlaylistItem::meetingRoom({
        .id = initialId(),
        .bgColor = colorToHex(bgColor_),
        .meetingRoomCalendarId = calendar_->text().trimmed(),
        .meetingRoomLabel = label.isEmpty() ? std::nullopt : std::optional<QString>(label),
        .meetingRoomBgImagePath = bgRow_->path(),
        .localFilePath = logoPath_,
        .useMicrosoft365 = usesMs365(),
        .meetingRoomServiceAccountEmail = account ? std::optional<QString>(account->first) : std::nullopt,
        .meetingRoomServiceAccountKey = account ? std::optional<QString>(account->second) : std::nullopt,
    }));
}
