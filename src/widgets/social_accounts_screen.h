#pragma once

#include <QWidget>

class LinkingCard;
class TikTokAccountCard;

// The full page "Réseaux sociaux": the operator links and unlinks the
// Facebook Page of his business with its Instagram account (the Meta card,
// with the choice of the Page to publish on) and his TikTok account. Every
// change is stored at once; the page gives no result. Leaving it stops both
// cards' polling; a link being made is resumed at the next opening.
class SocialAccountsScreen : public QWidget {
    Q_OBJECT
public:
    explicit SocialAccountsScreen(QWidget* parent = nullptr);

    LinkingCard* metaCard() const { return meta_; }
    TikTokAccountCard* tiktokCard() const { return tiktok_; }

private:
    LinkingCard* meta_;
    TikTokAccountCard* tiktok_;
};
