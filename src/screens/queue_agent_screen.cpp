#include "screens/queue_agent_screen.h"

#include "platform/plugin_registry.h"
#include "platform/preference_store.h"
#include "services/device_api.h"
#include "ui/accessible_interfaces.h"
#include "ui/app_bar.h"
#include "ui/card.h"
#include "ui/chip_group.h"
#include "ui/dialogs.h"
#include "ui/material_button.h"
#include "ui/message_dialog.h"
#include "ui/page_popped.h"
#include "ui/page_stack.h"
#include "ui/plain_button_text.h"
#include "ui/theme.h"
#include "ui/waiting_pane.h"
#include "ui/retire_widget.h"
#include "utils/dispose_later.h"
#include "utils/json_fields.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <limits>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

const QString kLastDeviceKey = QStringLiteral("vorlane_tamblorin.queue_agent.last_device");
const QString kKeyPrefix = QStringLiteral("vorlane_tamblorin.queue_agent.");
const QString kNoDeskTitle = QStringLiteral("Guichet de file d'attente");
const QString kDash = QStringLiteral("—");
const QString kSeparator = QStringLiteral(" · ");
const QRgb kErrorColor = 0xFFB3261E;
const QRgb kSetupCardColor = 0xFFFFF1D6;

std::chrono::milliseconds& pollIntervalSetting()
{
    static std::chrono::milliseconds interval = QueueAgentScreen::kPollInterval;
    return interval;
}

// ---- reading the queue state --------------------------------------------------
// Every member may be missing; one of another kind counts as missing.

const Json* memberOf(const Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A member as text, the empty text when it is not text.
QString textOf(const Json& object, const char* key)
{
    const Json* value = memberOf(object, key);
    return value && value->is_string() ? QString::fromStdString(value->get<std::string>()) : QString();
}

// A member as a whole number (a real one truncated), none when it is no number.
std::optional<qint64> wholeNumberOf(const Json& object, const char* key)
{
    const Json* value = memberOf(object, key);
    if (!value || !value->is_number())
        return std::nullopt;
    return jsonToWholeNumber(*value, key, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
}

// The objects of an array member, in order; elements of another kind skipped.
std::vector<Json> objectsOf(const Json* array)
{
    std::vector<Json> result;
    if (!array || !array->is_array())
        return result;
    for (const Json& element : *array) {
        if (element.is_object())
            result.push_back(element);
    }
    return result;
}

// "config"[key] as a list of objects.
std::vector<Json> configList(const Json& data, const char* key)
{
    const Json* config = memberOf(data, "config");
    if (!config || !config->is_object())
        return {};
    return objectsOf(memberOf(*config, key));
}

// The queues' letters, trimmed and in upper case; one empty letter without queues.
QStringList lettersOf(const Json& data)
{
    QStringList letters;
    for (const Json& queue : configList(data, "queues"))
        letters << textOf(queue, "letter").trimmed().toUpper();
    if (letters.isEmpty())
        letters << QString();
    return letters;
}

QStringList deskNamesOf(const Json& data)
{
    QStringList names;
    for (const Json& desk : configList(data, "desks")) {
        const QString name = textOf(desk, "name").trimmed();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

// "waiting"[letter] or "last"[letter] as a whole number, 0 when none.
qint64 perQueue(const Json& data, const char* key, const QString& letter)
{
    const Json* map = memberOf(data, key);
    if (!map || !map->is_object())
        return 0;
    return wholeNumberOf(*map, letter.toStdString().c_str()).value_or(0);
}

double createdMsOf(const Json& ticket)
{
    const Json* value = memberOf(ticket, "createdMs");
    return value && value->is_number() ? value->get<double>() : 0.0;
}

// The tickets of a queue (with the status, when one is given), oldest first;
// tickets taken at the same moment keep the player's order.
std::vector<Json> ticketsOf(const Json& data, const QString& queue, const char* status = nullptr)
{
    std::vector<Json> result;
    for (Json& ticket : objectsOf(memberOf(data, "tickets"))) {
        if (textOf(ticket, "queue") != queue)
            continue;
        if (status && textOf(ticket, "status") != QLatin1String(status))
            continue;
        result.push_back(std::move(ticket));
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const Json& a, const Json& b) { return createdMsOf(a) < createdMsOf(b); });
    return result;
}

// The last ticket, in the player's order, of that queue and number.
std::optional<Json> ticketOf(const Json& data, const QString& queue, qint64 number)
{
    std::optional<Json> found;
    for (Json& ticket : objectsOf(memberOf(data, "tickets"))) {
        const Json* value = memberOf(ticket, "number");
        if (textOf(ticket, "queue") == queue && value && value->is_number() &&
            value->get<double>() == static_cast<double>(number))
            found = std::move(ticket);
    }
    return found;
}

std::optional<QString> nameOf(const Json& data, const QString& queue, qint64 number)
{
    const std::optional<Json> ticket = ticketOf(data, queue, number);
    if (!ticket)
        return std::nullopt;
    const QString name = textOf(*ticket, "name");
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

struct Call {
    QString queue;
    qint64 number;
};

// The newest call of the agent's desk (of any desk when none is chosen).
std::optional<Call> currentCallOf(const Json& data, const std::optional<QString>& desk)
{
    for (const Json& entry : objectsOf(memberOf(data, "history"))) {
        if (desk && textOf(entry, "desk") != *desk)
            continue;
        if (const std::optional<qint64> number = wholeNumberOf(entry, "number"))
            return Call{textOf(entry, "queue"), *number};
    }
    return std::nullopt;
}

// A number as the counter shows it: three digits at least, after the queue's
// letter and a space when there is a letter.
QString formatNumber(const QString& queue, qint64 number)
{
    const QString digits = QString::number(number).rightJustified(3, QLatin1Char('0'));
    return queue.isEmpty() ? digits : queue + QLatin1Char(' ') + digits;
}

// The name and service of a ticket, those that are not blank, joined.
QString nameAndService(const Json& ticket)
{
    QStringList parts;
    for (const char* key : {"name", "service"}) {
        const QString part = textOf(ticket, key).trimmed();
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(kSeparator);
}

// ---- widgets --------------------------------------------------------------------

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QLabel* greyLabel(const QString& text, QWidget* parent)
{
    QLabel* label = plainLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::scheme().onSurfaceVariant.name()));
    return label;
}

void setBold(QLabel* label, int pixelSize = 0, QFont::Weight weight = QFont::Bold)
{
    QFont font = label->font();
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
}

// Plain text cut to a number of lines, the last one ending with an ellipsis
// when the text is longer.
class ClampedLabel : public QLabel {
public:
    ClampedLabel(int maxLines, QWidget* parent) : QLabel(parent), maxLines_(maxLines)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(false);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    void setFullText(const QString& text)
    {
        full_ = text;
        setAccessibleName(text);
        relayout();
    }
    const QString& fullText() const { return full_; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        relayout();
    }

private:
    void relayout()
    {
        const int width = contentsRect().width();
        if (width <= 0) {
            setText(full_);
            return;
        }
        const QFontMetrics metrics(font());
        QTextLayout layout(full_, font());
        layout.beginLayout();
        QStringList lines;
        for (int i = 0; i < maxLines_; ++i) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            if (i == maxLines_ - 1)
                lines << metrics.elidedText(full_.mid(line.textStart()), Qt::ElideRight, width);
            else
                lines << full_.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        const QString shown = lines.join(QLatin1Char('\n'));
        if (shown != text())
            setText(shown);
    }

    int maxLines_;
    QString full_;
};

// Empties a list of rows; the rows go later (one may hold the button whose
// click led here).
void clearRows(QVBoxLayout* rows)
{
    while (QLayoutItem* item = rows->takeAt(0)) {
        retireWidget(item->widget());
        delete item;
    }
}

// A row of a list: a bold title with an optional grey line below it, the
// trailing widget (if any) at the end.
QWidget* addRow(QVBoxLayout* rows, const QString& objectName, const Json& title, const Json& subtitle)
{
    auto* row = new QWidget(rows->parentWidget());
    row->setObjectName(objectName);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 4, 0, 4);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* titleLabel = plainLabel(QString::fromStdString(title.get<std::string>()), row);
    setBold(titleLabel);
    texts->addWidget(titleLabel);
    if (subtitle.is_string())
        texts->addWidget(greyLabel(QString::fromStdString(subtitle.get<std::string>()), row));
    rowLayout->addLayout(texts, 1);
    rows->addWidget(row);
    return row;
}

void addTrailing(QWidget* row, QWidget* trailing)
{
    static_cast<QHBoxLayout*>(row->layout())->addWidget(trailing, 0, Qt::AlignVCenter);
}

// The texts of the rows shown, label by label.
QList<QStringList> rowTexts(const QWidget* list, const QString& objectName)
{
    QList<QStringList> result;
    for (QWidget* row : list->findChildren<QWidget*>(objectName, Qt::FindDirectChildrenOnly)) {
        if (row->testAttribute(Qt::WA_WState_ExplicitShowHide) && row->isHidden())
            continue;
        QStringList texts;
        for (QLabel* label : row->findChildren<QLabel*>())
            texts << label->text();
        result << texts;
    }
    return result;
}

// A label that lets clicks through to the button it sits on.
QLabel* buttonLine(QWidget* button, QLabel* label)
{
    label->setParent(button);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

// ---- static operations ---------------------------------------------------------------

void QueueAgentScreen::setPollInterval(std::chrono::milliseconds interval)
{
    pollIntervalSetting() = interval;
}

std::chrono::milliseconds QueueAgentScreen::pollInterval()
{
    return pollIntervalSetting();
}

const QString& QueueAgentScreen::lastDeviceKey()
{
    return kLastDeviceKey;
}

QString QueueAgentScreen::prefsKey(const QString& deviceId)
{
    const bool plain = !deviceId.isEmpty() && std::all_of(deviceId.cbegin(), deviceId.cend(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-';
    });
    if (plain)
        return kKeyPrefix + deviceId;
    // Every other character is encoded ("_", "." and "~" too): an encoded id
    // then always holds a "%", and none can read as a plain one.
    return kKeyPrefix + QString::fromLatin1(QUrl::toPercentEncoding(deviceId, {}, "._~"));
}

std::optional<QString> QueueAgentScreen::ticketDetails(const nlohmann::ordered_json& ticket, const QDateTime& now)
{
    QStringList parts;
    if (const QString who = nameAndService(ticket); !who.isEmpty())
        parts << who;
    if (const Json* created = memberOf(ticket, "createdMs"); created && created->is_number()) {
        // Held within the dates a clock can show.
        constexpr qint64 kLimit = 8'640'000'000'000'000;
        const qint64 ms = jsonToWholeNumber(*created, "createdMs", -kLimit, kLimit);
        parts << QStringLiteral("arrivée à ") +
                     QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(QStringLiteral("HH:mm"));
        const qint64 elapsed = now.toMSecsSinceEpoch() - ms;
        // Whole minutes, rounded down (also before the epoch).
        const qint64 minutes = elapsed >= 0 ? elapsed / 60000 : -((-elapsed + 59999) / 60000);
        if (minutes < 1)
            parts << QStringLiteral("à l’instant");
        else if (minutes < 60)
            parts << QStringLiteral("attend depuis %1 min").arg(minutes);
        else
            parts << QStringLiteral("attend depuis %1 h %2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
    }
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(kSeparator);
}

// ---- the page ----------------------------------------------------------------------------

QueueAgentScreen::QueueAgentScreen(Device device, bool standalone, QWidget* parent)
    : QWidget(parent), device_(std::move(device)), standalone_(standalone), api_(std::make_unique<DeviceApi>())
{
    const ColorScheme& scheme = Theme::scheme();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    appBar_ = new AppBar(kNoDeskTitle, this);
    if (standalone_) {
        auto* other = new MaterialButton(QStringLiteral("Autre écran"), MaterialButton::Kind::Text, appBar_);
        other->setIconName(QStringLiteral("swap_horiz"));
        connect(other, &QPushButton::clicked, this, [this] {
            if (PageStack* stack = PageStack::of(this))
                stack->popPage(this, QVariant(true));
        });
        appBar_->addAction(other);
        otherScreenButton_ = other;
    }
    layout->addWidget(appBar_);

    body_ = new QStackedWidget(this);
    layout->addWidget(body_, 1);

    waitingPage_ = new WaitingPane(body_);
    body_->addWidget(waitingPage_);

    auto* scroll = new QScrollArea(body_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    queuePage_ = scroll;
    auto* column = new QWidget(scroll);
    auto* list = new QVBoxLayout(column);
    list->setContentsMargins(16, 16, 16, 16);
    list->setSpacing(10);

    // 1. A programme without a queue item.
    setupCard_ = new Card(column);
    setupCard_->setColor(QColor::fromRgba(kSetupCardColor));
    auto* setupLayout = new QVBoxLayout(setupCard_);
    setupLayout->setContentsMargins(16, 12, 16, 12);
    setupLayout->addWidget(plainLabel(
        QStringLiteral("Le programme de cet écran n'a pas d'élément « File d'attente » : ajoutez-le pour régler les "
                       "files et les guichets."),
        setupCard_));
    list->addWidget(setupCard_);

    // 2. The agent's desk.
    deskRow_ = new QWidget(column);
    auto* deskLayout = new QHBoxLayout(deskRow_);
    deskLayout->setContentsMargins(0, 0, 0, 0);
    auto* deskCaption = plainLabel(QStringLiteral("Mon guichet"), deskRow_);
    deskCaption->setWordWrap(false);
    deskBox_ = new QComboBox(deskRow_);
    deskBox_->setAccessibleName(QStringLiteral("Mon guichet"));
    deskCaption->setBuddy(deskBox_);
    deskLayout->addWidget(deskCaption);
    deskLayout->addWidget(deskBox_);
    deskLayout->addStretch(1);
    connect(deskBox_, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        desk_ = deskBox_->itemText(index);
        refresh();
        remember();
    });
    list->addWidget(deskRow_);

    // 3. The queues' chips (made when there are two queues or more).
    chipsHolder_ = new QWidget(column);
    auto* chipsLayout = new QVBoxLayout(chipsHolder_);
    chipsLayout->setContentsMargins(0, 0, 0, 0);
    list->addWidget(chipsHolder_);

    // 4. The number served now.
    list->addWidget(greyLabel(QStringLiteral("En cours"), column));
    currentLabel_ = plainLabel(kDash, column);
    setBold(currentLabel_, 56, QFont::Black);
    list->addWidget(currentLabel_);
    currentDetails_ = plainLabel(QString(), column);
    list->addWidget(currentDetails_);

    // 5. Received or absent.
    doneRow_ = new QWidget(column);
    auto* doneLayout = new QHBoxLayout(doneRow_);
    doneLayout->setContentsMargins(0, 0, 0, 0);
    auto* received = new MaterialButton(QStringLiteral("Reçu"), MaterialButton::Kind::Text, doneRow_);
    received->setIconName(QStringLiteral("check_circle"));
    auto* absent = new MaterialButton(QStringLiteral("Absent"), MaterialButton::Kind::Text, doneRow_);
    absent->setIconName(QStringLiteral("person_off"));
    receivedButton_ = received;
    absentButton_ = absent;
    doneLayout->addWidget(receivedButton_);
    doneLayout->addWidget(absentButton_);
    doneLayout->addStretch(1);
    for (const auto& [button, action] : {std::pair{received, "done"}, std::pair{absent, "absent"}}) {
        const std::string name = action;
        connect(button, &QPushButton::clicked, this, [this, name] {
            if (!data_)
                return;
            if (const std::optional<Call> call = currentCallOf(*data_, desk_))
                sendAction(Json{{"action", name}, {"queue", call->queue.toStdString()}, {"number", call->number}});
        });
    }
    list->addWidget(doneRow_);

    // 6. People waiting.
    waitingCount_ = greyLabel(QString(), column);
    list->addWidget(waitingCount_);

    // 7. The main button.
    nextButton_ = new QPushButton(column);
    nextButton_->setAutoDefault(false);
    nextButton_->setCursor(Qt::PointingHandCursor);
    nextButton_->setMinimumHeight(112);
    nextButton_->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 2px solid transparent;"
                                              " border-radius: 24px; padding: 12px; }"
                                              "QPushButton:hover { background-color: %2; }"
                                              "QPushButton:focus { border: 2px solid %3; }"
                                              "QPushButton:disabled { background-color: %4; }")
                                   .arg(scheme.primary.name(), Theme::blend(scheme.primary, scheme.onPrimary, 0.08).name(),
                                        scheme.secondary.name(), Theme::blend(scheme.surface, scheme.onSurface, 0.12).name()));
    auto* nextLayout = new QVBoxLayout(nextButton_);
    nextLayout->setContentsMargins(16, 12, 16, 12);
    nextLayout->setSpacing(2);
    nextTitle_ = buttonLine(nextButton_, plainLabel(QString(), nextButton_));
    nextValue_ = buttonLine(nextButton_, plainLabel(QString(), nextButton_));
    setBold(nextValue_, 34, QFont::Black);
    nextDetails_ = buttonLine(nextButton_, new ClampedLabel(2, nextButton_));
    nextLayout->addWidget(nextTitle_);
    nextLayout->addWidget(nextValue_);
    nextLayout->addWidget(nextDetails_);
    connect(nextButton_, &QPushButton::clicked, this, [this] {
        sendAction(Json{{"action", "next"}, {"queue", queue_.toStdString()}, {"desk", deskOrEmpty().toStdString()}});
    });
    list->addWidget(nextButton_);

    // 8. Call again, call a number.
    auto* pair = new QWidget(column);
    auto* pairLayout = new QHBoxLayout(pair);
    pairLayout->setContentsMargins(0, 0, 0, 0);
    recallButton_ = new MaterialButton(QStringLiteral("Rappeler"), MaterialButton::Kind::Outlined, pair);
    callNumberButton_ = new MaterialButton(QStringLiteral("Appeler un numéro"), MaterialButton::Kind::Outlined, pair);
    pairLayout->addWidget(recallButton_, 1);
    pairLayout->addWidget(callNumberButton_, 1);
    connect(recallButton_, &QPushButton::clicked, this,
            [this] { sendAction(Json{{"action", "recall"}, {"desk", deskOrEmpty().toStdString()}}); });
    connect(callNumberButton_, &QPushButton::clicked, this, [this] { callNumber(); });
    list->addWidget(pair);

    // 9. The failure of the last action.
    errorText_ = plainLabel(QString(), column);
    errorText_->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(kErrorColor).name()));
    exposeAsAlert(errorText_);
    list->addWidget(errorText_);

    // 10. Waiting tickets.
    waitingHeading_ = plainLabel(QString(), column);
    setBold(waitingHeading_, 0, QFont::DemiBold);
    list->addWidget(waitingHeading_);
    waitingList_ = new QWidget(column);
    waitingLayout_ = new QVBoxLayout(waitingList_);
    waitingLayout_->setContentsMargins(0, 0, 0, 0);
    list->addWidget(waitingList_);

    // 11. The last calls.
    auto* historyHeading = plainLabel(QStringLiteral("Derniers appels"), column);
    setBold(historyHeading, 0, QFont::DemiBold);
    list->addWidget(historyHeading);
    historyList_ = new QWidget(column);
    historyLayout_ = new QVBoxLayout(historyList_);
    historyLayout_->setContentsMargins(0, 0, 0, 0);
    list->addWidget(historyList_);

    // 12. Start again from 001.
    auto* resetButton = new MaterialButton(QStringLiteral("Remettre à zéro"), MaterialButton::Kind::Text, column);
    resetButton->setIconName(QStringLiteral("restart_alt"));
    resetButton_ = resetButton;
    connect(resetButton_, &QPushButton::clicked, this, [this] { reset(); });
    list->addWidget(resetButton_, 0, Qt::AlignLeft);
    list->addStretch(1);

    scroll->setWidget(column);
    body_->addWidget(queuePage_);

    pollTimer_ = new QTimer(this);
    pollTimer_->setInterval(pollInterval());
    connect(pollTimer_, &QTimer::timeout, this, [this] { send(std::nullopt, true); });

    // Once popped, the page polls no more and drops the answers still due.
    onPagePopped(this, [this] {
        closed_ = true;
        pollTimer_->stop();
    });

    refresh();
    rememberDevice();
    restore();
    send(std::nullopt);
    pollTimer_->start();
}

QueueAgentScreen::~QueueAgentScreen() = default;

QWidget* QueueAgentScreen::currentBody() const
{
    return body_->currentWidget();
}

QString QueueAgentScreen::nextDetailsText() const
{
    return static_cast<ClampedLabel*>(nextDetails_)->fullText();
}

QList<QStringList> QueueAgentScreen::waitingTexts() const
{
    return rowTexts(waitingList_, QStringLiteral("waitingTicket"));
}

QList<QPushButton*> QueueAgentScreen::waitingCallButtons() const
{
    return waitingButtons_;
}

QList<QStringList> QueueAgentScreen::historyTexts() const
{
    return rowTexts(historyList_, QStringLiteral("historyEntry"));
}

QString QueueAgentScreen::deskOrEmpty() const
{
    return desk_.value_or(QString());
}

void QueueAgentScreen::rememberDevice()
{
    try {
        PluginRegistry::instance().preferenceStore().setString(kLastDeviceKey, device_.id);
    } catch (...) {
        // Only the players tab's shortcut is lost.
    }
}

void QueueAgentScreen::restore()
{
    try {
        const std::optional<QStringList> stored =
            PluginRegistry::instance().preferenceStore().getStringList(prefsKey(device_.id));
        if (stored && stored->size() == 2) {
            queue_ = stored->at(0);
            desk_ = stored->at(1).isEmpty() ? std::nullopt : std::optional<QString>(stored->at(1));
        }
    } catch (...) {
        // The page starts without a remembered queue and desk.
    }
}

void QueueAgentScreen::remember()
{
    try {
        PluginRegistry::instance().preferenceStore().setStringList(prefsKey(device_.id), {queue_, deskOrEmpty()});
    } catch (...) {
        // The choice holds for this visit only.
    }
}

void QueueAgentScreen::sendAction(nlohmann::ordered_json body)
{
    send(std::move(body));
}

QCoro::Task<void> QueueAgentScreen::send(std::optional<nlohmann::ordered_json> body, bool quiet)
{
    if (closed_ || (!quiet && busy_))
        co_return;
    if (!quiet) {
        busy_ = true;
        refresh();
    }
    const int number = ++requestCounter_;
    QPointer<QueueAgentScreen> self(this);
    std::optional<Json> answer;
    std::optional<QString> failure;
    try {
        answer = co_await api_->queue(device_.ip, device_.port, std::move(body));
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self || closed_)
        co_return;
    if (answer) {
        // An answer of a later request is already shown: this one is stale.
        if (number >= lastApplied_) {
            lastApplied_ = number;
            apply(std::move(*answer));
        }
    } else if (!quiet || !data_) {
        error_ = failure;
    }
    if (!quiet)
        busy_ = false;
    refresh();
}

void QueueAgentScreen::apply(nlohmann::ordered_json answer)
{
    data_ = std::move(answer);
    error_.reset();
    const QStringList letters = lettersOf(*data_);
    if (!letters.contains(queue_))
        queue_ = letters.first();
    const QStringList desks = deskNamesOf(*data_);
    if (!desks.isEmpty() && (!desk_ || !desks.contains(*desk_)))
        desk_ = desks.first();
}

QCoro::Task<void> QueueAgentScreen::callNumber()
{
    if (busy_ || closed_)
        co_return;
    QPointer<QueueAgentScreen> self(this);
    auto* dialog = new MessageDialog(this, QStringLiteral("Appeler un numéro"));
    auto* caption = plainLabel(QStringLiteral("Numéro (1 à 999)"), dialog);
    dialog->contentLayout()->addWidget(caption);
    auto* row = new QWidget(dialog);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    if (!queue_.isEmpty()) {
        auto* prefix = plainLabel(queue_ + QLatin1Char(' '), row);
        prefix->setWordWrap(false);
        rowLayout->addWidget(prefix);
    }
    auto* field = new QLineEdit(row);
    field->setAccessibleName(QStringLiteral("Numéro (1 à 999)"));
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    caption->setBuddy(field);
    rowLayout->addWidget(field, 1);
    dialog->contentLayout()->addWidget(row);
    dialog->addButton(QStringLiteral("Annuler"), QDialog::Rejected);
    dialog->addButton(QStringLiteral("Appeler"), QDialog::Accepted, true);
    connect(field, &QLineEdit::returnPressed, dialog, &QDialog::accept);
    field->setFocus();
    const int code = co_await awaitDialog(dialog);
    std::optional<int> typed;
    if (code == QDialog::Accepted) {
        bool ok = false;
        const int value = field->text().trimmed().toInt(&ok);
        if (ok)
            typed = value;
    }
    disposeLater(dialog);
    if (!self || !typed || *typed < 1 || *typed > 999)
        co_return;
    sendAction(Json{{"action", "call"}, {"queue", queue_.toStdString()}, {"desk", deskOrEmpty().toStdString()},
                    {"number", *typed}});
}

QCoro::Task<void> QueueAgentScreen::reset()
{
    if (busy_ || closed_ || !data_)
        co_return;
    QPointer<QueueAgentScreen> self(this);
    const QString text =
        lettersOf(*data_).size() < 2
            ? QStringLiteral("Les numéros repartent de 001 (ils repartent aussi tout seuls chaque matin).")
            : QStringLiteral("La file ") + queue_ + QStringLiteral(" repart de 001 (elle repart aussi toute seule chaque matin).");
    const bool yes = co_await confirm(this, QStringLiteral("Remettre à zéro ?"), text, QStringLiteral("Annuler"),
                                      QStringLiteral("Remettre à zéro"));
    if (!self || !yes)
        co_return;
    sendAction(Json{{"action", "reset"}, {"queue", queue_.toStdString()}});
}

// ---- drawing ----------------------------------------------------------------------------

void QueueAgentScreen::refresh()
{
    appBar_->setTitle(desk_ ? *desk_ : kNoDeskTitle);
    if (!data_) {
        body_->setCurrentWidget(waitingPage_);
        waitingPage_->setText(error_);
        return;
    }
    body_->setCurrentWidget(queuePage_);
    const Json& data = *data_;
    const ColorScheme& scheme = Theme::scheme();

    setupCard_->setVisible(configList(data, "queues").empty() && configList(data, "desks").empty());
    refreshChoices();

    const std::optional<Call> call = currentCallOf(data, desk_);
    const std::optional<Json> callTicket = call ? ticketOf(data, call->queue, call->number) : std::nullopt;
    currentLabel_->setText(call ? formatNumber(call->queue, call->number) : kDash);
    const QString callDetails = callTicket ? nameAndService(*callTicket) : QString();
    currentDetails_->setText(callDetails);
    currentDetails_->setVisible(!callDetails.isEmpty());
    doneRow_->setVisible(callTicket && textOf(*callTicket, "status") == QLatin1String("called"));
    receivedButton_->setEnabled(!busy_);
    absentButton_->setEnabled(!busy_);

    const qint64 waiting = perQueue(data, "waiting", queue_);
    waitingCount_->setVisible(waiting > 0);
    waitingCount_->setText(QStringLiteral("%1 personne%2 en attente").arg(waiting).arg(waiting >= 2 ? QStringLiteral("s") : QString()));

    const bool ticketMode = !ticketsOf(data, queue_).empty();
    const std::vector<Json> waitingTickets = ticketsOf(data, queue_, "waiting");
    const bool nobody = ticketMode && waitingTickets.empty();
    QString title = nobody ? QStringLiteral("Personne en attente") : QStringLiteral("Appeler le suivant");
    QString next;
    std::optional<QString> nextDetails;
    if (!ticketMode) {
        const qint64 last = perQueue(data, "last", queue_);
        // Numbers go round from 999 back to 001.
        next = formatNumber(queue_, ((last % 999) + 999) % 999 + 1);
    } else if (nobody) {
        next = kDash;
    } else {
        next = textOf(waitingTickets.front(), "label");
        nextDetails = ticketDetails(waitingTickets.front());
    }
    nextTitle_->setText(title);
    nextValue_->setText(next);
    static_cast<ClampedLabel*>(nextDetails_)->setFullText(nextDetails.value_or(QString()));
    nextDetails_->setVisible(nextDetails.has_value());
    nextButton_->setAccessibleName(title + QLatin1Char(' ') + next);
    nextButton_->setEnabled(!busy_ && !nobody);
    const QColor lineColor = nextButton_->isEnabled() ? scheme.onPrimary : Theme::blend(scheme.surface, scheme.onSurface, 0.38);
    for (QLabel* line : {nextTitle_, nextValue_, nextDetails_})
        line->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(lineColor.name()));

    recallButton_->setEnabled(!busy_ && call.has_value());
    callNumberButton_->setEnabled(!busy_);
    errorText_->setVisible(error_.has_value());
    errorText_->setText(error_.value_or(QString()));

    refreshWaitingList();
    refreshHistory();
    resetButton_->setEnabled(!busy_);
}

void QueueAgentScreen::refreshChoices()
{
    const Json& data = *data_;
    const QStringList desks = deskNamesOf(data);
    deskRow_->setVisible(desks.size() >= 2);
    QStringList listed;
    for (int i = 0; i < deskBox_->count(); ++i)
        listed << deskBox_->itemText(i);
    if (listed != desks) {
        deskBox_->clear();
        deskBox_->addItems(desks);
    }
    deskBox_->setCurrentIndex(desk_ ? int(desks.indexOf(*desk_)) : -1);
    deskBox_->setEnabled(true);

    QStringList letters;
    QStringList labels;
    if (lettersOf(data).size() >= 2) {
        for (const Json& queue : configList(data, "queues")) {
            const QString letter = textOf(queue, "letter").trimmed().toUpper();
            const QString name = textOf(queue, "name");
            letters << letter;
            labels << (name.isEmpty() ? textOf(queue, "letter") : textOf(queue, "letter") + kSeparator + name);
        }
    }
    if (labels != chipLabels_ || letters != chipLetters_ || (!queueChips_ && !labels.isEmpty())) {
        if (queueChips_) {
            retireWidget(queueChips_);
            queueChips_ = nullptr;
        }
        chipLetters_ = letters;
        chipLabels_ = labels;
        if (!labels.isEmpty()) {
            queueChips_ = new ChipGroup(ChipGroup::Mode::Single, chipsHolder_);
            for (qsizetype i = 0; i < labels.size(); ++i)
                queueChips_->addChip(plainButtonText(labels[i]), letters[i]);
            chipsHolder_->layout()->addWidget(queueChips_);
            ChipGroup* chips = queueChips_;
            connect(queueChips_, &ChipGroup::selectionChanged, this, [this, chips] {
                const int index = chips->selectedIndex();
                if (index < 0 || chips->value(index).toString() == queue_)
                    return;
                queue_ = chips->value(index).toString();
                refresh();
                remember();
            });
        }
    }
    chipsHolder_->setVisible(queueChips_ != nullptr);
    if (queueChips_) {
        const QSignalBlocker quiet(queueChips_);
        for (int i = 0; i < queueChips_->count(); ++i)
            queueChips_->setSelected(i, chipLetters_.value(i) == queue_);
    }
}

void QueueAgentScreen::refreshWaitingList()
{
    const Json& data = *data_;
    const std::vector<Json> waiting = ticketsOf(data, queue_, "waiting");
    waitingHeading_->setVisible(!waiting.empty());
    waitingHeading_->setText(QStringLiteral("En attente (%1) — premier arrivé en haut").arg(waiting.size()));
    waitingList_->setVisible(!waiting.empty());

    // The rows are made again only when what they show has changed, so that
    // a poll does not take the keyboard focus away.
    Json shown = Json::array();
    for (const Json& ticket : waiting) {
        const Json* number = memberOf(ticket, "number");
        const std::optional<QString> details = ticketDetails(ticket);
        shown.push_back(Json::array({textOf(ticket, "label").toStdString(),
                                     details ? Json(details->toStdString()) : Json(),
                                     number && number->is_number() ? *number : Json()}));
    }
    if (shown != waitingShown_) {
        waitingShown_ = shown;
        for (QPushButton* button : std::as_const(waitingButtons_))
            button->setEnabled(false);
        waitingButtons_.clear();
        waitingCallable_.clear();
        clearRows(waitingLayout_);
        for (const Json& entry : shown) {
            QWidget* row = addRow(waitingLayout_, QStringLiteral("waitingTicket"), entry[0], entry[1]);
            auto* call = new MaterialButton(QStringLiteral("Appeler"), MaterialButton::Kind::Tonal, row);
            const Json number = entry[2];
            connect(call, &QPushButton::clicked, this, [this, number] {
                if (number.is_null())
                    return;
                // The ticket's number goes back exactly as the player gave it.
                sendAction(Json{{"action", "call"},
                                {"queue", queue_.toStdString()},
                                {"desk", deskOrEmpty().toStdString()},
                                {"number", number}});
            });
            addTrailing(row, call);
            waitingButtons_ << call;
            waitingCallable_ << !number.is_null();
        }
    }
    for (qsizetype i = 0; i < waitingButtons_.size(); ++i)
        waitingButtons_[i]->setEnabled(!busy_ && waitingCallable_[i]);
}

void QueueAgentScreen::refreshHistory()
{
    const Json& data = *data_;
    Json shown = Json::array();
    // The first eight calls (elements that are not objects are no calls);
    // those without a number are left out, not replaced by later ones.
    const std::vector<Json> calls = objectsOf(memberOf(data, "history"));
    const std::size_t count = std::min<std::size_t>(calls.size(), 8);
    for (std::size_t i = 0; i < count; ++i) {
        const Json& entry = calls[i];
        const std::optional<qint64> number = wholeNumberOf(entry, "number");
        if (!number)
            continue;
        const QString queue = textOf(entry, "queue");
        const std::optional<QString> name = nameOf(data, queue, *number);
        shown.push_back(Json::array({formatNumber(queue, *number).toStdString(),
                                     name ? Json(name->toStdString()) : Json(),
                                     textOf(entry, "desk").toStdString()}));
    }
    if (shown == historyShown_)
        return;
    historyShown_ = shown;
    clearRows(historyLayout_);
    for (const Json& entry : shown) {
        QWidget* row = addRow(historyLayout_, QStringLiteral("historyEntry"), entry[0], entry[1]);
        QLabel* desk = greyLabel(QString::fromStdString(entry[2].get<std::string>()), row);
        desk->setWordWrap(false);
        addTrailing(row, desk);
    }
}
