#include "config/app_config.h"
#include "services/canva_api.h"
#include "services/meta_api.h"
#include "services/ms365_api.h"
#include "services/tiktok_api.h"

#include <gtest/gtest.h>

using Json = nlohmann::ordered_json;

namespace {

MetaResult reply(qint64 status, const char* body = "{}")
{
    return MetaResult(status, Json::parse(body));
}

MetaResult failure(const char* error, qint64 status = 400)
{
    return MetaResult(status, Json{{"error", error}});
}

class WebServiceMessagesTest : public ::testing::Test {
protected:
    void SetUp() override { AppConfig::setOverride("web_service_host", "https://vorlane.example/"); }
    void TearDown() override { AppConfig::clearOverrides(); }
};

TEST_F(WebServiceMessagesTest, MessagesByError)
{
    const char* const rule4 = "Erreur du site (400).";
    const struct {
        const char* error;
        const char* canva;
        const char* meta;
        const char* tiktok;
        const char* ms365;
    } cases[] = {
        {"not_configured",
         "Le module Canva n’est pas encore activé sur vorlane.example (clé de l’intégration à coller dans les "
         "réglages de l’extension).",
         "La publication sur Facebook et Instagram n’est pas encore activée sur vorlane.example (clé de l’app Meta "
         "à coller dans les réglages de l’extension).",
         "TikTok n’est pas encore activé sur vorlane.example (clé de l’app TikTok à coller dans les réglages de "
         "l’extension).",
         "Microsoft 365 n’est pas encore activé sur vorlane.example : réessayez plus tard."},
        {"too_many_attempts", "Trop d’essais : réessayez dans une heure.",
         "Trop de demandes : réessayez dans une heure (50 publications par jour au plus).",
         "Trop de demandes : réessayez plus tard (20 envois vers TikTok par jour au plus).",
         "Trop de demandes : réessayez dans une heure."},
        {"revoked", "Le compte Canva n’est plus relié : connectez-le de nouveau.",
         "Facebook n’est plus relié : connectez-le de nouveau dans « Réseaux sociaux ».",
         "TikTok n’est plus relié : connectez-le de nouveau dans « Réseaux sociaux ».", rule4},
        {"not_connected", "Le compte Canva n’est plus relié : connectez-le de nouveau.",
         "Facebook n’est plus relié : connectez-le de nouveau dans « Réseaux sociaux ».",
         "TikTok n’est plus relié : connectez-le de nouveau dans « Réseaux sociaux ».", rule4},
        {"unknown_connection", "Le compte Canva n’est plus relié : connectez-le de nouveau.",
         "Facebook n’est plus relié : connectez-le de nouveau dans « Réseaux sociaux ».",
         "TikTok n’est plus relié : connectez-le de nouveau dans « Réseaux sociaux ».",
         "Cette connexion n’existe plus : recommencez."},
        {"canva_unavailable", "Canva ne répond pas pour l’instant : réessayez dans quelques minutes.", rule4, rule4,
         rule4},
        {"no_page_selected", rule4, "Choisissez d’abord la Page Facebook dans « Réseaux sociaux ».", rule4, rule4},
        {"permission", rule4, rule4,
         "Vous n’avez pas autorisé l’envoi de vidéos : reconnectez TikTok en laissant cette autorisation activée.",
         rule4},
        {"too_big", rule4,
         "Fichier trop lourd pour le site : choisissez un fichier plus léger (une vidéo plus courte, par exemple).",
         "Vidéo trop lourde pour le site : choisissez une vidéo plus courte.", rule4},
        {"bad_media", rule4, "Ce fichier ne peut pas être publié (photo JPEG, PNG ou WebP ; vidéo MP4 ou MOV).",
         "Seules les vidéos (MP4 ou MOV) peuvent être envoyées vers TikTok.", rule4},
        {"no_file", rule4, "Le fichier n’a pas pu être enregistré sur le site : réessayez.",
         "La vidéo n’a pas pu être enregistrée sur le site : réessayez.", rule4},
        {"storage", rule4, "Le fichier n’a pas pu être enregistré sur le site : réessayez.",
         "La vidéo n’a pas pu être enregistrée sur le site : réessayez.", rule4},
        {"no_target", rule4, "Cochez Facebook et/ou Instagram.", rule4, rule4},
        {"bad_code", rule4,
         "Code incorrect : vérifiez le code affiché dans le navigateur (0 essai restant).",
         "Code incorrect : vérifiez le code affiché dans le navigateur (0 essai restant).",
         "Code incorrect : vérifiez le code affiché dans le navigateur (0 essai restant)."},
        {"not_waiting", rule4, "Cette connexion n’attend plus de code : recommencez la connexion.",
         "Cette connexion n’attend plus de code : recommencez la connexion.",
         "Le code n’est pas encore prêt : terminez d’abord la connexion dans le navigateur."},
        {"something_new", rule4, rule4, rule4, rule4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const MetaResult result = failure(c.error);
        EXPECT_EQ(CanvaApi::message(CanvaResult(result)), QString::fromUtf8(c.canva));
        EXPECT_EQ(MetaApi::message(result), QString::fromUtf8(c.meta));
        EXPECT_EQ(TikTokApi::message(result), QString::fromUtf8(c.tiktok));
        EXPECT_EQ(Ms365Api::message(result), QString::fromUtf8(c.ms365));
    }
}

TEST_F(WebServiceMessagesTest, NoAnswerAndSiteErrors)
{
    const MetaResult none;
    EXPECT_EQ(none.status(), 0);
    EXPECT_EQ(none.data(), Json::object());
    for (const QString& message : {MetaApi::message(none), TikTokApi::message(none), Ms365Api::message(none),
                                   CanvaApi::message(CanvaResult())})
        EXPECT_EQ(message, "Pas de connexion Internet (ou site vorlane.example injoignable).");

    // A successful reply has no error: the site sentence with its status.
    EXPECT_EQ(MetaApi::message(reply(200, R"({"state": "connected"})")), "Erreur du site (200).");
    EXPECT_EQ(MetaApi::message(reply(502)), "Erreur du site (502).");
    // "error" of another kind is no error.
    EXPECT_EQ(MetaApi::message(reply(500, R"({"error": 7})")), "Erreur du site (500).");
}

TEST_F(WebServiceMessagesTest, WithoutAHostTheMessageNamesTheSetting)
{
    AppConfig::setOverride("web_service_host", "");
    const QString expected = QStringLiteral("Le service en ligne n’est pas configuré : renseignez le réglage "
                                            "« web_service_host » (ou la variable d’environnement "
                                            "VT_WEB_SERVICE_HOST).");
    for (const QString& message : {MetaApi::message(MetaResult()), TikTokApi::message(MetaResult()),
                                   Ms365Api::message(MetaResult()), CanvaApi::message(CanvaResult())})
        EXPECT_EQ(message, expected);
}

TEST_F(WebServiceMessagesTest, TooBigWithoutBody)
{
    const MetaResult meta = reply(413);
    EXPECT_EQ(meta.error(), "too_big");
    EXPECT_EQ(MetaApi::message(meta), "Fichier trop lourd pour le site : choisissez un fichier plus léger (une vidéo "
                                      "plus courte, par exemple).");
    EXPECT_EQ(TikTokApi::message(meta), "Vidéo trop lourde pour le site : choisissez une vidéo plus courte.");
    EXPECT_EQ(Ms365Api::message(meta), "Erreur du site (413).");

    const CanvaResult canva(413, Json::object());
    EXPECT_EQ(canva.error(), "");
    EXPECT_EQ(CanvaApi::message(canva), "Erreur du site (413).");

    // An "error" of its own wins over the status.
    EXPECT_EQ(reply(413, R"({"error": "storage"})").error(), "storage");
}

TEST_F(WebServiceMessagesTest, BadCodeCountsTheAttemptsLeft)
{
    const struct {
        const char* body;
        const char* tail;
    } cases[] = {
        {R"({"error": "bad_code", "left": 1})", "(1 essai restant)."},
        {R"({"error": "bad_code", "left": 2})", "(2 essais restants)."},
        {R"({"error": "bad_code", "left": 4.9})", "(4 essais restants)."},
        {R"({"error": "bad_code", "left": 0})", "(0 essai restant)."},
        {R"({"error": "bad_code"})", "(0 essai restant)."},
        {R"({"error": "bad_code", "left": "3"})", "(0 essai restant)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const MetaResult result = reply(400, c.body);
        const QString expected = QStringLiteral("Code incorrect : vérifiez le code affiché dans le navigateur ")
                               + QString::fromUtf8(c.tail);
        EXPECT_EQ(MetaApi::message(result), expected);
        EXPECT_EQ(TikTokApi::message(result), expected);
        EXPECT_EQ(Ms365Api::message(result), expected);
        EXPECT_EQ(CanvaApi::message(CanvaResult(result)), "Erreur du site (400).");
    }
}

TEST_F(WebServiceMessagesTest, IsGone)
{
    const struct {
        qint64 status;
        const char* body;
        bool canva, meta, tiktok, ms365;
    } cases[] = {
        {403, R"({"error": "unknown_connection"})", true, true, true, true},
        {403, R"({"error": "revoked"})", true, true, true, false},
        {403, R"({"error": "not_connected"})", true, true, true, false},
        {403, R"({"error": "too_many_attempts"})", false, false, false, false},
        {401, R"({"error": "revoked"})", false, false, false, false},
        {404, R"({"error": "unknown_connection"})", false, false, false, false},
        {200, R"({"state": "revoked"})", true, true, true, false},
        {200, R"({"state": "denied"})", true, true, true, false},
        {200, R"({"state": "error"})", true, true, true, true},
        {200, R"({"state": "expired"})", true, true, true, true},
        {200, R"({"state": "no_page"})", false, true, false, false},
        {200, R"({"state": "not_admin"})", false, false, false, false},
        {200, R"({"state": "confirm"})", false, false, false, false},
        {200, R"({"state": "connected"})", false, false, false, false},
        {500, R"({"state": "expired"})", false, false, false, false},
        {0, "{}", false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        const MetaResult result = reply(c.status, c.body);
        EXPECT_EQ(CanvaApi::isGone(CanvaResult(result)), c.canva);
        EXPECT_EQ(MetaApi::isGone(result), c.meta);
        EXPECT_EQ(TikTokApi::isGone(result), c.tiktok);
        EXPECT_EQ(Ms365Api::isGone(result), c.ms365);
    }
}

TEST_F(WebServiceMessagesTest, TargetMessages)
{
    const char* const metaDefault = "erreur de Meta";
    const char* const tiktokDefault = "erreur de TikTok";
    const struct {
        const char* error;
        const char* meta;
        const char* tiktok;
    } cases[] = {
        {"revoked", "accès retiré : reconnectez Facebook dans « Réseaux sociaux »",
         "accès retiré : reconnectez TikTok dans « Réseaux sociaux »"},
        {"permission", "autorisation manquante (vérifiez que vous gérez bien la Page)",
         "envoi de vidéos non autorisé : reconnectez TikTok en laissant cette autorisation activée"},
        {"rate_limit", "trop de publications d’un coup : réessayez dans une heure",
         "trop d’envois d’un coup : réessayez dans quelques minutes"},
        {"ratio", "format de photo refusé par Instagram", tiktokDefault},
        {"too_many_pending", metaDefault,
         "TikTok accepte 5 brouillons en attente par 24 heures : publiez ou supprimez ceux qui attendent dans TikTok"},
        {"banned", metaDefault, "TikTok a bloqué les publications de ce compte"},
        {"media_refused", "fichier refusé (format, durée ou poids)",
         "vidéo refusée par TikTok (format, durée ou dimensions)"},
        {"timeout", "Instagram a mis trop de temps à préparer la vidéo",
         "TikTok a mis trop de temps à confirmer : regardez vos notifications TikTok avant de renvoyer"},
        {"interrupted", metaDefault, "envoi interrompu : réessayez"},
        {"meta_unavailable", "Facebook ne répond pas pour l’instant", tiktokDefault},
        {"tiktok_unavailable", metaDefault, "TikTok ne répond pas pour l’instant"},
        {"uncertain", "réponse de Facebook perdue : vérifiez la Page avant de republier", tiktokDefault},
        {"storage", metaDefault, "vidéo introuvable sur le site : réessayez"},
        {"", metaDefault, tiktokDefault},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        MetaTarget target;
        target.state = "error";
        target.error = QString::fromUtf8(c.error);
        EXPECT_EQ(MetaApi::targetMessage(target), QString::fromUtf8(c.meta));
        EXPECT_EQ(TikTokApi::targetMessage(target), QString::fromUtf8(c.tiktok));
    }
    MetaTarget explained;
    explained.state = "error";
    explained.error = "request";
    explained.detail = "Erreur du site (500).";
    EXPECT_EQ(MetaApi::targetMessage(explained), "Erreur du site (500).");
    EXPECT_EQ(TikTokApi::targetMessage(explained), "Erreur du site (500).");
    explained.error = "revoked";
    EXPECT_EQ(TikTokApi::targetMessage(explained), "accès retiré : reconnectez TikTok dans « Réseaux sociaux »");
}

}  // namespace
