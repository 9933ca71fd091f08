#pragma once

#include "widgets/linking_card.h"
#include "widgets/linking_machine.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <optional>

// A linking card for a service with one established link (Meta, TikTok): it
// reads the stored link when made (or resumes a link being made), refreshes
// it from the service, forgets it when the service says it is gone, and
// disconnects it. The service's card draws the link and says what a status
// reply changes in it.
template<class Service>
class ServiceLinkingCard : public LinkingCard {
public:
    using Machine = LinkingMachineFor<Service>;
    using Api = typename Service::Api;
    using Record = typename Service::Record;

    Machine* linking() const { return machine_; }
    const std::optional<Record>& connection() const { return connection_; }

protected:
    ServiceLinkingCard(LinkingCardTexts texts, LinkingOptions options, QString linkLostText, QWidget* parent)
        : LinkingCard(std::move(texts), new Machine(std::move(options)), parent),
          machine_(static_cast<Machine*>(machine())),
          linkLostText_(std::move(linkLostText))
    {
        machine_->setOnLinked([this](Record link) {
            connection_ = std::move(link);
            refresh();
            refreshLink();
        });
    }

    // A status reply of 200 for `link` (still the shown link): the service's
    // card updates connection_ and stores it.
    virtual QCoro::Task<void> applyStatus(Record link, WebServiceResult result) = 0;
    // The link was forgotten (gone or disconnected).
    virtual void linkForgotten() {}

    // Reads the stored link: shown and refreshed, or else a link being made
    // resumed.
    QCoro::Task<void> load()
    {
        QPointer<LinkingCard> self(this);
        std::optional<Record> saved = co_await Api::saved();
        if (!self)
            co_return;
        if (!saved) {
            co_await machine_->resume();
            co_return;
        }
        connection_ = std::move(saved);
        machine_->setPhase(LinkingPhase::Linked);
        co_await refreshLink();
    }

    QCoro::Task<void> refreshLink()
    {
        if (!connection_)
            co_return;
        QPointer<LinkingCard> self(this);
        const Record link = *connection_;
        const auto result = co_await machine_->api().status(link);
        if (!self || !connection_ || connection_->id != link.id)
            co_return;
        if (Api::isGone(result)) {
            co_await forget(linkLostText_);
            co_return;
        }
        if (result.status() == 200)
            co_await applyStatus(link, result);
    }

    // Stores the link; false (with the message) when the secure store refuses.
    QCoro::Task<bool> store(Record link)
    {
        QPointer<LinkingCard> self(this);
        try {
            co_await Api::save(std::optional<Record>(std::move(link)));
        } catch (const SecureStoreError& error) {
            if (self)
                machine_->setMessage(LinkingMachine::secureStoreMessage(error));
            co_return false;
        }
        co_return true;
    }

    QCoro::Task<void> disconnectLink(QString title, QString text)
    {
        if (!connection_)
            co_return;
        QPointer<LinkingCard> self(this);
        const auto outcome = co_await machine_->disconnectLink(this, title, text, *connection_);
        if (!self || outcome != Machine::DisconnectOutcome::Forget)
            co_return;
        co_await forget(std::nullopt);
    }

    std::optional<Record> connection_;

private:
    QCoro::Task<void> forget(std::optional<QString> message)
    {
        QPointer<LinkingCard> self(this);
        connection_.reset();
        linkForgotten();
        try {
            co_await Api::save(std::nullopt);
        } catch (const SecureStoreError&) {
            // The record is gone from the preferences; a secure entry left
            // behind is removed with the next write of the key.
        }
        if (!self)
            co_return;
        machine_->setBusy(false);
        machine_->setMessage(std::move(message));
        machine_->setPhase(LinkingPhase::Idle);
    }

    Machine* machine_;
    QString linkLostText_;
};
