#pragma once

#include "widgets/service_linking_card.h"

class MaterialButton;
class QLabel;

// The card that links and unlinks the operator's TikTok account, and shows
// which rights the link has (the players may show the account's videos; the
// application may send videos as drafts). Self-contained: it reads the stored
// link when made and stores every change at once.
class TikTokAccountCard : public ServiceLinkingCard<TikTokLinking> {
    Q_OBJECT
public:
    explicit TikTokAccountCard(QWidget* parent = nullptr);

    MaterialButton* disconnectButton() const { return disconnect_; }

    // The rights line for a link with these rights.
    static QString rightsLine(bool canList, bool canUpload);

protected:
    void refreshConnected() override;
    QCoro::Task<void> applyStatus(TikTokConnection link, WebServiceResult result) override;

private:
    QLabel* account_;
    QLabel* rights_;
    MaterialButton* disconnect_;
};
