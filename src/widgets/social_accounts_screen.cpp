#include "widgets/social_accounts_screen.h"

#include "services/meta_api.h"
#include "ui/app_bar.h"
#include "ui/list_row.h"
#include "ui/material_button.h"
#include "ui/message_dialog.h"
#include "ui/text_label.h"
#include "ui/dialogs.h"
#include "widgets/service_linking_card.h"
#include "widgets/tiktok_account_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

LinkingCardTexts metaTexts()
{
    return LinkingCardTexts{
        QStringLiteral("Facebook et Instagram"),
        QStringLiteral("facebook"),
        QStringLiteral("Connecter Facebook et Instagram"),
        QStringLiteral("Il faut un compte Facebook qui gère la Page de votre établissement. Pour Instagram, le compte "
                       "doit être professionnel et relié à cette Page."),
        QStringLiteral("Terminez la connexion dans le navigateur (page de Facebook), puis revenez ici."),
    };
}

LinkingOptions metaOptions()
{
    LinkingOptions options;
    options.browserFailure = LinkingOptions::BrowserFailure::Forget;
    options.deniedText = QStringLiteral("Accès non accordé dans Facebook.");
    options.noPageText = QStringLiteral("Aucune Page Facebook n’a été autorisée : vous devez gérer la Page de votre "
                                        "établissement et la cocher pendant la connexion.");
    return options;
}

// The Meta card: the linking card with the choice of the Facebook Page on
// which the application publishes.
class MetaCard : public ServiceLinkingCard<MetaLinking> {
public:
    explicit MetaCard(QWidget* parent)
        : ServiceLinkingCard(metaTexts(), metaOptions(),
                             QStringLiteral("Facebook n’est plus relié (accès retiré ou connexion trop ancienne) : "
                                            "connectez-le de nouveau."),
                             parent)
    {
        setObjectName(QStringLiteral("metaCard"));
        page_ = textLabel(QString(), TextRole::Body, this);
        instagram_ = textLabel(QString(), TextRole::Small, this);
        changePage_ = new MaterialButton(QStringLiteral("Changer de Page"), MaterialButton::Kind::Outlined, this);
        disconnect_ = new MaterialButton(QStringLiteral("Déconnecter"), MaterialButton::Kind::Text, this);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        buttons->addWidget(changePage_);
        buttons->addWidget(disconnect_);
        buttons->addStretch(1);
        connectedLayout()->addWidget(page_);
        connectedLayout()->addWidget(instagram_);
        connectedLayout()->addLayout(buttons);
        connect(changePage_, &QPushButton::clicked, this, [this] { choosePage(); });
        connect(disconnect_, &QPushButton::clicked, this, [this] {
            const QString text = QStringLiteral("Vorlane Tamblorin ne pourra plus publier sur votre Page ni sur "
                                                "Instagram. L’accès est retiré chez Facebook et la connexion est "
                                                "effacée de ")
                                 + WebServiceClient::host()
                                 + QStringLiteral(". Vos publications déjà en ligne restent en place.");
            disconnectLink(QStringLiteral("Déconnecter Facebook et Instagram ?"), text);
        });
        load();
    }

protected:
    void refreshConnected() override
    {
        if (!connection_)
            return;
        const std::optional<MetaPage>& page = connection_->page;
        if (page) {
            page_->setText(QStringLiteral("Page Facebook : ") + page->name);
            instagram_->setText(page->hasInstagram ? QStringLiteral("Instagram : @") + page->instagram
                                                   : QStringLiteral("Pas de compte Instagram relié à cette Page "
                                                                    "(publication sur Facebook seulement)."));
        } else {
            page_->setText(QStringLiteral("Connecté. Choisissez la Page sur laquelle publier."));
        }
        instagram_->setVisible(page.has_value());
        changePage_->setVisible(pages_.size() > 1 || !page);
        changePage_->setEnabled(!linking()->isBusy());
        disconnect_->setEnabled(!linking()->isBusy());
    }

    QCoro::Task<void> applyStatus(MetaConnection link, WebServiceResult reply) override
    {
        QPointer<MetaCard> self(this);
        const MetaResult result(std::move(reply));
        pages_ = result.pages();
        const QString chosenId = result.text("page").value_or(QString());
        std::optional<MetaPage> chosen;
        for (const MetaPage& page : std::as_const(pages_)) {
            if (page.id == chosenId)
                chosen = page;
        }
        const MetaConnection updated = link.withPage(chosen);
        connection_ = updated;
        refresh();
        const bool stored = co_await store(updated);
        if (!self || !stored)
            co_return;
        if (!chosen && !pages_.isEmpty())
            co_await choosePage();
    }

    void linkForgotten() override { pages_.clear(); }

private:
    QCoro::Task<void> choosePage()
    {
        if (!connection_ || pages_.isEmpty())
            co_return;
        QPointer<MetaCard> self(this);
        const QList<MetaPage> pages = pages_;
        auto* dialog = new MessageDialog(this, QStringLiteral("Sur quelle Page publier ?"));
        dialog->textLabel()->hide();
        constexpr int firstChoice = 100;
        for (int i = 0; i < pages.size(); ++i) {
            const MetaPage& page = pages[i];
            const QString subtitle = page.hasInstagram ? QStringLiteral("Instagram : @") + page.instagram
                                                       : QStringLiteral("Pas d’Instagram relié à cette Page");
            auto* row = new ListRow(QStringLiteral("flag"), page.name, subtitle, dialog);
            connect(row, &QAbstractButton::clicked, dialog, [dialog, i] { dialog->done(firstChoice + i); });
            dialog->contentLayout()->addWidget(row);
        }
        const int code = co_await awaitDialog(dialog);
        dialog->deleteLater();
        if (!self || code < firstChoice || code >= firstChoice + pages.size() || !connection_)
            co_return;
        const MetaPage chosen = pages[code - firstChoice];
        const MetaConnection link = *connection_;
        linking()->setBusy(true);
        const MetaResult result = co_await linking()->api().select(link, chosen.id);
        if (!self)
            co_return;
        if (result.status() != 200 || !connection_ || connection_->id != link.id) {
            if (result.status() != 200)
                linking()->setMessage(MetaApi::message(result));
            linking()->setBusy(false);
            co_return;
        }
        const MetaConnection updated = connection_->withPage(chosen);
        connection_ = updated;
        co_await store(updated);
        if (self)
            linking()->setBusy(false);
    }

    QList<MetaPage> pages_;
    QLabel* page_;
    QLabel* instagram_;
    MaterialButton* changePage_;
    MaterialButton* disconnect_;
};

}  // namespace

SocialAccountsScreen::SocialAccountsScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("socialAccountsScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new AppBar(QStringLiteral("Réseaux sociaux"), this));

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* body = new QWidget(scroll);
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(16, 16, 16, 16);
    list->setSpacing(12);
    auto* intro = textLabel(QStringLiteral("Reliez la Page Facebook de votre établissement (et son compte Instagram "
                                           "professionnel) et votre compte TikTok : vos écrans pourront afficher vos "
                                           "dernières publications, et vous pourrez publier les photos et vidéos "
                                           "d’un programme."),
                            TextRole::Muted, body);
    list->addWidget(intro);
    list->addSpacing(4);
    meta_ = new MetaCard(body);
    list->addWidget(meta_);
    tiktok_ = new TikTokAccountCard(body);
    list->addWidget(tiktok_);
    list->addStretch(1);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);
}
