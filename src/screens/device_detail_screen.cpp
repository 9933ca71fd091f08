#include "screens/device_detail_screen.h"

#include "screens/screen_factory.h"
#include "services/device_api.h"
#include "services/local_store.h"
#include "services/manifest_builder.h"
#include "ui/accessible_interfaces.h"
#include "ui/app_bar.h"
#include "ui/card.h"
#include "ui/circular_progress.h"
#include "ui/dialogs.h"
#include "ui/icon_button.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/material_icons.h"
#include "ui/page_stack.h"
#include "ui/pull_gesture.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "utils/iso_date_time.h"
#include "widgets/device_tile.h"
#include "widgets/screen_type_actions.h"
#include "widgets/screen_type_schematic.h"
#include "widgets/send_chain.h"
#include "widgets/status_badge.h"

#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <exception>
#include <functional>

namespace {

// The text of a failure as the operator sees it.
QString failureText(const std::exception& e)
{
    if (const auto* player = dynamic_cast<const DeviceApiException*>(&e))
        return player->message();
    return QString::fromUtf8(e.what());
}

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

void setTextColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

QLabel* heading(const QString& text, QWidget* parent)
{
    QLabel* label = plainLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}


MaterialButton* iconButton(const QString& text, const QString& icon, MaterialButton::Kind kind, QWidget* parent)
{
    auto* button = new MaterialButton(text, kind, parent);
    button->setIconName(icon);
    return button;
}

// Stores the programme again as sent to `deviceId` with `payload`'s version.
QCoro::Task<void> recordSending(std::shared_ptr<LocalStore> store, QString deviceId, SavedPlaylist programme,
                                SendPayload payload)
{
    const SavedPlaylist sent = sentCopy(programme, deviceId, payload.version);
    co_await store->upsertPlaylist(sent);
}

}  // namespace

// One line of the information card: the label in grey taking the free width,
// the value in semi-bold type after it.
struct DeviceDetailScreen::InfoRow {
    QWidget* widget;
    QLabel* label;
    QLabel* value;

    InfoRow(const QString& text, QWidget* parent)
    {
        widget = new QWidget(parent);
        auto* row = new QHBoxLayout(widget);
        row->setContentsMargins(0, 2, 0, 2);
        label = plainLabel(text, widget);
        setTextColor(label, Theme::scheme().onSurfaceVariant);
        value = plainLabel({}, widget);
        value->setWordWrap(false);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QFont font = value->font();
        font.setWeight(QFont::DemiBold);
        value->setFont(font);
        row->addWidget(label, 1);
        row->addWidget(value, 0, Qt::AlignRight);
    }

    void show(const std::optional<QString>& text)
    {
        widget->setVisible(text.has_value());
        value->setText(text.value_or(QString()));
    }
};

DeviceDetailScreen::DeviceDetailScreen(Device device, QWidget* parent)
    : QWidget(parent),
      device_(std::make_shared<Device>(std::move(device))),
      api_(std::make_shared<DeviceApi>()),
      store_(std::make_shared<LocalStore>())
{
    const ColorScheme& s = Theme::scheme();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    appBar_ = new AppBar(DeviceTile::shownName(*device_), this);
    renameButton_ = new IconButton(QStringLiteral("edit"), QStringLiteral("Renommer"), appBar_);
    appBar_->addAction(renameButton_);
    layout->addWidget(appBar_);

    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll_);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(16, 8, 16, 24);
    body->setSpacing(12);
    scroll_->setWidget(content);
    layout->addWidget(scroll_, 1);

    pullIndicator_ = new CircularProgress(24, 3, content);
    pullIndicator_->hide();
    body->addWidget(pullIndicator_, 0, Qt::AlignHCenter);

    // Information card.
    auto* card = new Card(content);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 12, 16, 12);
    cardLayout->setSpacing(6);
    auto* top = new QHBoxLayout;
    address_ = plainLabel(device_->ip + QStringLiteral(":") + QString::number(device_->port), card);
    setTextColor(address_, s.onSurfaceVariant);
    statusBadge_ = new StatusBadge(status_, card);
    top->addWidget(address_, 1);
    top->addWidget(statusBadge_, 0, Qt::AlignRight | Qt::AlignVCenter);
    cardLayout->addLayout(top);
    auto* divider = new QFrame(card);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background-color: %1; border: none;").arg(s.outlineVariant.name()));
    cardLayout->addWidget(divider);
    message_ = plainLabel({}, card);
    exposeAsAlert(message_);
    cardLayout->addWidget(message_);
    for (const char* text :
         {"Identifiant", "Programme actuel", "Version", "Résolution", "Batterie", "Version Player", "Carte"}) {
        rows_.append(new InfoRow(QString::fromUtf8(text), card));
        cardLayout->addWidget(rows_.last()->widget);
    }
    body->addWidget(card);

    // Actions.
    struct Action {
        const char* text;
        const char* icon;
        std::function<void()> run;
    };
    const QList<Action> actions = {
        {"Nouveau programme", "add_circle_outline", [this] { newProgram(); }},
        {"Renvoyer le dernier programme", "replay", [this] { resendLast(); }},
        {"Planification (créneaux horaires)", "calendar_month", [this] { openSchedule(); }},
        {"Écran divisé en zones", "grid_view", [this] { openZoneEditor(); }},
        {"Guichet de file d'attente", "confirmation_number", [this] { openQueueAgent(); }},
        {"Plaque de porte : changer mon état", "badge", [this] { openDoorControl(); }},
    };
    for (int i = 0; i < actions.size(); ++i) {
        auto* button = iconButton(QString::fromUtf8(actions[i].text), QString::fromUtf8(actions[i].icon),
                                  i == 0 ? MaterialButton::Kind::Filled : MaterialButton::Kind::Outlined, content);
        connect(button, &QPushButton::clicked, this, actions[i].run);
        body->addWidget(button);
    }

    // Screen type.
    auto* typeCard = new Card(content);
    auto* typeLayout = new QVBoxLayout(typeCard);
    typeLayout->setContentsMargins(0, 0, 0, 0);
    screenTypeRow_ = new ListRow({}, {}, {}, typeCard);
    auto* leading = new QWidget(screenTypeRow_);
    leading->setFixedSize(40, 40);
    auto* leadingLayout = new QStackedLayout(leading);
    schematic_ = new ScreenTypeSchematic(ScreenType::landscape, 40, std::nullopt, leading);
    noTypeIcon_ = new QLabel(leading);
    noTypeIcon_->setAlignment(Qt::AlignCenter);
    noTypeIcon_->setPixmap(MaterialIcons::pixmap(QStringLiteral("tv"), s.onSurfaceVariant, 32, devicePixelRatioF()));
    leadingLayout->addWidget(schematic_);
    leadingLayout->addWidget(noTypeIcon_);
    screenTypeRow_->setLeadingWidget(leading);
    auto* editIcon = new QLabel(screenTypeRow_);
    editIcon->setPixmap(MaterialIcons::pixmap(QStringLiteral("edit"), s.onSurfaceVariant, 20, devicePixelRatioF()));
    screenTypeRow_->setTrailingWidget(editIcon);
    typeLayout->addWidget(screenTypeRow_);
    connect(screenTypeRow_, &QAbstractButton::clicked, this, [this] { editScreenType(); });
    body->addWidget(typeCard);

    // Orientation.
    body->addSpacing(4);
    body->addWidget(heading(QStringLiteral("Orientation de l'écran"), content));
    auto* hint = plainLabel(QStringLiteral("À utiliser si la rotation automatique ne se fait pas seule sur ce boîtier."),
                            content);
    QFont small = hint->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    hint->setFont(small);
    setTextColor(hint, s.onSurfaceVariant);
    body->addWidget(hint);
    auto* orientations = new QHBoxLayout;
    orientations->setSpacing(8);
    const QList<std::tuple<ScreenOrientationMode, const char*, const char*>> modes = {
        {ScreenOrientationMode::auto_, "Automatique", "screen_rotation"},
        {ScreenOrientationMode::portrait, "Portrait (9:16)", "stay_current_portrait"},
        {ScreenOrientationMode::landscape, "Paysage (16:9)", "stay_current_landscape"},
    };
    for (const auto& [mode, text, icon] : modes) {
        auto* button = iconButton(QString::fromUtf8(text), QString::fromUtf8(icon), MaterialButton::Kind::Outlined,
                                  content);
        connect(button, &QPushButton::clicked, this, [this, mode] { setOrientation(mode); });
        orientationButtons_.append({mode, button});
        orientations->addWidget(button, 1);
    }
    body->addLayout(orientations);

    // Commands.
    body->addSpacing(4);
    body->addWidget(heading(QStringLiteral("Commandes"), content));
    auto* commands = new QHBoxLayout;
    commands->setSpacing(8);
    const QList<std::tuple<PlayerCommand, const char*, const char*, std::optional<QString>>> list = {
        {PlayerCommand::play, "Lecture", "play_arrow", std::nullopt},
        {PlayerCommand::pause, "Pause", "pause", std::nullopt},
        {PlayerCommand::rebootApp, "Redémarrer", "restart_alt",
         QStringLiteral("Redémarrer l'application sur l'écran ?")},
        {PlayerCommand::clear, "Vider l'écran", "cleaning_services",
         QStringLiteral("Vider le programme actuel de l'écran (écran noir) ? Cette action est distincte d'un "
                        "nouvel envoi.")},
    };
    for (const auto& [command, text, icon, confirmation] : list) {
        auto* button = iconButton(QString::fromUtf8(text), QString::fromUtf8(icon), MaterialButton::Kind::Outlined,
                                  content);
        connect(button, &QPushButton::clicked, this,
                [this, command, confirmation] { sendCommand(command, confirmation); });
        commandButtons_.append({command, button});
        commands->addWidget(button, 1);
    }
    body->addLayout(commands);
    body->addStretch(1);

    connect(renameButton_, &QAbstractButton::clicked, this, [this] { renameDevice(); });
    new PullGesture(scroll_, [this] { pullRefresh(); });
    auto* reload = new QShortcut(QKeySequence(Qt::Key_F5), this);
    reload->setContext(Qt::WidgetWithChildrenShortcut);
    connect(reload, &QShortcut::activated, this, [this] { pullRefresh(); });

    redraw();
    refresh();
}

DeviceDetailScreen::~DeviceDetailScreen()
{
    qDeleteAll(rows_);
}

std::optional<ScreenType> DeviceDetailScreen::screenType() const
{
    if (const auto type = screenTypeFromWire(device_->screenType))
        return type;
    if (!info_)
        return std::nullopt;
    if (const auto type = screenTypeFromWire(info_->screenType))
        return type;
    return inferScreenType(info_->width, info_->height, info_->faceCount);
}

QString DeviceDetailScreen::formatVersion(const std::optional<QString>& version)
{
    if (!version)
        return QStringLiteral("—");
    // A date alone is not a version stamp.
    if (version->size() > 10) {
        if (const std::optional<QDateTime> time = parseIsoDateTime(*version))
            return time->toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    }
    return *version;
}

QList<std::pair<QString, QString>> DeviceDetailScreen::infoLines() const
{
    QList<std::pair<QString, QString>> lines;
    for (const InfoRow* row : rows_) {
        if (!row->widget->isHidden())
            lines.append({row->label->text(), row->value->text()});
    }
    return lines;
}

MaterialButton* DeviceDetailScreen::orientationButton(ScreenOrientationMode mode) const
{
    for (const auto& [each, button] : orientationButtons_) {
        if (each == mode)
            return button;
    }
    return nullptr;
}

MaterialButton* DeviceDetailScreen::commandButton(PlayerCommand command) const
{
    for (const auto& [each, button] : commandButtons_) {
        if (each == command)
            return button;
    }
    return nullptr;
}

void DeviceDetailScreen::redraw()
{
    const ColorScheme& s = Theme::scheme();
    appBar_->setTitle(DeviceTile::shownName(*device_));
    statusBadge_->setStatus(status_);

    message_->setVisible(!info_);
    if (!info_) {
        if (status_ == DeviceStatus::offline) {
            message_->setText(error_.value_or(QStringLiteral("Impossible de joindre l'écran.")));
            setTextColor(message_, s.error);
        } else {
            message_->setText(QStringLiteral("Chargement…"));
            setTextColor(message_, s.onSurfaceVariant);
        }
        for (InfoRow* row : rows_)
            row->show(std::nullopt);
    } else {
        const DeviceInfo& info = *info_;
        std::optional<QString> board;
        if (info.board && !info.board->isEmpty()) {
            board = *info.board;
            if (info.vorlaneBoard.value_or(true) && !info.board->startsWith(QStringLiteral("PC ")))
                *board += QStringLiteral(" (Vorlane)");
        }
        rows_[0]->show(info.shortId);
        rows_[1]->show(info.currentPlaylistName.value_or(QStringLiteral("—")));
        rows_[2]->show(formatVersion(info.currentPlaylistVersion));
        rows_[3]->show(QString::number(info.width) + QStringLiteral(" × ") + QString::number(info.height));
        std::optional<QString> battery;
        if (info.batteryPercent)
            battery = QString::number(*info.batteryPercent) + QStringLiteral("%");
        rows_[4]->show(battery);
        rows_[5]->show(info.appVersion);
        rows_[6]->show(board);
    }

    const std::optional<ScreenType> type = screenType();
    auto* stack = static_cast<QStackedLayout*>(schematic_->parentWidget()->layout());
    if (type) {
        schematic_->setType(*type);
        stack->setCurrentWidget(schematic_);
    } else {
        stack->setCurrentWidget(noTypeIcon_);
    }
    const QString title =
        QStringLiteral("Type d'écran : ") + (type ? ScreenTypeInfo::label(*type) : QStringLiteral("à choisir"));
    screenTypeRow_->titleLabel()->setText(title);
    screenTypeRow_->setText(title);
    screenTypeRow_->setAccessibleName(title);
    screenTypeRow_->subtitleLabel()->setText(type ? screenTypeDescription(*type)
                                                  : QStringLiteral("Touchez pour choisir la forme de cet écran."));
    screenTypeRow_->subtitleLabel()->setVisible(true);

    const QString reported = info_ ? info_->orientationMode : QStringLiteral("auto");
    for (const auto& [mode, button] : orientationButtons_) {
        const bool selected = ScreenOrientationModeInfo::wire(mode) == reported;
        button->setKind(selected ? MaterialButton::Kind::Filled : MaterialButton::Kind::Outlined);
        button->setEnabled(!busy_);
    }
    for (const auto& [command, button] : commandButtons_)
        button->setEnabled(!busy_);
    pullIndicator_->setVisible(pulling_);
}

QCoro::Task<void> DeviceDetailScreen::refresh()
{
    QPointer<DeviceDetailScreen> self(this);
    // The record, client and store stay with this refresh when the page goes.
    const std::shared_ptr<Device> record = device_;
    const std::shared_ptr<DeviceApi> api = api_;
    const std::shared_ptr<LocalStore> store = store_;
    status_ = DeviceStatus::checking;
    redraw();

    DeviceInfo info;
    try {
        info = co_await api->getInfo(record->ip, record->port);
        record->lastSeenAt = QDateTime::currentDateTime();
        if (!record->screenType)
            record->screenType = info.screenType;
        if (record->screenTypePending) {
            const std::optional<ScreenType> type = screenTypeFromWire(record->screenType);
            if (type && !info.screenType) {
                try {
                    co_await api->setScreenType(record->ip, record->port, *type);
                    record->screenTypePending = false;
                } catch (...) {
                    // Tried again on the next refresh.
                }
            } else {
                record->screenTypePending = false;
            }
        }
        // A player removed meanwhile stays removed. (The change is a named
        // local: GCC 12 mishandles lambda temporaries in co_await.)
        const Device written = *record;
        std::function<void(Device&)> change = [written](Device& stored) { stored = written; };
        co_await store->updateDeviceIfPresent(written.id, std::move(change));
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        status_ = DeviceStatus::offline;
        error_ = failureText(e);
        redraw();
        emit refreshed();
        co_return;
    }
    if (!self)
        co_return;
    info_ = info;
    status_ = DeviceStatus::online;
    error_.reset();
    redraw();
    emit refreshed();
}

QCoro::Task<void> DeviceDetailScreen::pullRefresh()
{
    QPointer<DeviceDetailScreen> self(this);
    if (pulling_)
        co_return;
    pulling_ = true;
    redraw();
    co_await refresh();
    if (!self)
        co_return;
    pulling_ = false;
    redraw();
}

QCoro::Task<void> DeviceDetailScreen::renameDevice()
{
    QPointer<DeviceDetailScreen> self(this);
    const std::optional<QString> answer = co_await askText(this, QStringLiteral("Renommer l'écran"), device_->name,
                                                           QStringLiteral("Annuler"), QStringLiteral("Enregistrer"));
    if (!self || !answer)
        co_return;
    const QString name = answer->trimmed();
    if (name.isEmpty())
        co_return;
    device_->name = name;
    redraw();
    const std::shared_ptr<LocalStore> store = store_;
    try {
        co_await store->upsertDevice(*device_);
    } catch (const std::exception& e) {
        if (self)
            SnackBar::show(self, failureText(e));
    }
}

QCoro::Task<bool> DeviceDetailScreen::openPage(QWidget* page)
{
    QPointer<DeviceDetailScreen> self(this);
    PageStack* stack = PageStack::of(this);
    if (!page)
        co_return false;
    if (!stack) {
        delete page;
        co_return false;
    }
    co_await stack->pushForResult(page);
    co_return bool(self);
}

QCoro::Task<void> DeviceDetailScreen::newProgram()
{
    QPointer<DeviceDetailScreen> self(this);
    const bool closed = co_await openPage(ScreenFactory::playlistEditor(std::nullopt, *device_));
    if (closed && self)
        co_await refresh();
}

QCoro::Task<void> DeviceDetailScreen::openSchedule()
{
    co_await openPage(ScreenFactory::schedule(*device_));
}

QCoro::Task<void> DeviceDetailScreen::openZoneEditor()
{
    QPointer<DeviceDetailScreen> self(this);
    const bool closed = co_await openPage(ScreenFactory::zoneEditor(*device_));
    if (closed && self)
        co_await refresh();
}

QCoro::Task<void> DeviceDetailScreen::openQueueAgent()
{
    co_await openPage(ScreenFactory::queueAgent(*device_, false));
}

QCoro::Task<void> DeviceDetailScreen::openDoorControl()
{
    co_await openPage(ScreenFactory::doorControl(*device_));
}

QCoro::Task<void> DeviceDetailScreen::editScreenType()
{
    QPointer<DeviceDetailScreen> self(this);
    const std::shared_ptr<DeviceApi> api = api_;
    const std::shared_ptr<LocalStore> store = store_;
    std::optional<ScreenType> suggestion;
    if (info_)
        suggestion = inferScreenType(info_->width, info_->height, info_->faceCount);
    const std::optional<ScreenType> chosen = co_await showScreenTypeSheet(this, screenType(), suggestion);
    if (!chosen || !self)
        co_return;
    device_->screenType = ScreenTypeInfo::wire(*chosen);
    redraw();
    try {
        co_await store->upsertDevice(*device_);
    } catch (const std::exception& e) {
        if (self)
            SnackBar::show(self, failureText(e));
        co_return;
    }
    if (!self)
        co_return;
    const bool switched =
        co_await applyScreenType(this, *api, info_, device_->ip, device_->port, *chosen);
    if (!self)
        co_return;
    if (switched) {
        co_await QCoro::sleepFor(settleDelay_);
        if (!self)
            co_return;
    }
    co_await refresh();
}

QCoro::Task<void> DeviceDetailScreen::runBusy(PlayerCall call, QString done,
                                              std::optional<std::chrono::milliseconds> pause)
{
    QPointer<DeviceDetailScreen> self(this);
    const std::shared_ptr<DeviceApi> api = api_;
    busy_ = true;
    redraw();
    try {
        co_await call(*api);
        if (self) {
            SnackBar::show(this, done);
            if (pause)
                co_await QCoro::sleepFor(*pause);
            if (self)
                co_await refresh();
        }
    } catch (const std::exception& e) {
        if (self)
            SnackBar::show(self, failureText(e));
    }
    if (!self)
        co_return;
    busy_ = false;
    redraw();
}

QCoro::Task<void> DeviceDetailScreen::setOrientation(ScreenOrientationMode mode)
{
    PlayerCall call = [ip = device_->ip, port = device_->port, mode](DeviceApi& api) {
        return api.setOrientation(ip, port, mode);
    };
    co_await runBusy(std::move(call), QStringLiteral("Orientation appliquée — l'écran redémarre brièvement (1-2 s)."),
                     settleDelay_);
}

QCoro::Task<void> DeviceDetailScreen::sendCommand(PlayerCommand command, std::optional<QString> confirmMessage)
{
    QPointer<DeviceDetailScreen> self(this);
    if (confirmMessage) {
        const bool yes = co_await confirm(this, QStringLiteral("Confirmer"), *confirmMessage,
                                          QStringLiteral("Annuler"), QStringLiteral("Confirmer"));
        if (!yes || !self)
            co_return;
    }
    PlayerCall call = [ip = device_->ip, port = device_->port, command](DeviceApi& api) {
        return api.sendCommand(ip, port, command);
    };
    co_await runBusy(std::move(call), QStringLiteral("Commande envoyée."), std::nullopt);
}

QCoro::Task<void> DeviceDetailScreen::resendLast()
{
    QPointer<DeviceDetailScreen> self(this);
    const std::shared_ptr<LocalStore> store = store_;
    QList<SavedPlaylist> programmes;
    try {
        programmes = co_await store->loadPlaylists();
    } catch (const std::exception& e) {
        if (self)
            SnackBar::show(self, failureText(e));
        co_return;
    }
    if (!self)
        co_return;
    std::optional<SavedPlaylist> latest;
    for (const SavedPlaylist& programme : programmes) {
        if (programme.lastSentToDeviceId() != device_->id)
            continue;
        // The first of equally recent ones wins.
        if (!latest || programme.updatedAt() > latest->updatedAt())
            latest = programme;
    }
    if (!latest) {
        SnackBar::show(this, QStringLiteral("Aucun programme n'a encore été envoyé à cet écran depuis cette appli."));
        co_return;
    }
    co_await sendPlaylist(*latest);
}

QCoro::Task<void> DeviceDetailScreen::sendPlaylist(SavedPlaylist programme)
{
    QPointer<DeviceDetailScreen> self(this);
    const std::shared_ptr<DeviceApi> api = api_;
    const std::shared_ptr<LocalStore> store = store_;
    const QString deviceId = device_->id;

    SendChainOptions options =
        SendChainOptions::forProgramme(QStringLiteral("Envoi de « ") + programme.name() + QStringLiteral(" »…"), programme);
    options.cancellable = true;
    options.resetShareEachFace = true;
    SendChain::BuildPayload build = [programme] { return SendPayload::of(ManifestBuilder::build(programme)); };
    SendChain::Record record = [store, deviceId, programme](SendPayload payload) {
        return recordSending(store, deviceId, programme, std::move(payload));
    };
    const SendOutcome outcome = co_await SendChain::run(this, *api, *device_, options, build, record);
    if (!self || outcome != SendOutcome::Sent)
        co_return;
    SnackBar::show(this, QStringLiteral("Programme envoyé à l'écran."));
    co_await refresh();
}
