#include "widgets/tiktok_account_card.h"

#include "services/tiktok_api.h"
#include "ui/material_button.h"
#include "ui/text_label.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

LinkingCardTexts tiktokTexts()
{
    return LinkingCardTexts{
        QStringLiteral("TikTok"),
        QStringLiteral("music_note"),
        QStringLiteral("Connecter TikTok"),
        QStringLiteral("Reliez le compte TikTok de votre établissement : vos dernières vidéos pourront s’afficher sur "
                       "vos écrans, et vous pourrez envoyer une vidéo d’un programme en brouillon dans TikTok."),
        QStringLiteral("Terminez la connexion dans le navigateur (page de TikTok), puis revenez ici."),
    };
}

LinkingOptions tiktokOptions()
{
    LinkingOptions options;
    options.browserFailure = LinkingOptions::BrowserFailure::ForgetAndDrop;
    options.clearCodeOnCancel = true;
    options.deniedText =
        QStringLiteral("Accès non accordé dans TikTok (laissez activées les autorisations demandées).");
    return options;
}

}  // namespace

TikTokAccountCard::TikTokAccountCard(QWidget* parent)
    : ServiceLinkingCard(tiktokTexts(), tiktokOptions(),
                         QStringLiteral("TikTok n’est plus relié (accès retiré ou connexion trop ancienne) : "
                                        "connectez-le de nouveau."),
                         parent)
{
    setObjectName(QStringLiteral("tiktokCard"));
    account_ = textLabel(QString(), TextRole::Body, this);
    rights_ = textLabel(QString(), TextRole::Small, this);
    disconnect_ = new MaterialButton(QStringLiteral("Déconnecter"), MaterialButton::Kind::Text, this);
    connectedLayout()->addWidget(account_);
    connectedLayout()->addWidget(rights_);
    connectedLayout()->addWidget(disconnect_, 0, Qt::AlignLeft);
    connect(disconnect_, &QPushButton::clicked, this, [this] {
        const QString text =
            QStringLiteral("Vos écrans n’afficheront plus vos vidéos TikTok (même si vous reliez TikTok de nouveau : "
                           "il faudra rouvrir « Mes publications » dans vos programmes et les renvoyer) et Vorlane "
                           "Tamblorin ne pourra plus envoyer de vidéo vers TikTok. L’accès est retiré chez TikTok et "
                           "la connexion est effacée de ")
            + WebServiceClient::host() + QStringLiteral(". Vos vidéos déjà en ligne restent en place.");
        disconnectLink(QStringLiteral("Déconnecter TikTok ?"), text);
    });
    load();
}

QString TikTokAccountCard::rightsLine(bool canList, bool canUpload)
{
    if (!canList) {
        return QStringLiteral("Envoi en brouillon autorisé. Affichage de vos vidéos non autorisé : pour l’ajouter, "
                              "déconnectez puis reconnectez TikTok.");
    }
    if (!canUpload) {
        return QStringLiteral("Vidéos sur vos écrans autorisées. Envoi vers TikTok non autorisé : pour l’ajouter, "
                              "déconnectez puis reconnectez TikTok, puis rouvrez « Mes publications » dans vos "
                              "programmes et renvoyez-les à vos écrans.");
    }
    return QStringLiteral("Vidéos sur vos écrans et envoi en brouillon autorisés.");
}

void TikTokAccountCard::refreshConnected()
{
    if (!connection_)
        return;
    const QString name = connection_->name.isEmpty() ? QStringLiteral("Compte TikTok") : connection_->name;
    account_->setText(QStringLiteral("Compte TikTok : ") + name);
    rights_->setText(rightsLine(connection_->canList, connection_->canUpload));
    disconnect_->setEnabled(!linking()->isBusy());
}

QCoro::Task<void> TikTokAccountCard::applyStatus(TikTokConnection link, WebServiceResult result)
{
    const TikTokConnection updated = link.withStatus(result.data());
    connection_ = updated;
    refresh();
    co_await store(updated);
}
