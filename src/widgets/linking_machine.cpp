/*
 * Takes an account link from the request at the service, through the browser and an optional code
 * step, to a kept record. The base class holds the phase, message, timer and time limits; the
 * template runs the coroutines against one Service. connectLink() or resume() sets the pending
 * link, tick() polls it through checkPending(), and finish() or cancelWaiting() ends it. The
 * machine can go away during any co_await, so members are touched afterwards only once
 * stopped(self) has been checked. State is changed first and `changed` emitted after, so that
 * listeners see it whole.
 */
#include "widgets/linking_machine.h"

#include "platform/plugin_registry.h"
#include "platform/secure_store.h"
#include "platform/url_launcher.h"
#include "ui/dialogs.h"
#include "utils/app_clock.h"

#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <exception>

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// Divides the poll period only; the time limits still follow AppClock. With a factor of 100, a
// period of 3000 ms becomes a timer of 30 ms.
int& speedup()
{
    static int factor = 1;
    return factor;
}

QString digitsOf(const QString& text)
{
    QString digits;
    for (const QChar c : text) {
        // Plain 0 to 9 only: "123 456" gives "123456", and digits of other scripts are dropped.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    return digits;
}

std::optional<QString> stateOf(const WebServiceResult& result)
{
    // Without a 200 there is no state, so checkPending() compares an empty string and goes on to
    // its isGone() test.
    if (result.status() != 200)
        return std::nullopt;
    return result.text("state");
}

}  // namespace

// ---- LinkingMachine ----------------------------------------------------------

LinkingMachine::LinkingMachine(LinkingOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)), timer_(new QTimer(this))
{
    connect(timer_, &QTimer::timeout, this, &LinkingMachine::tick);
}

LinkingMachine::~LinkingMachine()
{
    disposed_ = true;
    timer_->stop();
}

bool LinkingMachine::isTimerRunning() const
{
    return timer_->isActive();
}

std::chrono::milliseconds LinkingMachine::pollInterval() const
{
    // The nominal period, before the test speedup is applied; 0 while the timer is stopped.
    return timer_->isActive() ? interval_ : 0ms;
}

void LinkingMachine::setPhase(LinkingPhase phase)
{
    phase_ = phase;
    emit changed();
}

void LinkingMachine::setMessage(std::optional<QString> message)
{
    message_ = std::move(message);
    emit changed();
}

void LinkingMachine::setBusy(bool busy)
{
    busy_ = busy;
    emit changed();
}

bool LinkingMachine::openLink()
{
    if (openInBrowser(link_))
        return true;
    // Only the message changes: the link stays pending and the phase as it was, so opening can be
    // tried again.
    message_ = options_.browserText;
    emit changed();
    return false;
}

void LinkingMachine::enterCodeStep()
{
    if (phase_ != LinkingPhase::Waiting)
        return;
    // The poll timer goes on; its ticks do nothing outside the wait.
    phase_ = LinkingPhase::Confirm;
    backFromCode_ = false;
    emit changed();
}

void LinkingMachine::leaveCodeStep()
{
    if (phase_ != LinkingPhase::Confirm)
        return;
    phase_ = LinkingPhase::Waiting;
    // The service may go on answering "confirm". This flag keeps the next poll from throwing the
    // user back into the code step; enterCodeStep() clears it.
    backFromCode_ = true;
    // Needed because checkPending() stops the timer when it opens the code step by itself.
    startPolling();
    emit changed();
}

void LinkingMachine::dispose()
{
    // Requests under way are not aborted; their coroutines end at their next stopped() check.
    disposed_ = true;
    stopPolling();
}

bool LinkingMachine::openInBrowser(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    // Strict parsing makes a malformed address invalid instead of repairing it. The scheme test
    // also refuses an empty link, as when a resumed record was stored without one.
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    try {
        return PluginRegistry::instance().urlLauncher().openUrl(url);
    } catch (const std::exception&) {
        return false;
    }
}

QString LinkingMachine::secureStoreMessage(const SecureStoreError& error)
{
    return QString::fromUtf8(error.what())
           + QStringLiteral(" La connexion n’est pas enregistrée : elle ne peut pas être gardée en sécurité sur cet "
                            "appareil.");
}

void LinkingMachine::setSpeedupForTesting(int factor)
{
    // At least 1, as startPolling() divides by it.
    speedup() = std::max(1, factor);
}

// Emits nothing: callers finish their own changes and then emit `changed`. The wait counts from
// now, even for a link resumed from storage; `started_` keeps the original start.
void LinkingMachine::enterWaiting()
{
    phase_ = LinkingPhase::Waiting;
    waitingSince_ = AppClock::now();
    backFromCode_ = false;
}

void LinkingMachine::startPolling()
{
    timer_->stop();
    fastPolling_ = true;
    interval_ = options_.period;
    if (options_.fastWindow > 0ms) {
        // With no known start the link counts as new and gets the fast period. For example, with a
        // fast window of 60000 ms, a link resumed after 90000 ms goes straight to the slow period.
        const qint64 elapsed = started_ ? started_->msecsTo(AppClock::now()) : 0;
        if (elapsed >= options_.fastWindow.count()) {
            fastPolling_ = false;
            interval_ = options_.slowPeriod;
        }
    }
    // The division can round down to 0, which would make the timer fire without pause, hence the
    // minimum of 1 ms.
    timer_->start(std::max<qint64>(1, interval_.count() / speedup()));
}

void LinkingMachine::stopPolling()
{
    timer_->stop();
}

void LinkingMachine::tick()
{
    // Runs once per link in normal use: startPolling() finds the window over and clears
    // fastPolling_, so later ticks go on to the poll.
    if (options_.fastWindow > 0ms && fastPolling_ && started_
        && started_->msecsTo(AppClock::now()) >= options_.fastWindow.count()) {
        startPolling();  // the slower period from now on; this tick does not poll
        return;
    }
    checkPending();
}

bool LinkingMachine::timeIsUp() const
{
    // Counts from the creation of the link or from the latest entry into the wait, by option. Only
    // the first carries over a restart of the application.
    const std::optional<QDateTime>& since = options_.limitFromStart ? started_ : waitingSince_;
    if (!since)
        return false;
    return since->msecsTo(AppClock::now()) > options_.limit.count();
}

// ---- LinkingMachineFor -------------------------------------------------------

template<class Service>
LinkingMachineFor<Service>::LinkingMachineFor(LinkingOptions options, QObject* parent)
    : LinkingMachine(std::move(options), parent)
{
}

template<class Service>
QCoro::Task<void> LinkingMachineFor<Service>::resume()
{
    QPointer<LinkingMachine> self(this);
    std::optional<PendingLinkOf<Record>> stored;
    try {
        stored = co_await Service::loadPending();
    } catch (const std::exception&) {
        // A store that cannot be read is treated as holding no pending link.
        stored.reset();
    }
    if (stopped(self))
        co_return;
    if (stored && options_.limitFromStart) {
        // With the limit counted from the start, a record without a start time cannot be dated and
        // is discarded like an expired one.
        const bool valid =
            stored->started && stored->started->msecsTo(AppClock::now()) < options_.limit.count();
        if (!valid) {
            stored.reset();
            co_await forgetStoredPending();
            if (stopped(self))
                co_return;
        }
    }
    if (!stored) {
        setPhase(LinkingPhase::Idle);
        co_return;
    }
    pending_ = stored->record;
    link_ = stored->link;
    started_ = stored->started;
    enterWaiting();
    emit changed();
    if (!options_.pollAtOnceOnResume) {
        startPolling();
        co_return;
    }
    co_await checkPending();
    if (stopped(self))
        co_return;
    // The first check may already have linked, cancelled or moved to the code step; the timer
    // starts only if the wait goes on.
    if (phase_ == LinkingPhase::Waiting)
        startPolling();
}

template<class Service>
QCoro::Task<void> LinkingMachineFor<Service>::connectLink()
{
    if (busy_ || disposed_)
        co_return;
    // Set before the first co_await, so a second click during the request returns at the guard
    // above.
    busy_ = true;
    message_.reset();
    hint_.clear();
    emit changed();

    QPointer<LinkingMachine> self(this);
    const auto result = co_await api_.start();
    if (stopped(self))
        co_return;
    const std::optional<QString> id = result.text("connection");
    const std::optional<QString> secret = result.text("secret");
    const std::optional<QString> address = result.text("authorizeUrl");
    // One missing field, or an address that is not https, fails the whole start; nothing has been
    // stored yet.
    if (result.status() != 200 || !id || !secret || !address || !address->startsWith(QLatin1String("https://"))) {
        busy_ = false;
        message_ = Api::message(result);
        emit changed();
        co_return;
    }

    const Record record = Service::fresh(*id, *secret);
    const QDateTime now = AppClock::now();
    std::optional<QString> refused;
    // Stored before the browser opens, so that resume() can pick the link up if the application
    // closes during the wait.
    try {
        std::optional<PendingLinkOf<Record>> link = PendingLinkOf<Record>{record, *address, now};
        co_await Service::storePending(std::move(link));
    } catch (const SecureStoreError& error) {
        refused = secureStoreMessage(error);
    }
    if (stopped(self))
        co_return;
    if (refused) {
        // Nothing is kept in the clear: the half-made link is dropped.
        dropAtService(record);
        busy_ = false;
        message_ = refused;
        emit changed();
        co_return;
    }

    pending_ = record;
    link_ = *address;
    started_ = now;
    // Here the wait starts whatever the browser does; openLink() only adds a message when it
    // fails.
    if (options_.browserFailure == LinkingOptions::BrowserFailure::StayWaiting) {
        busy_ = false;
        enterWaiting();
        startPolling();
        emit changed();
        openLink();
        co_return;
    }
    if (openInBrowser(link_)) {
        busy_ = false;
        enterWaiting();
        startPolling();
        emit changed();
        co_return;
    }

    const LinkingOptions::BrowserFailure failure = options_.browserFailure;
    pending_.reset();
    link_.clear();
    started_.reset();
    // KeepPending clears the link in memory but leaves the stored copy for a later resume(). Both
    // other cases reach this branch and remove the copy; ForgetAndDrop tells the service as well.
    if (failure != LinkingOptions::BrowserFailure::KeepPending) {
        if (failure == LinkingOptions::BrowserFailure::ForgetAndDrop)
            dropAtService(record);
        co_await forgetStoredPending();
        if (stopped(self))
            co_return;
    }
    busy_ = false;
    message_ = options_.browserText;
    emit changed();
}

template<class Service>
QCoro::Task<void> LinkingMachineFor<Service>::checkPending()
{
    // polling_ allows one status request at a time: a tick that comes while a slow answer is
    // awaited does nothing.
    if (!pending_ || polling_ || disposed_ || phase_ != LinkingPhase::Waiting)
        co_return;
    if (timeIsUp()) {
        cancelWaiting(options_.timeoutText);
        co_return;
    }
    polling_ = true;
    emit changed();
    // A copy, because pending_ can be reset or replaced while the answer is awaited. Its id then
    // tells whether the answer still concerns the current link.
    const Record link = *pending_;
    QPointer<LinkingMachine> self(this);
    const auto result = co_await api_.status(link);
    if (stopped(self))
        co_return;
    polling_ = false;
    // The operator may have cancelled (or started another link) meanwhile.
    if (phase_ != LinkingPhase::Waiting || !pending_ || pending_->id != link.id) {
        emit changed();
        co_return;
    }

    const QString state = stateOf(result).value_or(QString());
    if (options_.codeStep && state == QLatin1String("confirm")) {
        // After a return from the code step the answer is still "confirm": the wait and its timer
        // go on, and only enterCodeStep() leads back.
        if (!backFromCode_) {
            stopPolling();
            phase_ = LinkingPhase::Confirm;
            message_.reset();
            hint_.clear();
        }
        emit changed();
        co_return;
    }
    if (state == QLatin1String("connected")) {
        stopPolling();
        // The timer is stopped first, so no tick polls again while the record is being written.
        co_await finish(Service::updated(link, result.data()));
        co_return;
    }
    // These states do not end the link: the hint is shown and polling goes on, so a later answer
    // can still be "connected".
    if (options_.hintStates && (state == QLatin1String("not_admin") || state == QLatin1String("denied"))) {
        hint_ = state == QLatin1String("denied") ? options_.deniedHint : options_.notAdminHint;
        emit changed();
        co_return;
    }
    if (Api::isGone(result)) {
        QString text = options_.goneText;
        if (state == QLatin1String("denied") && !options_.deniedText.isEmpty())
            text = options_.deniedText;
        else if (state == QLatin1String("no_page") && !options_.noPageText.isEmpty())
            text = options_.noPageText;
        cancelWaiting(text);
        co_return;
    }
    emit changed();  // not finished yet, or no answer: waiting goes on
}

template<class Service>
QCoro::Task<void> LinkingMachineFor<Service>::sendCode(QString text)
{
    const QString code = digitsOf(text);
    if (!pending_ || busy_ || disposed_)
        co_return;
    // Counted after the separators are dropped: "123 456" passes, while "12 345" has five digits
    // and sends nothing.
    if (code.size() != 6) {
        message_ = QStringLiteral("Le code a 6 chiffres.");
        emit changed();
        co_return;
    }
    // For a service whose Api has no confirm(), this block is not compiled and a six-digit code
    // has no effect.
    if constexpr (requires(Api& api, Record record, QString value) { api.confirm(record, value); }) {
        busy_ = true;
        message_.reset();
        emit changed();
        const Record link = *pending_;
        QPointer<LinkingMachine> self(this);
        const auto result = co_await api_.confirm(link, code);
        if (stopped(self))
            co_return;
        if (result.status() == 200) {
            if (!options_.statusAfterCode) {
                co_await finish(link);
                co_return;
            }
            const auto status = co_await api_.status(link);
            if (stopped(self))
                co_return;
            // A failed status request and an incomplete record take the same way, to the
            // unfinished link kept below.
            if (status.status() == 200) {
                const Record updated = Service::updated(link, status.data());
                if (Service::complete(updated)) {
                    co_await finish(updated);
                    co_return;
                }
            }
            // Linked at the service, not complete here: kept as it is, so that
            // the next opening completes it.
            std::optional<QString> text = options_.unfinishedText;
            try {
                co_await Service::keep(link);
                co_await Service::storePending(std::nullopt);
            } catch (const SecureStoreError& error) {
                text = secureStoreMessage(error);
            }
            if (stopped(self))
                co_return;
            busy_ = false;
            message_ = text;
            emit changed();
            co_return;
        }
        const QString error = result.error();
        const bool gone = Api::isGone(result);
        busy_ = false;
        // The code step stays open with its pending link, so another code can be typed. With
        // notWaitingKeepsCode off, "not_waiting" does not qualify and goes on to cancelWaiting()
        // with the service's message.
        if (!gone && (error != QLatin1String("not_waiting") || options_.notWaitingKeepsCode)) {
            message_ = Api::message(result);
            emit changed();
            co_return;
        }
        const bool tooMany = error == QLatin1String("unknown_connection") || options_.notWaitingKeepsCode;
        cancelWaiting(tooMany ? QStringLiteral("Trop d’essais : recommencez la connexion.") : Api::message(result));
    }
}

template<class Service>
void LinkingMachineFor<Service>::cancelWaiting(std::optional<QString> message)
{
    stopPolling();
    // Must come before the reset below, which clears the record it sends.
    if (pending_ && options_.dropAtServiceOnEnd)
        dropAtService(*pending_);
    pending_.reset();
    link_.clear();
    started_.reset();
    // Not awaited: the machine is back to Idle at once, without waiting for the store.
    forgetStoredPending();
    if (options_.clearCodeOnCancel)
        emit codeCleared();
    busy_ = false;
    phase_ = LinkingPhase::Idle;
    hint_.clear();
    backFromCode_ = false;
    // With cancelKeepsMessage, a cancel that brings no text leaves the last message on view;
    // otherwise it clears it.
    if (message || !options_.cancelKeepsMessage)
        message_ = std::move(message);
    emit changed();
}

// Asks for confirmation and tells the service, but does not remove the saved connection: the
// outcome tells the caller whether to forget it.
template<class Service>
QCoro::Task<typename LinkingMachineFor<Service>::DisconnectOutcome> LinkingMachineFor<Service>::disconnectLink(
    QWidget* dialogParent, QString title, QString text, Record connection)
{
    if ((options_.disconnectUsesBusy && busy_) || disposed_)
        co_return DisconnectOutcome::Declined;
    QPointer<LinkingMachine> self(this);
    const QString cancelText = QStringLiteral("Annuler");
    const QString okText = options_.disconnectOkText;
    const bool yes = co_await confirm(dialogParent, title, text, cancelText, okText);
    if (stopped(self))
        co_return DisconnectOutcome::Gone;
    // Checked again because other work may have begun while the dialog was open.
    if (!yes || (options_.disconnectUsesBusy && busy_))
        co_return DisconnectOutcome::Declined;
    if (options_.forgetWithoutAnswer) {
        dropAtService(connection);
        co_return DisconnectOutcome::Forget;
    }
    if (options_.disconnectUsesBusy)
        setBusy(true);
    const auto result = co_await api_.disconnect(connection);
    if (stopped(self))
        co_return DisconnectOutcome::Gone;
    // Status 0 means no answer, so the connection is kept. An answer with any other status, even
    // an error, gives Forget; busy_ is then not cleared here.
    if (result.status() == 0) {
        busy_ = false;
        message_ = options_.disconnectNoAnswerText;
        emit changed();
        co_return DisconnectOutcome::Kept;
    }
    co_return DisconnectOutcome::Forget;
}

template<class Service>
QCoro::Task<void> LinkingMachineFor<Service>::finish(Record record)
{
    QPointer<LinkingMachine> self(this);
    std::optional<QString> refused;
    try {
        // The record is saved before the pending copy is removed: if the application stops in
        // between, the link is still stored at least once.
        co_await Service::keep(record);
    } catch (const SecureStoreError& error) {
        refused = secureStoreMessage(error);
    }
    if (stopped(self))
        co_return;
    if (refused) {
        // Ends the link like a cancel, with the store's error as the message.
        cancelWaiting(refused);
        co_return;
    }
    co_await forgetStoredPending();
    if (stopped(self))
        co_return;
    // Still needed here: after enterCodeStep() the timer is running when the code is accepted.
    stopPolling();
    pending_.reset();
    link_.clear();
    started_.reset();
    emit codeCleared();
    busy_ = false;
    phase_ = options_.afterLink;
    message_.reset();
    hint_.clear();
    backFromCode_ = false;
    emit changed();
    // Comes last, when the state is settled and announced; no member is used after it.
    if (onLinked_)
        onLinked_(record);
}

// Takes the record by value and uses no member, so callers can start it without awaiting and clear
// pending_ at once. The reply is ignored.
template<class Service>
QCoro::Task<void> LinkingMachineFor<Service>::dropAtService(Record record)
{
    // A client of its own, so that the request outlives the screen that sent it.
    Api api;
    co_await api.disconnect(record);
}

template<class Service>
QCoro::Task<void> LinkingMachineFor<Service>::forgetStoredPending()
{
    try {
        co_await Service::storePending(std::nullopt);
    } catch (const std::exception&) {
        // Nothing secret is written by a removal; a failing store keeps it.
    }
}

// ---- the services --------------------------------------------------------------

namespace {

// Stores of this kind hold the record alone, so a resumed link has an empty address and no start
// time.
template<class Record>
std::optional<PendingLinkOf<Record>> wrapped(std::optional<Record> record)
{
    if (!record)
        return std::nullopt;
    return PendingLinkOf<Record>{std::move(*record), QString(), std::nullopt};
}

template<class Record>
std::optional<Record> unwrapped(std::optional<PendingLinkOf<Record>> link)
{
    if (!link)
        return std::nullopt;
    return std::move(link->record);
}

}  // namespace

MetaConnection MetaLinking::fresh(const QString& id, const QString& secret)
{
    return MetaConnection{id, secret, std::nullopt};
}

MetaConnection MetaLinking::updated(const MetaConnection& record, const Json&)
{
    // The status reply adds nothing to this record, so it is kept as created.
    return record;
}

QCoro::Task<std::optional<PendingLinkOf<MetaConnection>>> MetaLinking::loadPending()
{
    std::optional<MetaConnection> record = co_await MetaApi::pending();
    co_return wrapped(std::move(record));
}

QCoro::Task<void> MetaLinking::storePending(std::optional<PendingLinkOf<MetaConnection>> link)
{
    co_await MetaApi::savePending(unwrapped(std::move(link)));
}

QCoro::Task<void> MetaLinking::keep(MetaConnection record)
{
    co_await MetaApi::save(std::move(record));
}

TikTokConnection TikTokLinking::fresh(const QString& id, const QString& secret)
{
    return TikTokConnection{id, secret, QString(), true, true};
}

TikTokConnection TikTokLinking::updated(const TikTokConnection& record, const Json& reply)
{
    return record.withStatus(reply);
}

QCoro::Task<std::optional<PendingLinkOf<TikTokConnection>>> TikTokLinking::loadPending()
{
    std::optional<TikTokConnection> record = co_await TikTokApi::pending();
    co_return wrapped(std::move(record));
}

QCoro::Task<void> TikTokLinking::storePending(std::optional<PendingLinkOf<TikTokConnection>> link)
{
    co_await TikTokApi::savePending(unwrapped(std::move(link)));
}

QCoro::Task<void> TikTokLinking::keep(TikTokConnection record)
{
    co_await TikTokApi::save(std::move(record));
}

CanvaConnection CanvaLinking::fresh(const QString& id, const QString& secret)
{
    return CanvaConnection{id, secret, QString()};
}

CanvaConnection CanvaLinking::updated(const CanvaConnection& record, const Json& reply)
{
    const auto it = reply.find("name");
    // A missing name, or one that is not a string, becomes an empty name; reading it unchecked as
    // a string would throw.
    const bool text = it != reply.end() && it->is_string();
    return record.withName(text ? QString::fromStdString(it->get<std::string>()) : QString());
}

QCoro::Task<std::optional<PendingLinkOf<CanvaConnection>>> CanvaLinking::loadPending()
{
    std::optional<CanvaConnection> record = co_await CanvaApi::pending();
    co_return wrapped(std::move(record));
}

QCoro::Task<void> CanvaLinking::storePending(std::optional<PendingLinkOf<CanvaConnection>> link)
{
    co_await CanvaApi::savePending(unwrapped(std::move(link)));
}

QCoro::Task<void> CanvaLinking::keep(CanvaConnection record)
{
    co_await CanvaApi::save(std::move(record));
}

Ms365Connection Ms365Linking::fresh(const QString& id, const QString& secret)
{
    return Ms365Connection{id, secret, QString(), QString(), {}};
}

Ms365Connection Ms365Linking::updated(const Ms365Connection& record, const Json& reply)
{
    return record.withStatus(reply);
}

QCoro::Task<std::optional<PendingLinkOf<Ms365Connection>>> Ms365Linking::loadPending()
{
    const std::optional<Ms365PendingLink> stored = co_await Ms365Api::pending();
    if (!stored)
        co_return std::nullopt;
    // Unlike the stores that go through wrapped(), this one also gives back the address and the
    // start time, so a resumed link can be reopened and its age measured.
    co_return PendingLinkOf<Ms365Connection>{stored->connection, stored->link, stored->started};
}

QCoro::Task<void> Ms365Linking::storePending(std::optional<PendingLinkOf<Ms365Connection>> link)
{
    if (!link) {
        co_await Ms365Api::savePending(std::nullopt);
        co_return;
    }
    co_await Ms365Api::savePending(link->record, link->link, link->started);
}

QCoro::Task<void> Ms365Linking::keep(Ms365Connection record)
{
    co_await Ms365Api::keep(std::move(record));
}

// The template's bodies are in this source file, so each service must be instantiated here; a new
// one without its line fails at link time.
template class LinkingMachineFor<MetaLinking>;
template class LinkingMachineFor<TikTokLinking>;
template class LinkingMachineFor<CanvaLinking>;
template class LinkingMachineFor<Ms365Linking>;
