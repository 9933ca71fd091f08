#pragma once

#include "models/canva_connection.h"
#include "models/meta_connection.h"
#include "models/ms365_connection.h"
#include "models/tiktok_connection.h"
#include "platform/secure_store.h"
#include "services/canva_api.h"
#include "services/meta_api.h"
#include "services/ms365_api.h"
#include "services/tiktok_api.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QTimer;
class QWidget;


// Where a linking card or panel stands. Idle is "not linked" (or, for a panel
// that holds several links, "nothing being linked"); Linked is the established
// link's own view, which its screen draws.
enum class LinkingPhase { Loading, Idle, Waiting, Confirm, Linked };

// What one screen changes in the way an outside account is linked.
struct LinkingOptions {
    using Duration = std::chrono::milliseconds;

    // What happens when the browser cannot be opened after the link was started.
    enum class BrowserFailure {
        Forget,          // the link being made is forgotten here; the web service is not told
        ForgetAndDrop,   // forgotten here, and the web service is told to drop it
        KeepPending,     // it stays stored (the next opening resumes it); not told
        StayWaiting,     // polling already runs: the screen waits with a message
    };

    bool codeStep = true;              // the browser ends with a six-digit code typed here
    BrowserFailure browserFailure = BrowserFailure::Forget;
    bool dropAtServiceOnEnd = true;    // a wait that ends unlinked tells the web service to drop the link
    bool cancelKeepsMessage = false;   // cancelling without a message leaves the shown one
    bool clearCodeOnCancel = false;    // the code field is emptied when the wait ends
    bool pollAtOnceOnResume = false;   // a stored link being made is checked at once when resumed

    // Time limit of a wait: counted from the moment this screen started
    // waiting, or from the link's stored start (and then a stored link that is
    // already too old is forgotten when resumed, without telling the service).
    Duration limit = std::chrono::minutes(30);
    bool limitFromStart = false;

    // Polling: `period`; when `fastWindow` is set, only during that long
    // after the link's start, then every `slowPeriod`.
    Duration period = std::chrono::seconds(3);
    Duration fastWindow{0};
    Duration slowPeriod{0};

    bool hintStates = false;           // "not_admin" and "denied" only show a hint; waiting goes on
    bool statusAfterCode = false;      // an accepted code is followed by a status request
    bool notWaitingKeepsCode = false;  // "not_waiting" keeps the code step with its message
    LinkingPhase afterLink = LinkingPhase::Linked;

    // Disconnection of an established link.
    bool disconnectUsesBusy = true;
    // Forgotten here at once: the service is told without waiting for its answer.
    bool forgetWithoutAnswer = false;
    QString disconnectOkText = QStringLiteral("Déconnecter");
    QString disconnectNoAnswerText =
        QStringLiteral("Pas de connexion Internet : la déconnexion n’a pas pu être faite. Réessayez.");

    // Texts of the service.
    QString deniedText;                // state "denied" ends the wait with this (else goneText)
    QString noPageText;                // state "no_page" ends the wait with this (else goneText)
    QString notAdminHint;
    QString deniedHint;
    QString goneText = QStringLiteral("La connexion n’a pas abouti : recommencez.");
    QString timeoutText = QStringLiteral("Temps dépassé : recommencez la connexion.");
    QString browserText = QStringLiteral("Impossible d’ouvrir le navigateur.");
    QString unfinishedText;            // statusAfterCode: the code was accepted but the status failed
};

// A link being made, as stored: the record, and where the service supports
// it, the authorisation address and when the link was started.
template<class Record>
struct PendingLinkOf {
    Record record;
    QString link;
    std::optional<QDateTime> started;
};

// The linking of one outside account through the maker's web service: the
// link is started, the browser opened on the service's page, the service
// polled until the operator has authorised there, a six-digit code typed when
// the service asks for one, and the link made established. Owned by the card,
// dialog or panel that shows it; everything stops when it is destroyed or
// disposed (a link being made stays stored and is resumed by the next screen).
//
// This part holds the state that does not depend on the service;
// LinkingMachineFor<Service> holds the rest.
class LinkingMachine : public QObject {
    Q_OBJECT
public:
    explicit LinkingMachine(LinkingOptions options, QObject* parent = nullptr);
    ~LinkingMachine() override;

    const LinkingOptions& options() const { return options_; }
    LinkingPhase phase() const { return phase_; }
    const std::optional<QString>& message() const { return message_; }
    const QString& hint() const { return hint_; }
    bool isBusy() const { return busy_; }
    bool isPolling() const { return polling_; }
    bool isDisposed() const { return disposed_; }
    bool isTimerRunning() const;
    // The period of the running poll timer as the screen asked for it (tests
    // may run it faster), or 0 when no timer runs.
    std::chrono::milliseconds pollInterval() const;
    const std::optional<QDateTime>& waitingSince() const { return waitingSince_; }
    const std::optional<QDateTime>& started() const { return started_; }
    const QString& link() const { return link_; }  // the authorisation address, when known
    bool isBackFromCode() const { return backFromCode_; }

    // The owning screen's own steps.
    void setPhase(LinkingPhase phase);
    void setMessage(std::optional<QString> message);
    void setBusy(bool busy);

    // Resumes a stored link being made (waiting), or goes idle without one.
    virtual QCoro::Task<void> resume() = 0;
    // Starts a link and opens the browser on the service's page.
    virtual QCoro::Task<void> connectLink() = 0;
    // One status request of the link being made (a poll).
    virtual QCoro::Task<void> checkPending() = 0;
    // Sends the code typed by the operator (only its digits are kept).
    virtual QCoro::Task<void> sendCode(QString text) = 0;
    // Ends the wait (stops polling, forgets the link being made); the message
    // is shown, none when the operator cancelled.
    virtual void cancelWaiting(std::optional<QString> message = std::nullopt) = 0;

    // Opens the authorisation address again; false (and the browser message)
    // when it could not be opened.
    bool openLink();
    // The code step reached by the operator ("J’ai le code") and left again
    // ("Retour": waiting resumes, and a "confirm" status no longer opens the
    // code step by itself).
    void enterCodeStep();
    void leaveCodeStep();

    // The screen goes away: polling stops and no step changes anything more.
    void dispose();

    // Opens `address` in the system browser; false when it cannot be parsed
    // or nothing opened it.
    static bool openInBrowser(const QString& address);
    // What linking says when the secure store cannot keep a secret.
    static QString secureStoreMessage(const SecureStoreError& error);

    // Poll timers run this many times faster (tests); pollInterval() still
    // gives the real period.
    static void setSpeedupForTesting(int factor);

signals:
    void changed();
    void codeCleared();

protected:
    void enterWaiting();
    void startPolling();
    void stopPolling();
    // Whether the wait has gone on longer than the limit.
    bool timeIsUp() const;
    static bool stopped(const QPointer<LinkingMachine>& self) { return !self || self->disposed_; }

    LinkingOptions options_;
    LinkingPhase phase_ = LinkingPhase::Loading;
    std::optional<QString> message_;
    QString hint_;
    bool busy_ = false;
    bool polling_ = false;
    bool disposed_ = false;
    bool backFromCode_ = false;
    std::optional<QDateTime> waitingSince_;
    std::optional<QDateTime> started_;
    QString link_;

private:
    void tick();

    QTimer* timer_;
    std::chrono::milliseconds interval_{0};
    bool fastPolling_ = false;
};

// How each service takes part in linking.
struct MetaLinking {
    using Api = MetaApi;
    using Record = MetaConnection;
    static Record fresh(const QString& id, const QString& secret);
    static Record updated(const Record& record, const nlohmann::ordered_json& reply);
    static bool complete(const Record&) { return true; }
    static QCoro::Task<std::optional<PendingLinkOf<Record>>> loadPending();
    static QCoro::Task<void> storePending(std::optional<PendingLinkOf<Record>> link);
    static QCoro::Task<void> keep(Record record);
};

struct TikTokLinking {
    using Api = TikTokApi;
    using Record = TikTokConnection;
    static Record fresh(const QString& id, const QString& secret);
    static Record updated(const Record& record, const nlohmann::ordered_json& reply);
    static bool complete(const Record&) { return true; }
    static QCoro::Task<std::optional<PendingLinkOf<Record>>> loadPending();
    static QCoro::Task<void> storePending(std::optional<PendingLinkOf<Record>> link);
    static QCoro::Task<void> keep(Record record);
};

struct CanvaLinking {
    using Api = CanvaApi;
    using Record = CanvaConnection;
    static Record fresh(const QString& id, const QString& secret);
    static Record updated(const Record& record, const nlohmann::ordered_json& reply);
    static bool complete(const Record&) { return true; }
    static QCoro::Task<std::optional<PendingLinkOf<Record>>> loadPending();
    static QCoro::Task<void> storePending(std::optional<PendingLinkOf<Record>> link);
    static QCoro::Task<void> keep(Record record);
};

struct Ms365Linking {
    using Api = Ms365Api;
    using Record = Ms365Connection;
    static Record fresh(const QString& id, const QString& secret);
    static Record updated(const Record& record, const nlohmann::ordered_json& reply);
    static bool complete(const Record& record) { return !record.screenKey.isEmpty(); }
    static QCoro::Task<std::optional<PendingLinkOf<Record>>> loadPending();
    static QCoro::Task<void> storePending(std::optional<PendingLinkOf<Record>> link);
    static QCoro::Task<void> keep(Record record);
};

// The linking machine of one service.
template<class Service>
class LinkingMachineFor : public LinkingMachine {
public:
    using Api = typename Service::Api;
    using Record = typename Service::Record;

    enum class DisconnectOutcome {
        Declined,  // the operator said no
        Forget,    // the service answered (or the options forget anyway): forget the link
        Kept,      // no answer: the link stays, with a message
        Gone,      // the screen went away meanwhile
    };

    explicit LinkingMachineFor(LinkingOptions options, QObject* parent = nullptr);

    Api& api() { return api_; }
    const std::optional<Record>& pending() const { return pending_; }

    // Called once a link is established and stored (and the link being made
    // forgotten), with the phase already set to the options' afterLink.
    void setOnLinked(std::function<void(Record)> onLinked) { onLinked_ = std::move(onLinked); }

    QCoro::Task<void> resume() override;
    QCoro::Task<void> connectLink() override;
    QCoro::Task<void> checkPending() override;
    QCoro::Task<void> sendCode(QString text) override;
    void cancelWaiting(std::optional<QString> message = std::nullopt) override;

    // Asks with a confirmation dialog (title, text, "Annuler" and the
    // options' button), then tells the service to drop `connection`. The
    // caller forgets the stored link on Forget (busy is still set then when
    // the options use it: the caller clears it once done).
    QCoro::Task<DisconnectOutcome> disconnectLink(QWidget* dialogParent, QString title, QString text,
                                                  Record connection);

private:
    QCoro::Task<void> finish(Record record);
    static QCoro::Task<void> dropAtService(Record record);
    static QCoro::Task<void> forgetStoredPending();

    Api api_;
    std::optional<Record> pending_;
    std::function<void(Record)> onLinked_;
};

extern template class LinkingMachineFor<MetaLinking>;
extern template class LinkingMachineFor<TikTokLinking>;
extern template class LinkingMachineFor<CanvaLinking>;
extern template class LinkingMachineFor<Ms365Linking>;

using MetaLinkingMachine = LinkingMachineFor<MetaLinking>;
using TikTokLinkingMachine = LinkingMachineFor<TikTokLinking>;
using CanvaLinkingMachine = LinkingMachineFor<CanvaLinking>;
using Ms365LinkingMachine = LinkingMachineFor<Ms365Linking>;
