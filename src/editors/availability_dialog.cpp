#include "editors/availability_dialog.h"

#include "editors/name_dialog.h"
#include "editors/room_pickers.h"
#include "editors/service_settings.h"
#include "models/module_items.h"
#include "platform/file_picker.h"
#include "platform/plugin_registry.h"
#include "services/media_store.h"
#include "services/ms365_api.h"
#include "ui/elided_label.h"
#include "ui/icon_button.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/segmented_choice.h"
#include "ui/snack_bar.h"
#include "ui/switch_row.h"
#include "utils/json_members.h"
#include "widgets/arrow_badge.h"
#include "widgets/arrow_picker_dialog.h"
#include "widgets/light_dark_picker.h"

#include <QDateTime>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

using Json = nlohmann::ordered_json;

namespace {

const QString kMeeting = QStringLiteral("meeting");
const QString kFuneral = QStringLiteral("funeral");

QString text(const Json& room, const char* key)
{
    return ServiceSettings::text(room, key);
}

bool isScreenRoom(const Json& room)
{
    return room.contains("deviceId") || room.contains("host");
}

// The occupant's logo fitted inside 40 × 28, with curved corners.
QPixmap roundedLogo(const QPixmap& picture)
{
    const QPixmap fitted = picture.scaled(40, 28, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap rounded(fitted.size());
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rounded.rect()), 6, 6);
    painter.setClipPath(clip);
    painter.drawPixmap(0, 0, fitted);
    return rounded;
}

}  // namespace

QCoro::Task<std::optional<PlaylistItem>> AvailabilityDialog::show(QWidget* context, std::optional<PlaylistItem> initial,
                                                                 std::optional<QString> kind)
{
    return run(new AvailabilityDialog(std::move(initial), std::move(kind), dialogParent(context)));
}

AvailabilityDialog::AvailabilityDialog(std::optional<PlaylistItem> initial, std::optional<QString> kind,
                                       QWidget* parent)
    : ItemEditorDialog(parent, initial,
                       {.title = initial ? QStringLiteral("Modifier la synthèse")
                                         : QStringLiteral("Synthèse de disponibilité"),
                        .submitText = QStringLiteral("Enregistrer"),
                        .contentWidth = 480})
{
    cfg_ = initial ? initial->serviceConfig() : Json::object();
    kind_ = kind ? *kind : jsonTextMember(cfg_, "kind") == kFuneral ? kFuneral : kMeeting;
    for (const Json& room : ServiceSettings::objects(cfg_, "rooms")) {
        if (jsonTextMember(room, "label"))
            rooms_.append(room);
    }
    showNames_ = ServiceSettings::flag(cfg_, "showNames", true);
    showCount_ = ServiceSettings::flag(cfg_, "showCount", true);
    theme_ = ServiceSettings::theme(cfg_);
    if (initial) {
        const Json& extra = initial->extra();
        if (const auto found = extra.find("_legalFiles"); found != extra.end() && found->is_object()) {
            for (const auto& [name, path] : found->items()) {
                if (path.is_string())
                    files_.insert(QString::fromStdString(name), QString::fromStdString(path.get<std::string>()));
            }
        }
    }

    if (!initial && !kind) {
        kindChoice_ = new SegmentedChoice({{QStringLiteral("Salles de réunion"), kMeeting, QStringLiteral("meeting_room")},
                                           {QStringLiteral("Salons funéraires"), kFuneral, QStringLiteral("local_florist")}},
                                          content());
        kindChoice_->setAccessibleName(QStringLiteral("Type de synthèse"));
        connect(kindChoice_, &SegmentedChoice::chosen, this, [this](const QString& value) { setKind(value); });
        form()->addWidget(kindChoice_);
    }
    note_ = addNote(QString());
    title_ = addTextRow(QStringLiteral("Titre"), QString(), ServiceSettings::text(cfg_, "title"));
    roomsHeading_ = addCaption(QString());
    roomList_ = new QVBoxLayout;
    roomList_->setSpacing(0);
    form()->addLayout(roomList_);
    addRoom_ = new MaterialButton(QString(), MaterialButton::Kind::Text, content());
    addRoom_->setIconName(QStringLiteral("add"));
    connect(addRoom_, &QAbstractButton::clicked, this, [this] { addRoom(); });
    form()->addWidget(addRoom_, 0, Qt::AlignLeft);
    addNote(QStringLiteral("Touchez un nom pour le changer, la flèche pour choisir la direction. Au-delà de 6 lignes "
                           "(10 en portrait), l’écran les montre par pages."));
    themePicker_ = new LightDarkPicker(theme_, [this](const QString& value) {
        theme_ = value;
        changed();
    }, content());
    form()->addWidget(themePicker_);
    namesSwitch_ = addSwitch(QString(), QString(), &showNames_);
    countSwitch_ = addSwitch(QString(), QString(), &showCount_);
    addDurationRow({.label = QStringLiteral("Durée d'affichage (secondes)"), .fallback = kDefaultDuration});
    changed();
}

qint64 AvailabilityDialog::durationSeconds() const
{
    return ServiceSettings::atLeastOr(durationSec(), kMinDuration, kDefaultDuration);
}

QList<QWidget*> AvailabilityDialog::roomRows() const
{
    QList<QWidget*> rows;
    for (int i = 0; i < roomList_->count(); ++i)
        rows << roomList_->itemAt(i)->widget();
    return rows;
}

QMenu* AvailabilityDialog::roomMenu(int index) const
{
    return menus_.value(index);
}

QString AvailabilityDialog::sourceOf(const Json& room)
{
    if (isScreenRoom(room)) {
        QString name = text(room, "screenName");
        if (!jsonTextMember(room, "screenName"))
            name = text(room, "host");
        return QStringLiteral("écran « ") + name + QStringLiteral(" »");
    }
    if (jsonTextMember(room, "provider") != QStringLiteral("ms365"))
        return QStringLiteral("agenda Google · ") + text(room, "calendarId");
    QString line = QStringLiteral("Microsoft 365 · ") + text(room, "calendarId");
    if (!ms365ConnectionIdOf(jsonTextMember(room, "email")))
        line += QStringLiteral(" · organisation à relier (retirez et ajoutez de nouveau la salle)");
    return line;
}

bool AvailabilityDialog::hasKnownLogo(const Json& room) const
{
    const std::optional<QString> logo = jsonTextMember(room, "logo");
    return logo && files_.contains(*logo);
}

bool AvailabilityDialog::canSave() const
{
    return !rooms_.isEmpty();
}

void AvailabilityDialog::setKind(const QString& kind)
{
    if (kind == kind_)
        return;
    kind_ = kind;
    rooms_ = {};
    changed();
}

void AvailabilityDialog::refresh()
{
    const bool funeral = kind_ == kFuneral;
    if (kindChoice_)
        kindChoice_->setValue(funeral ? kFuneral : kMeeting);
    note_->setText(funeral
                       ? QStringLiteral("L’écran de l’accueil demande aux écrans des salons (même réseau) le nom affiché. "
                                        "« Occupé » ou « Libre » seulement si la famille l’indique sur l’écran du salon "
                                        "(gestion d’occupation) ; sinon le nom et le salon.")
                       : QStringLiteral("L’écran de l’accueil lit lui-même l’agenda de chaque salle : une réservation "
                                        "faite sur la tablette d’une salle apparaît aussi. Logo de l’occupant possible "
                                        "(menu ⋮ d’une salle) : affiché pendant l’occupation, retiré dès que la salle "
                                        "est libre."));
    title_->setPlaceholderText(funeral ? QStringLiteral("Nos salons") : QStringLiteral("Disponibilité des salles"));
    roomsHeading_->setText((funeral ? QStringLiteral("Salons") : QStringLiteral("Salles"))
                           + QStringLiteral(" à afficher (") + QString::number(rooms_.size()) + QStringLiteral(")"));
    addRoom_->setText(funeral ? QStringLiteral("Ajouter un salon") : QStringLiteral("Ajouter une salle"));
    addRoom_->setAccessibleName(addRoom_->text());
    const QString names =
        funeral ? QStringLiteral("Nom de la personne") : QStringLiteral("Nom de la personne (plaques de porte)");
    const QString count = funeral ? QStringLiteral("« 4 salons sur 5 occupés » (salons avec gestion d’occupation)")
                                  : QStringLiteral("« 2 libres sur 4 »");
    namesSwitch_->titleLabel()->setText(names);
    namesSwitch_->setAccessibleName(names);
    countSwitch_->titleLabel()->setText(count);
    countSwitch_->setAccessibleName(count);
    themePicker_->setValue(theme_);
    if (!shown_ || shown_->first != rooms_ || shown_->second != kind_)
        rebuildRows();
}

void AvailabilityDialog::rebuildRows()
{
    shown_ = qMakePair(rooms_, kind_);
    menus_.clear();
    while (QLayoutItem* item = roomList_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (int i = 0; i < rooms_.size(); ++i) {
        const Json& room = rooms_.at(i);
        const QString source = sourceOf(room);
        auto* row = new ListRow(QString(), text(room, "label"), source, content());
        row->setTitleBold(true);
        row->setAccessibleDescription(source);
        // The source line stays on one line, cut with an ellipsis.
        auto* sourceLine = new ElidedLabel(source, row);
        sourceLine->setObjectName(QStringLiteral("sourceLine"));
        sourceLine->setAttribute(Qt::WA_TransparentForMouseEvents);
        sourceLine->setStyleSheet(row->subtitleLabel()->styleSheet());
        if (QLayoutItem* replaced = row->layout()->replaceWidget(row->subtitleLabel(), sourceLine)) {
            delete replaced;
            row->subtitleLabel()->hide();
        }
        auto* trailing = new QWidget(row);
        auto* buttons = new QHBoxLayout(trailing);
        buttons->setContentsMargins(0, 0, 0, 0);
        buttons->setSpacing(4);
        if (hasKnownLogo(room)) {
            auto* logo = new QLabel(trailing);
            logo->setFixedSize(40, 28);
            logo->setAlignment(Qt::AlignCenter);
            const QPixmap picture(files_.value(text(room, "logo")));
            if (!picture.isNull())
                logo->setPixmap(roundedLogo(picture));
            logo->setAccessibleName(QStringLiteral("Logo de l’occupant"));
            buttons->addWidget(logo);
        }
        auto* arrow = new QToolButton(trailing);
        arrow->setAutoRaise(true);
        arrow->setFixedSize(36, 36);
        arrow->setToolTip(QStringLiteral("Flèche"));
        arrow->setAccessibleName(QStringLiteral("Flèche"));
        QString direction = arrowName(jsonTextMember(room, "arrow"));
        if (const std::optional<QString> hint = jsonTextMember(room, "hint"); hint && !hint->isEmpty())
            direction += QStringLiteral(" · ") + *hint;
        arrow->setAccessibleDescription(direction);
        auto* badge = new ArrowBadge(jsonTextMember(room, "arrow"), 32, arrow);
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        badge->move(2, 2);
        buttons->addWidget(arrow);
        auto* more = new IconButton(QStringLiteral("more_vert"), QStringLiteral("Options de la salle"), trailing);
        buttons->addWidget(more);
        auto* menu = new QMenu(more);
        if (i > 0)
            menu->addAction(QStringLiteral("Monter"), this, [this, i] { moveUp(i); });
        menu->addAction(QStringLiteral("Renommer"), this, [this, i] { rename(i); });
        if (kind_ == kMeeting)
            menu->addAction(QStringLiteral("Logo de l’occupant…"), this, [this, i] { pickLogo(i); });
        if (hasKnownLogo(room))
            menu->addAction(QStringLiteral("Retirer le logo"), this, [this, i] { removeLogo(i); });
        menu->addAction(QStringLiteral("Retirer de la liste"), this, [this, i] { removeRoom(i); });
        menus_.append(menu);
        row->setTrailingWidget(trailing);
        connect(row, &QAbstractButton::clicked, this, [this, i] { rename(i); });
        connect(arrow, &QAbstractButton::clicked, this, [this, i] { pickArrow(i); });
        connect(more, &QAbstractButton::clicked, this, [more, menu] {
            menu->popup(more->mapToGlobal(QPoint(0, more->height())));
        });
        roomList_->addWidget(row);
    }
}

void AvailabilityDialog::replaceRoom(int index, const Json& room)
{
    if (index < 0 || index >= rooms_.size())
        return;
    QList<Json> rooms = rooms_;
    rooms[index] = room;
    rooms_ = rooms;
    changed();
}

QCoro::Task<void> AvailabilityDialog::addRoom()
{
    if (rooms_.size() >= kMaxRooms)
        co_return;
    QPointer<AvailabilityDialog> self(this);
    const QString kind = kind_;
    const int count = int(rooms_.size());
    std::optional<Json> room;
    if (kind == kFuneral)
        room = co_await RoomPickers::pickScreen(this, kind, count);
    else
        room = co_await RoomPickers::pickRoom(this, count);
    if (!room || !self || !isOpen() || rooms_.size() >= kMaxRooms)
        co_return;
    QList<Json> rooms = rooms_;
    rooms.append(*room);
    rooms_ = rooms;
    changed();
}

QCoro::Task<void> AvailabilityDialog::rename(int index)
{
    if (index < 0 || index >= rooms_.size())
        co_return;
    const QString label = text(rooms_.at(index), "label");
    QPointer<AvailabilityDialog> self(this);
    const std::optional<QString> name =
        co_await NameDialog::ask(this, QStringLiteral("Nom affiché"), QString(), QString(), label, kLabelLength);
    if (!name || !self || !isOpen() || index >= rooms_.size())
        co_return;
    Json room = rooms_.at(index);
    room["label"] = name->toStdString();
    replaceRoom(index, room);
}

QCoro::Task<void> AvailabilityDialog::pickArrow(int index)
{
    if (index < 0 || index >= rooms_.size())
        co_return;
    const Json room = rooms_.at(index);
    const QString title = QStringLiteral("Direction de « ") + text(room, "label") + QStringLiteral(" »");
    const std::optional<QString> arrow = jsonTextMember(room, "arrow");
    const std::optional<QString> hint = jsonTextMember(room, "hint");
    QPointer<AvailabilityDialog> self(this);
    const std::optional<ArrowPick> pick = co_await showArrowPicker(this, arrow, title, hint);
    if (!pick || !self || !isOpen() || index >= rooms_.size())
        co_return;
    Json changedRoom = rooms_.at(index);
    if (pick->arrow)
        changedRoom["arrow"] = pick->arrow->toStdString();
    else
        changedRoom.erase("arrow");
    if (pick->hint)
        changedRoom["hint"] = pick->hint->toStdString();
    else
        changedRoom.erase("hint");
    replaceRoom(index, changedRoom);
}

QCoro::Task<void> AvailabilityDialog::pickLogo(int index)
{
    if (index < 0 || index >= rooms_.size())
        co_return;
    QPointer<AvailabilityDialog> self(this);
    std::optional<PickedFile> picked;
    try {
        picked = co_await PluginRegistry::instance().filePicker().pickImage(PickImageOptions{});
    } catch (...) {
        co_return;
    }
    if (!picked || !self || !isOpen())
        co_return;
    // The extension comes from the file's name alone; the copy and the name
    // that travels with the programme carry the same one.
    const QString extension = MediaStore::extensionOf(picked->path);
    const QString moment = QString::number(QDateTime::currentMSecsSinceEpoch());
    const QString id = QStringLiteral("occupant_") + moment;
    QString copy;
    try {
        copy = co_await MediaStore::persist(picked->path, id);
    } catch (...) {
        co_return;
    }
    if (extension.isEmpty()) {
        const QString named = copy + QStringLiteral(".png");
        QFile::remove(named);
        if (!QFile::rename(copy, named))
            co_return;
        copy = named;
    }
    if (!self || !isOpen() || index >= rooms_.size())
        co_return;
    const QString name = id + (extension.isEmpty() ? QStringLiteral(".png") : extension);
    files_.insert(name, copy);
    Json room = rooms_.at(index);
    room["logo"] = name.toStdString();
    room["logoSetMs"] = moment.toLongLong();
    replaceRoom(index, room);
    SnackBar::show(this, QStringLiteral("Logo ajouté pour aujourd’hui : il s’affiche pendant l’occupation de la salle "
                                        "et se retire dès qu’elle est libre (au plus tard demain). Pensez à envoyer le "
                                        "programme."));
}

void AvailabilityDialog::moveUp(int index)
{
    if (index <= 0 || index >= rooms_.size())
        return;
    QList<Json> rooms = rooms_;
    rooms.swapItemsAt(index, index - 1);
    rooms_ = rooms;
    changed();
}

void AvailabilityDialog::removeRoom(int index)
{
    if (index < 0 || index >= rooms_.size())
        return;
    QList<Json> rooms = rooms_;
    rooms.removeAt(index);
    rooms_ = rooms;
    changed();
}

void AvailabilityDialog::removeLogo(int index)
{
    if (index < 0 || index >= rooms_.size())
        return;
    Json room = rooms_.at(index);
    room.erase("logo");
    room.erase("logoSetMs");
    replaceRoom(index, room);
}

void AvailabilityDialog::save()
{
    Json settings = cfg_;
    settings["kind"] = kind_.toStdString();
    settings["showNames"] = showNames_;
    settings["showCount"] = showCount_;
    settings["theme"] = theme_.toStdString();
    settings["rooms"] = ServiceSettings::array(rooms_);
    ServiceSettings::setOptionalText(settings, "title", title_->text());
    Json files = Json::object();
    for (const Json& room : std::as_const(rooms_)) {
        if (hasKnownLogo(room)) {
            const QString name = text(room, "logo");
            files[name.toStdString()] = files_.value(name).toStdString();
        }
    }
    finishWith(serviceModuleItem(settings, durationSeconds(), initial(), QStringLiteral("availability"),
                                 files.empty() ? std::nullopt : std::optional<Json>(files)));
}
