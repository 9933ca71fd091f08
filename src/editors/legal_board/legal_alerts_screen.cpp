/*
 * Edits one form of alert settings and sends it, as one JSON object, to each ticked player. The
 * form's values live partly in widgets (addresses, site name) and partly in members (delay, hours,
 * days, switches), which refreshForm() copies back to the widgets. Data comes in through
 * readState() and stateRead(), where the first player found with alerts on fills the form through
 * prefill(). It goes out through send(), which checks the form, builds body(), reports each
 * outcome and reads the chosen players again after a pause. pickTime() and send() hold a QPointer,
 * as the page can be destroyed while they wait.
 */
#include "editors/legal_board/legal_alerts_screen.h"

#include "config/app_config.h"
#include "ui/choice_chip.h"
#include "ui/date_time_pickers.h"
#include "ui/flow_layout.h"
#include "ui/material_button.h"
#include "ui/page_stack.h"
#include "ui/switch_row.h"
#include "ui/text_label.h"

#include <QCoro/QCoroTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

using Json = nlohmann::ordered_json;

// The function-local static gives one value shared by every instance of the page. While it is
// empty, send() waits its default of 4 seconds; setRefreshPauseForTesting(std::nullopt) brings
// that default back.
std::optional<std::chrono::milliseconds>& testPause()
{
    static std::optional<std::chrono::milliseconds> pause;
    return pause;
}

// Pads both parts with zeros, so 7 h 05 gives "07:05". The same text serves for the buttons and
// for the "from" and "to" values of body(), and parseTime() reads it back.
QString hhmm(const QTime& t)
{
    return QStringLiteral("%1:%2").arg(t.hour(), 2, 10, QLatin1Char('0')).arg(t.minute(), 2, 10, QLatin1Char('0'));
}

// "HH:MM" with both parts whole numbers, held to 0..23 and 0..59.
std::optional<QTime> parseTime(const Json& value)
{
    if (!value.is_string())
        return std::nullopt;
    const QStringList parts = QString::fromStdString(value.get<std::string>()).split(u':');
    if (parts.size() != 2)
        return std::nullopt;
    // toInt() returns 0 on failure, which is also a valid hour or minute, so only the flags tell
    // "ab:10" from "00:10".
    bool hourOk = false;
    bool minuteOk = false;
    const int hour = parts.at(0).toInt(&hourOk);
    const int minute = parts.at(1).toInt(&minuteOk);
    if (!hourOk || !minuteOk)
        return std::nullopt;
    // Whole numbers out of range are held to the nearest bound rather than refused: "25:70"
    // becomes 23:59.
    return QTime(std::clamp(hour, 0, 23), std::clamp(minute, 0, 59));
}

// Looks a key up without ever throwing or inserting. A missing key, or an object that is not a
// JSON object, gives a null value, so callers only test the type they need. The result is a
// reference into the object, or to the static null, hence it must not outlive the object passed
// in.
const Json& at(const Json& object, const char* key)
{
    static const Json null;
    if (!object.is_object())
        return null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

}  // namespace

// Does nothing when the context has no page stack. Otherwise it completes once the pushed page has
// given its result; that result is ignored, since the settings leave through send().
QCoro::Task<void> LegalAlertsScreen::open(QWidget* context, QString communeName)
{
    PageStack* stack = PageStack::of(context);
    if (!stack)
        co_return;
    co_await stack->pushForResult(new LegalAlertsScreen(std::move(communeName)));
}

void LegalAlertsScreen::setRefreshPauseForTesting(std::optional<std::chrono::milliseconds> pause)
{
    testPause() = pause;
}

// Creates the widgets, fills them through refreshForm(), then hands the finished form to build().
// The widget pointers have no initial value in the class, so nothing may call refreshForm() before
// the last of the widgets it touches exists; that includes checking allDay_, whose handler calls
// it.
LegalAlertsScreen::LegalAlertsScreen(QString communeName, QWidget* parent)
    : LegalPlayersPage(QStringLiteral("Alertes en cas de panne"), parent)
{
    setObjectName(QStringLiteral("legalAlerts"));
    QWidget* owner = this;
    auto* form = new QVBoxLayout;
    form->setSpacing(6);

    form->addWidget(sectionTitle(QStringLiteral("Qui prévenir"), owner));
    auto* addressesCaption = new QLabel(QStringLiteral("Adresses d'alerte (3 au plus)"), owner);
    addressesCaption->setTextFormat(Qt::PlainText);
    form->addWidget(addressesCaption);
    addresses_ = new QPlainTextEdit(owner);
    addresses_->setObjectName(QStringLiteral("addresses"));
    addresses_->setAccessibleName(QStringLiteral("Adresses d'alerte (3 au plus)"));
    addresses_->setPlaceholderText(AppConfig::value(QStringLiteral("legal_alerts_example_addresses"),
                                                    QStringLiteral("informatique@mairie-exemple.fr, "
                                                                   "accueil@mairie-exemple.fr")));
    addresses_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText);
    // A plain text editor would otherwise insert a tab character and hold the keyboard focus.
    addresses_->setTabChangesFocus(true);
    // Room for two lines of text, plus 16 pixels for the frame and margins.
    addresses_->setFixedHeight(addresses_->fontMetrics().lineSpacing() * 2 + 16);
    addressesCaption->setBuddy(addresses_);
    form->addWidget(addresses_);
    form->addWidget(textLabel(QStringLiteral("Séparées par des virgules. Le service informatique, de préférence."),
                              TextRole::Muted, owner));

    auto* siteCaption = new QLabel(QStringLiteral("Nom du site"), owner);
    siteCaption->setTextFormat(Qt::PlainText);
    form->addWidget(siteCaption);
    // The commune's name is only a starting value: prefill() replaces it when a player already
    // holds a group name.
    site_ = new QLineEdit(communeName, owner);
    site_->setObjectName(QStringLiteral("site"));
    site_->setAccessibleName(QStringLiteral("Nom du site"));
    site_->setPlaceholderText(QStringLiteral("Mairie d'Exemple"));
    site_->setMaxLength(120);
    siteCaption->setBuddy(site_);
    form->addWidget(site_);
    form->addWidget(textLabel(QStringLiteral("Même nom pour toutes les bornes d'un même bâtiment : une coupure "
                                             "générale fait un seul e-mail."),
                              TextRole::Muted, owner));
    copy_ = new SwitchRow(QStringLiteral("Copie à Vorlane"), QStringLiteral("Vorlane reçoit aussi les alertes (maintenance)."),
                          owner);
    copy_->setContentPadding(0);
    connect(copy_, &QAbstractButton::toggled, this, [this](bool on) { copyVorlane_ = on; });
    form->addWidget(copy_);

    form->addWidget(sectionTitle(QStringLiteral("Quand prévenir"), owner));
    form->addWidget(textLabel(QStringLiteral("Après combien de minutes sans signe de vie :"), TextRole::Body, owner));
    auto* delays = new QWidget(owner);
    auto* delayFlow = new FlowLayout(delays);
    delayFlow->setContentsMargins(0, 0, 0, 0);
    for (int minutes : {10, 15, 30, 60}) {
        auto* chip = new ChoiceChip(QString::number(minutes) + QStringLiteral(" min"), {}, delays);
        delayFlow->addWidget(chip);
        // The minutes are kept beside the chip because refreshForm() and delayChip() find a chip
        // by its value, not by its position.
        delays_.append({minutes, chip});
        // A click changes only the member; refreshForm() then selects this chip and clears the
        // others, which makes the choice exclusive.
        connect(chip, &QPushButton::clicked, this, [this, minutes] {
            delayMin_ = minutes;
            refreshForm();
        });
    }
    form->addWidget(delays);
    allDay_ = new SwitchRow(QStringLiteral("Surveiller 24 h / 24, tous les jours"),
                            QStringLiteral("Sinon : seulement pendant les heures choisies (une borne éteinte la nuit ne "
                                           "donne pas d'alerte)."),
                            owner);
    allDay_->setContentPadding(0);
    connect(allDay_, &QAbstractButton::toggled, this, [this](bool on) {
        aroundTheClock_ = on;
        refreshForm();
    });
    form->addWidget(allDay_);

    // The hours and the day chips share one container, so that refreshForm() hides or shows them
    // together.
    hours_ = new QWidget(owner);
    auto* hoursColumn = new QVBoxLayout(hours_);
    hoursColumn->setContentsMargins(0, 0, 0, 0);
    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(new QLabel(QStringLiteral("De "), hours_));
    fromButton_ = new MaterialButton(QString(), MaterialButton::Kind::Outlined, hours_);
    fromButton_->setObjectName(QStringLiteral("from"));
    connect(fromButton_, &QPushButton::clicked, this, [this] { pickTime(true); });
    timeRow->addWidget(fromButton_);
    timeRow->addWidget(new QLabel(QStringLiteral("  à  "), hours_));
    toButton_ = new MaterialButton(QString(), MaterialButton::Kind::Outlined, hours_);
    toButton_->setObjectName(QStringLiteral("to"));
    connect(toButton_, &QPushButton::clicked, this, [this] { pickTime(false); });
    timeRow->addWidget(toButton_);
    timeRow->addStretch(1);
    hoursColumn->addLayout(timeRow);
    auto* dayChips = new QWidget(hours_);
    auto* dayFlow = new FlowLayout(dayChips);
    dayFlow->setContentsMargins(0, 0, 0, 0);
    const QStringList letters{"L", "M", "M", "J", "V", "S", "D"};
    const QStringList names{"lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"};
    // Days run from 1 (Monday) to 7 (Sunday), the same digits as in the "days" text sent to the
    // players. days_ is filled in that order, so day 3 sits at index 2; refreshForm() and
    // dayChip() count on it.
    for (int day = 1; day <= 7; ++day) {
        auto* chip = new ChoiceChip(letters.at(day - 1), {}, dayChips);
        // The letter alone is ambiguous, as "M" stands for both mardi and mercredi.
        chip->setAccessibleName(names.at(day - 1));
        dayFlow->addWidget(chip);
        days_.append(chip);
        connect(chip, &QPushButton::clicked, this, [this, day] {
            // remove() returns false when the day was not in the set, in which case it is added:
            // one click toggles the day.
            if (!watched_.remove(day))
                watched_.insert(day);
            refreshForm();
        });
    }
    hoursColumn->addWidget(dayChips);
    form->addWidget(hours_);

    save_ = new MaterialButton(QStringLiteral("Enregistrer dans les bornes cochées"), MaterialButton::Kind::Filled, owner);
    connect(save_, &QPushButton::clicked, this, [this] { send(true); });
    form->addSpacing(8);
    form->addWidget(save_, 0, Qt::AlignLeft);
    cut_ = new MaterialButton(QStringLiteral("Couper les alertes des bornes cochées"), MaterialButton::Kind::Text, owner);
    cut_->setDestructive(true);
    connect(cut_, &QPushButton::clicked, this, [this] { send(false); });
    form->addWidget(cut_, 0, Qt::AlignLeft);
    form->addWidget(textLabel(QStringLiteral("Aucune donnée du public n'est envoyée au site : seulement le nom de la "
                                             "borne, ces réglages et l'état de sa messagerie."),
                              TextRole::Muted, owner));
    // Must come after the chips, switches and buttons are made, since it writes to them all.
    refreshForm();

    build(QStringLiteral("Chaque borne envoie un signe de vie au site Vorlane toutes les 5 minutes. Si elle se tait plus "
                         "longtemps que le délai choisi, pendant les heures de surveillance, le site envoie UN e-mail "
                         "aux adresses ci-dessous, puis un e-mail « rétabli ». Si toutes les bornes d'un même site se "
                         "taisent ensemble : un seul e-mail « coupure probable » (Internet ou électricité)."),
          form);
}

// Gives null for a delay that has no chip, for instance 20.
ChoiceChip* LegalAlertsScreen::delayChip(int minutes) const
{
    for (const auto& [value, chip] : delays_) {
        if (value == minutes)
            return chip;
    }
    return nullptr;
}

// Copies the members to the widgets, never the other way round, so it can be called after any
// change. The address and site fields are left alone: their text is held by the widgets
// themselves.
void LegalAlertsScreen::refreshForm()
{
    // A delay read from a player may match no chip; none is then selected, and body() still sends
    // that delay until a chip is clicked.
    for (const auto& [value, chip] : delays_)
        chip->setSelected(value == delayMin_);
    {
        // Without the blocker, a changed check mark would emit toggled, whose handler calls
        // refreshForm() again.
        const QSignalBlocker blockAllDay(allDay_);
        allDay_->setChecked(aroundTheClock_);
        const QSignalBlocker blockCopy(copy_);
        copy_->setChecked(copyVorlane_);
    }
    hours_->setVisible(!aroundTheClock_);
    fromButton_->setText(hhmm(from_));
    fromButton_->setAccessibleName(QStringLiteral("De ") + hhmm(from_));
    toButton_->setText(hhmm(to_));
    toButton_->setAccessibleName(QStringLiteral("À ") + hhmm(to_));
    for (int day = 1; day <= 7; ++day)
        days_.at(day - 1)->setSelected(watched_.contains(day));
}

void LegalAlertsScreen::busyChanged()
{
    save_->setEnabled(!isBusy());
    cut_->setEnabled(!isBusy());
}

QCoro::Task<void> LegalAlertsScreen::pickTime(bool start)
{
    // The page can be closed while the time picker is open. The pointer is tested before any
    // member is touched, and a cancelled choice leaves the time as it was.
    QPointer<LegalAlertsScreen> self(this);
    // The leading :: is needed: inside the class, the plain name finds this method and not the
    // picker function.
    const std::optional<QTime> chosen = co_await ::pickTime(this, start ? from_ : to_);
    if (!self || !chosen)
        co_return;
    (start ? from_ : to_) = *chosen;
    refreshForm();
}

QCoro::Task<std::optional<nlohmann::ordered_json>> LegalAlertsScreen::readState(DeviceApi& api, Device device)
{
    return api.getLegalAlertState(device.ip, device.port);
}

// Builds the summary of one player from its last known state, with the parts joined by " · ". A
// missing or non-boolean "enabled" counts as off, and address entries that are not text are
// skipped.
QString LegalAlertsScreen::stateLine(const Json& state) const
{
    const Json& enabled = at(state, "enabled");
    if (!(enabled.is_boolean() && enabled.get<bool>()))
        return QStringLiteral("Alertes non réglées");
    QStringList emails;
    const Json& list = at(state, "emails");
    if (list.is_array()) {
        for (const Json& e : list) {
            if (e.is_string())
                emails << QString::fromStdString(e.get<std::string>());
        }
    }
    QStringList parts{QStringLiteral("Alertes vers ") + emails.join(QStringLiteral(", "))};
    const Json& last = at(state, "lastResult");
    // at() gives null for a missing key too, so a player that reports no result yet and one that
    // reports null read the same.
    if (last.is_null()) {
        parts << QStringLiteral("premier signe de vie en cours");
    } else if (last == "ok") {
        const QString when = moment(at(state, "lastOkAt"));
        if (!when.isEmpty())
            parts << QStringLiteral("dernier signe de vie reçu par le site le ") + when;
    } else if (last == "offline") {
        parts << QStringLiteral("pas d'Internet au dernier essai");
    } else {
        // Text is shown as it is, without JSON quotes; other types go through dump(), so the
        // number 503 shows as "(503)".
        const QString value = last.is_string() ? QString::fromStdString(last.get<std::string>())
                                               : QString::fromStdString(last.dump());
        parts << QStringLiteral("réponse inattendue du site (") + value + u')';
    }
    return parts.join(QStringLiteral(" · "));
}

// Lets only the first player read with alerts on fill the form. Later readings, including those
// made after a sending, must not overwrite what the user has typed since.
void LegalAlertsScreen::stateRead(int index)
{
    const std::optional<Json>& state = boards().at(index).state;
    if (prefilled_ || !state)
        return;
    const Json& enabled = at(*state, "enabled");
    if (enabled.is_boolean() && enabled.get<bool>())
        prefill(*state);
}

// Loads a player's settings into the form. Each key is checked by type, and most of those missing
// or malformed leave the form's present value in place; "copyVorlane" is the exception and falls
// back to off.
void LegalAlertsScreen::prefill(const Json& state)
{
    prefilled_ = true;
    const Json& emails = at(state, "emails");
    if (emails.is_array()) {
        QStringList texts;
        for (const Json& e : emails) {
            if (e.is_string())
                texts << QString::fromStdString(e.get<std::string>());
        }
        addresses_->setPlainText(texts.join(QStringLiteral(", ")));
    }
    const Json& group = at(state, "group");
    if (group.is_string() && !group.get<std::string>().empty())
        site_->setText(QString::fromStdString(group.get<std::string>()));
    const Json& delay = at(state, "delayMin");
    if (delay.is_number()) {
        const double value = delay.get<double>();
        // The bounds are tested before the conversion because turning a double too large for an
        // int into one is undefined behaviour. Fractions are cut: 15.9 gives 15.
        delayMin_ = value <= 0 ? 0 : value >= 1e6 ? 1000000 : int(value);
    }
    const Json& from = at(state, "from");
    const Json& to = at(state, "to");
    // Both spellings of a full day are recognised, "00:00" to "24:00", which body() writes, and
    // "00:00" to "00:00". The days are not looked at here.
    aroundTheClock_ = from == "00:00" && (to == "24:00" || to == "00:00");
    if (const auto start = parseTime(from))
        from_ = *start;
    // QTime has no 24:00, and parseTime() would hold it to 23:00, so to_ keeps its value.
    if (to != "24:00") {
        if (const auto end = parseTime(to))
            to_ = *end;
    }
    const Json& days = at(state, "days");
    if (days.is_string() && !days.get<std::string>().empty()) {
        // Only the days of the week: any other digit or character is skipped.
        watched_.clear();
        for (const QChar c : QString::fromStdString(days.get<std::string>())) {
            const int day = c.digitValue();
            if (day >= 1 && day <= 7)
                watched_.insert(day);
        }
    }
    const Json& copy = at(state, "copyVorlane");
    copyVorlane_ = copy.is_boolean() && copy.get<bool>();
    refreshForm();
}

QStringList LegalAlertsScreen::emailList() const
{
    static const QRegularExpression separators(QStringLiteral("[\\s,;]+"));
    QStringList out;
    // A separator at the start or end of the text yields an empty piece, which is dropped below.
    // Line breaks separate addresses as well.
    for (const QString& piece : addresses_->toPlainText().split(separators)) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            out << trimmed;
    }
    return out;
}

// Builds the settings from the form without checking them; send() does that beforehand when alerts
// are turned on. When they are turned off, the same keys are sent with "enabled" false.
Json LegalAlertsScreen::body(bool enabled) const
{
    Json b = Json::object();
    b["enabled"] = enabled;
    Json emails = Json::array();
    for (const QString& e : emailList())
        emails.push_back(e.toStdString());
    b["emails"] = std::move(emails);
    b["group"] = site_->text().trimmed().toStdString();
    b["delayMin"] = delayMin_;
    if (aroundTheClock_) {
        b["from"] = "00:00";
        b["to"] = "24:00";
        b["days"] = "1234567";
    } else {
        b["from"] = hhmm(from_).toStdString();
        b["to"] = hhmm(to_).toStdString();
        QString days;
        // The set has no order, so the days are walked from 1 to 7: {5, 1, 3} gives "135".
        for (int day = 1; day <= 7; ++day) {
            if (watched_.contains(day))
                days += QString::number(day);
        }
        b["days"] = days.toStdString();
    }
    b["copyVorlane"] = copyVorlane_;
    return b;
}

// Sends the form to the ticked players, with enabled false to turn their alerts off. Addresses and
// days are checked only when turning on, so alerts can be cut with an empty form. Each refusal
// shows a message and returns before the page becomes busy.
QCoro::Task<void> LegalAlertsScreen::send(bool enabled)
{
    if (isBusy())
        co_return;
    // A copy of the ticked indexes: the same players are read again at the end, even if the ticks
    // change meanwhile.
    const QList<int> chosen = selected();
    if (chosen.isEmpty()) {
        snack(QStringLiteral("Cochez au moins une borne joignable."));
        co_return;
    }
    if (enabled) {
        static const QRegularExpression pattern(QStringLiteral("^[^\\s@,;]+@[^\\s@,;]+\\.[A-Za-z]{2,}$"));
        const QStringList emails = emailList();
        if (emails.isEmpty()) {
            snack(QStringLiteral("Saisissez au moins une adresse d'alerte."));
            co_return;
        }
        if (emails.size() > 3) {
            snack(QStringLiteral("3 adresses d'alerte au plus."));
            co_return;
        }
        for (const QString& e : emails) {
            if (!pattern.match(e).hasMatch()) {
                snack(QStringLiteral("Adresse invalide : ") + e);
                co_return;
            }
        }
        if (!aroundTheClock_ && watched_.isEmpty()) {
            snack(QStringLiteral("Choisissez au moins un jour de surveillance."));
            co_return;
        }
    }
    QPointer<LegalAlertsScreen> self(this);
    setBusy(true);
    // Built once, before the first sending, so that edits made while it runs cannot give the
    // players different settings.
    const Json settings = body(enabled);
    Call call = [settings](std::shared_ptr<DeviceApi> api, Device device, int) -> QCoro::Task<std::optional<QString>> {
        co_await api->sendLegalAlertSettings(device.ip, device.port, settings);
        co_return std::nullopt;
    };
    const QString success = enabled ? QStringLiteral("Alertes enregistrées dans la borne") : QStringLiteral("Alertes coupées");
    // An empty failure means success: the player's line then shows the success text, otherwise the
    // failure's own text.
    Report report = [this, success](int index, const std::optional<QString>& failure) {
        setResult(index, failure.value_or(success), !failure);
    };
    co_await sendToEach(chosen, std::move(call), std::move(report));
    if (!self)
        co_return;
    // Ends before the pause, so save_ and cut_ need not stay disabled while the page waits to read
    // the players again.
    setBusy(false);
    co_await QCoro::sleepFor(testPause().value_or(std::chrono::seconds(4)));
    for (int i : chosen) {
        // Tested on every turn, as the page may close during the pause or during any of the
        // readings.
        if (!self)
            co_return;
        co_await refreshEntry(i);
    }
}
