/*
 * Shows the state of a door plate and lets the user change it, with send() as the single way to
 * the player: without a body it asks for the state, with one it sets it, and both answers bring
 * the door object that refresh() draws. A state button goes through choose(), which asks for how
 * long, while the automatic button sends at once. A timer repeats the question quietly, without
 * locking the buttons. Requests may therefore overlap, so each gets a number, and an answer older
 * than the one applied last is dropped. Once the page is popped, closed_ stops new requests and
 * discards late answers.
 */
#include "screens/door_control_screen.h"

#include "services/device_api.h"
#include "ui/accessible_interfaces.h"
#include "ui/app_bar.h"
#include "ui/bottom_sheet.h"
#include "ui/material_button.h"
#include "ui/material_icons.h"
#include "ui/page_popped.h"
#include "ui/plain_button_text.h"
#include "ui/theme.h"
#include "ui/waiting_pane.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace {

using Json = nlohmann::ordered_json;

// One state of the plate: `wire` is its name in the JSON exchanged with the player, `label` the
// text used when the player gives none, `color` an opaque ARGB value.
struct PlateState {
    const char* wire;
    QString label;
    QRgb color;
    const char* icon;
};

// The order matters: the buttons are created from this table, and both stateButton() and refresh()
// match a button to its state by index.
const std::vector<PlateState>& plateStates()
{
    static const std::vector<PlateState> states{
        {"available", QStringLiteral("Disponible"), 0xFF1F9D55, "check_circle"},
        {"busy", QStringLiteral("Occupée"), 0xFFD64545, "do_not_disturb_on"},
        {"dnd", QStringLiteral("Ne pas déranger"), 0xFF6B3FA0, "notifications_off"},
        {"away", QStringLiteral("Absente"), 0xFF6B7785, "directions_walk"},
    };
    return states;
}

// The pointer leads into the static table, so it stays valid. Null means a name outside the table,
// which refresh() draws in a neutral colour.
const PlateState* plateState(const QString& wire)
{
    for (const PlateState& state : plateStates()) {
        if (wire == QLatin1String(state.wire))
            return &state;
    }
    return nullptr;
}

// One choice of the duration sheet; `minutes` is the value the option returns to choose().
struct Hold {
    QString text;
    int minutes;  // 0: until further notice
};

const std::vector<Hold>& holds()
{
    static const std::vector<Hold> rows{
        {QStringLiteral("Jusqu’à nouvel ordre"), 0},
        {QStringLiteral("30 minutes"), 30},
        {QStringLiteral("1 heure"), 60},
        {QStringLiteral("2 heures"), 120},
    };
    return rows;
}

const QString kAutomatic = QStringLiteral("Automatique (agenda ou statut Teams)");
const QRgb kErrorColor = 0xFFB3261E;

// Shared by all screens but read only in the constructor, so a new value affects screens opened
// later and not the timers already running.
std::chrono::milliseconds& pollIntervalSetting()
{
    static std::chrono::milliseconds interval = DoorControlScreen::kPollInterval;
    return interval;
}

// A member of the door object when it is text; anything else counts as absent.
std::optional<QString> textOf(const Json& door, const char* key)
{
    // On a JSON value that is not an object, find() returns end(), so an answer of an unexpected
    // shape gives no text instead of an exception.
    const auto it = door.find(key);
    if (it == door.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// A large button in a state's colour, white text and icon.
QPushButton* makeStateButton(const PlateState& state, QWidget* parent)
{
    auto* button = new QPushButton(state.label, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    button->setMinimumHeight(56);
    button->setIcon(MaterialIcons::icon(QString::fromLatin1(state.icon), Qt::white));
    button->setIconSize(QSize(26, 26));
    const QColor color = QColor::fromRgba(state.color);
    const ColorScheme& s = Theme::scheme();
    // The border is there from the start but transparent, so gaining the focus only colours it and
    // the button keeps its size.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: white; border: 2px solid transparent;"
                       " border-radius: 16px; padding: 10px 18px; font-size: 17px; font-weight: 600; }"
                       "QPushButton:hover { background-color: %2; }"
                       "QPushButton:pressed { background-color: %3; }"
                       "QPushButton:focus { border: 2px solid %4; }"
                       "QPushButton:disabled { background-color: %5; color: %6; }")
            .arg(color.name(), color.lighter(110).name(), color.darker(115).name(), s.onSurface.name(),
                 Theme::blend(s.surface, color, 0.38).name(), Theme::blend(s.surface, Qt::white, 0.9).name()));
    return button;
}

}  // namespace

void DoorControlScreen::setPollInterval(std::chrono::milliseconds interval)
{
    pollIntervalSetting() = interval;
}

std::chrono::milliseconds DoorControlScreen::pollInterval()
{
    return pollIntervalSetting();
}

const QStringList& DoorControlScreen::stateWires()
{
    // Built once from the table, so the names keep the order of the buttons.
    static const QStringList wires = [] {
        QStringList result;
        for (const PlateState& state : plateStates())
            result << QString::fromLatin1(state.wire);
        return result;
    }();
    return wires;
}

DoorControlScreen::DoorControlScreen(Device device, QWidget* parent)
    : QWidget(parent), device_(std::move(device)), api_(std::make_unique<DeviceApi>())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    appBar_ = new AppBar(QStringLiteral("Plaque de porte"), this);
    layout->addWidget(appBar_);

    body_ = new QStackedWidget(this);
    layout->addWidget(body_, 1);

    waitingPage_ = new WaitingPane(body_);
    body_->addWidget(waitingPage_);

    auto* scroll = new QScrollArea(body_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    platePage_ = scroll;
    auto* column = new QWidget(scroll);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(16, 16, 16, 16);
    columnLayout->setSpacing(12);

    banner_ = new QLabel(column);
    banner_->setTextFormat(Qt::PlainText);
    banner_->setWordWrap(true);
    banner_->setAlignment(Qt::AlignCenter);
    banner_->setMinimumHeight(120);
    QFont bannerFont = banner_->font();
    bannerFont.setPixelSize(30);
    bannerFont.setBold(true);
    banner_->setFont(bannerFont);
    columnLayout->addWidget(banner_);
    columnLayout->addSpacing(8);

    for (const PlateState& state : plateStates()) {
        QPushButton* button = makeStateButton(state, column);
        // The click handler gets its own copy of the name and does not depend on the loop
        // variable.
        const QString wire = QString::fromLatin1(state.wire);
        connect(button, &QPushButton::clicked, this, [this, wire] { choose(wire); });
        stateButtons_.append(button);
        columnLayout->addWidget(button);
    }

    autoButton_ = new MaterialButton(kAutomatic, MaterialButton::Kind::Outlined, column);
    autoButton_->setMinimumHeight(48);
    connect(autoButton_, &QPushButton::clicked, this, [this] {
        // nlohmann reads a list of pairs that each begin with a text as an object, so this is
        // {"state":"auto"}. It carries no duration, hence no sheet.
        const Json automatic{{"state", "auto"}};
        send(automatic);
    });
    columnLayout->addWidget(autoButton_);

    errorText_ = new QLabel(column);
    errorText_->setTextFormat(Qt::PlainText);
    errorText_->setWordWrap(true);
    errorText_->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(kErrorColor).name()));
    exposeAsAlert(errorText_);
    columnLayout->addWidget(errorText_);
    columnLayout->addStretch(1);
    scroll->setWidget(column);
    body_->addWidget(platePage_);

    pollTimer_ = new QTimer(this);
    pollTimer_->setInterval(pollInterval());
    // A quiet request: the buttons stay usable, and a failure does not disturb a plate already
    // shown.
    connect(pollTimer_, &QTimer::timeout, this, [this] { send(std::nullopt, true); });

    // Once popped, the page polls no more and drops the answers still due.
    onPagePopped(this, [this] {
        // The widget may still exist after the pop, so a live pointer alone does not tell that the
        // page is closed.
        closed_ = true;
        pollTimer_->stop();
    });

    // door_ is still empty here, so this shows the waiting page. The first request is not quiet,
    // and the timer adds its own only after a full interval.
    refresh();
    send(std::nullopt);
    pollTimer_->start();
}

DoorControlScreen::~DoorControlScreen() = default;

QWidget* DoorControlScreen::currentBody() const
{
    return body_->currentWidget();
}

QPushButton* DoorControlScreen::stateButton(const QString& wire) const
{
    // An unknown name gives index -1 and so a null pointer; callers have to test for it.
    const qsizetype index = stateWires().indexOf(wire);
    return index < 0 ? nullptr : stateButtons_.value(index);
}

QCoro::Task<void> DoorControlScreen::send(std::optional<nlohmann::ordered_json> body, bool quiet)
{
    // Only one request of the user runs at a time and a second is dropped, while a quiet poll may
    // run beside it.
    if (closed_ || (!quiet && busy_))
        co_return;
    if (!quiet) {
        busy_ = true;
        refresh();
    }
    // Numbers follow the order of sending. If poll 5 is under way when a button sends 6 and the
    // answer to 6 comes first, lastApplied_ becomes 6 and the late answer 5, which may hold the
    // old state, is ignored.
    const int number = ++requestCounter_;
    QPointer<DoorControlScreen> self(this);
    std::optional<Json> door;
    std::optional<QString> failure;
    try {
        door = co_await api_->door(device_.ip, device_.port, std::move(body));
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // Nothing is touched after the pop, not even busy_, as no further request will start.
    if (!self || closed_)
        co_return;
    // What a later request brought is already on screen: this one is stale.
    if (number >= lastApplied_) {
        if (door) {
            lastApplied_ = number;
            door_ = std::move(door);
            // A successful poll also clears the error left by an earlier failed press.
            error_.reset();
        } else if (!quiet || !door_) {
            // A shown failure counts as applied: an older answer must not
            // wipe it out.
            lastApplied_ = number;
            // Reached by failures of the user's own requests, and by those of a poll while there
            // is no plate yet. With a plate on screen, a failed poll leaves it as it was.
            error_ = failure;
        }
    }
    // Done even when the answer was dropped as stale, or the buttons would stay disabled.
    if (!quiet)
        busy_ = false;
    refresh();
}

QCoro::Task<void> DoorControlScreen::choose(QString wire)
{
    // Tested before the sheet opens; send() tests again, because a request may have started or the
    // page closed while the user was choosing.
    if (busy_ || closed_)
        co_return;
    QPointer<DoorControlScreen> self(this);
    auto* sheet = new BottomSheet(this);
    sheet->setDragHandleVisible(true);
    for (const Hold& hold : holds())
        sheet->addOption(QString(), hold.text, {}, hold.minutes);
    const std::optional<QVariant> choice = co_await sheet->awaitResult();
    sheet->deleteLater();
    // Closing the sheet without a choice sends nothing.
    if (!self || !choice)
        co_return;
    Json body{{"state", wire.toStdString()}};
    // Zero leaves the member out, which stands for no time limit: "busy" with "1 heure" sends
    // {"state":"busy","minutes":60}, with "Jusqu’à nouvel ordre" only {"state":"busy"}.
    if (const int minutes = choice->toInt(); minutes > 0)
        body["minutes"] = minutes;
    co_await send(std::move(body));
}

void DoorControlScreen::refresh()
{
    std::optional<QString> name;
    if (door_)
        name = textOf(*door_, "name");
    appBar_->setTitle(name && !name->isEmpty() ? QStringLiteral("Plaque de ") + *name : QStringLiteral("Plaque de porte"));

    // Until a first door object arrives, an error can only appear on the waiting page; afterwards
    // it appears under the buttons and the plate stays visible.
    if (!door_) {
        body_->setCurrentWidget(waitingPage_);
        waitingPage_->setText(error_);
        return;
    }
    body_->setCurrentWidget(platePage_);

    const std::optional<QString> stateWire = textOf(*door_, "state");
    const PlateState* state = stateWire ? plateState(*stateWire) : nullptr;
    // The colour follows the state while the text prefers the player's own label: "busy" with the
    // label "Réunion" gives the red of "busy" and the word "Réunion". Without a label or a known
    // state the dash remains.
    bannerColor_ = state ? QColor::fromRgba(state->color) : Theme::scheme().outline;
    QString bannerText = QStringLiteral("—");
    if (const std::optional<QString> label = textOf(*door_, "label"))
        bannerText = *label;
    else if (state)
        bannerText = state->label;
    banner_->setText(bannerText);
    banner_->setStyleSheet(QStringLiteral("QLabel { background-color: %1; color: white; border-radius: 20px;"
                                          " padding: 24px; }")
                               .arg(bannerColor_.name()));

    const std::optional<QString> busyLabel = textOf(*door_, "busyLabel");
    const std::optional<QString> awayLabel = textOf(*door_, "awayLabel");
    // The index links each button to its row in plateStates().
    for (qsizetype i = 0; i < stateButtons_.size(); ++i) {
        const PlateState& buttonState = plateStates()[std::size_t(i)];
        // The player may rename just two states, busy and away; the others keep the label of the
        // table. Comparing with a string_view compares the characters and not the pointers.
        QString text = buttonState.label;
        if (buttonState.wire == std::string_view("busy") && busyLabel)
            text = *busyLabel;
        else if (buttonState.wire == std::string_view("away") && awayLabel)
            text = *awayLabel;
        stateButtons_[i]->setText(plainButtonText(text));
        // Locked during the user's own request, so that no press is silently dropped by send().
        stateButtons_[i]->setEnabled(!busy_);
    }
    autoButton_->setEnabled(!busy_);
    errorText_->setVisible(error_.has_value());
    errorText_->setText(error_.value_or(QString()));
}
