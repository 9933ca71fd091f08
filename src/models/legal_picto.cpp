#include "models/legal_picto.h"

#include <utility>

namespace {

struct Rule {
    const char* keyword;
    const char* pictoId;
};

// Keyword rules for suggest(), first match wins: "conseil municipal" is a
// council (bulles) because conseil comes before municipal.
constexpr Rule kRules[] = {
    {"civil", "famille"},         {"mariage", "alliances"},   {"naissance", "naissance"},
    {"deces", "tulipe"},          {"urbanisme", "maison"},    {"permis", "maison"},
    {"travaux", "grue"},          {"marche", "marches"},      {"arrete", "marteau"},
    {"deliberation", "bulles"},   {"conseil", "bulles"},      {"enquete", "loupe"},
    {"avis", "megaphone"},        {"election", "urne"},       {"municipal", "mairie"},
    {"mairie", "mairie"},         {"environnement", "feuille"}, {"eau", "goutte"},
    {"ecole", "ecole"},           {"enfance", "ecole"},       {"solidarite", "coeur"},
    {"social", "coeur"},          {"association", "groupe"},  {"culture", "livre"},
    {"sport", "trophee"},         {"securite", "bouclier"},   {"police", "bouclier"},
    {"transport", "bus"},         {"dechet", "poubelle"},     {"evenement", "calendrier"},
    {"fete", "calendrier"},       {"budget", "pieces"},       {"finance", "pieces"},
    {"emploi", "mallette"},       {"recrutement", "mallette"}, {"risque", "alerte"},
    {"alerte", "alerte"},         {"sante", "sante"},         {"agricul", "epi"},
    {"voirie", "cone"},           {"circulation", "cone"},
};

}  // namespace

const QList<LegalPicto>& LegalPicto::all()
{
    static const QList<LegalPicto> pictos = {
        {QStringLiteral("famille"), QStringLiteral("État civil"), QStringLiteral("rose")},
        {QStringLiteral("alliances"), QStringLiteral("Mariages"), QStringLiteral("rose")},
        {QStringLiteral("naissance"), QStringLiteral("Naissances"), QStringLiteral("sarcelle")},
        {QStringLiteral("tulipe"), QStringLiteral("Décès"), QStringLiteral("gris")},
        {QStringLiteral("maison"), QStringLiteral("Urbanisme"), QStringLiteral("vert")},
        {QStringLiteral("grue"), QStringLiteral("Travaux"), QStringLiteral("orange")},
        {QStringLiteral("marches"), QStringLiteral("Marchés publics"), QStringLiteral("marine")},
        {QStringLiteral("marteau"), QStringLiteral("Arrêtés"), QStringLiteral("violet")},
        {QStringLiteral("bulles"), QStringLiteral("Délibérations"), QStringLiteral("violet")},
        {QStringLiteral("loupe"), QStringLiteral("Enquêtes publiques"), QStringLiteral("orange")},
        {QStringLiteral("megaphone"), QStringLiteral("Avis divers"), QStringLiteral("gris")},
        {QStringLiteral("urne"), QStringLiteral("Élections"), QStringLiteral("bleu")},
        {QStringLiteral("mairie"), QStringLiteral("Vie municipale"), QStringLiteral("marine")},
        {QStringLiteral("feuille"), QStringLiteral("Environnement"), QStringLiteral("vert")},
        {QStringLiteral("goutte"), QStringLiteral("Eau et assainissement"), QStringLiteral("bleu")},
        {QStringLiteral("ecole"), QStringLiteral("Écoles"), QStringLiteral("jaune")},
        {QStringLiteral("coeur"), QStringLiteral("Solidarité"), QStringLiteral("rouge")},
        {QStringLiteral("groupe"), QStringLiteral("Associations"), QStringLiteral("sarcelle")},
        {QStringLiteral("livre"), QStringLiteral("Culture"), QStringLiteral("violet")},
        {QStringLiteral("trophee"), QStringLiteral("Sport"), QStringLiteral("jaune")},
        {QStringLiteral("bouclier"), QStringLiteral("Sécurité"), QStringLiteral("marine")},
        {QStringLiteral("bus"), QStringLiteral("Transports"), QStringLiteral("bleu")},
        {QStringLiteral("poubelle"), QStringLiteral("Déchets"), QStringLiteral("vert")},
        {QStringLiteral("calendrier"), QStringLiteral("Événements"), QStringLiteral("orange")},
        {QStringLiteral("pieces"), QStringLiteral("Budget"), QStringLiteral("jaune")},
        {QStringLiteral("mallette"), QStringLiteral("Emploi"), QStringLiteral("marine")},
        {QStringLiteral("alerte"), QStringLiteral("Risques et alertes"), QStringLiteral("rouge")},
        {QStringLiteral("sante"), QStringLiteral("Santé"), QStringLiteral("rouge")},
        {QStringLiteral("epi"), QStringLiteral("Agriculture"), QStringLiteral("jaune")},
        {QStringLiteral("cone"), QStringLiteral("Voirie"), QStringLiteral("orange")},
    };
    return pictos;
}

std::optional<LegalPicto> LegalPicto::byId(const QString& id)
{
    for (const LegalPicto& p : all()) {
        if (p.id == id)
            return p;
    }
    return std::nullopt;
}

std::optional<LegalPicto> LegalPicto::suggest(const QString& name)
{
    const QString text = plain(name);
    if (text.trimmed().isEmpty())
        return std::nullopt;
    for (const Rule& rule : kRules) {
        if (text.contains(QLatin1String(rule.keyword)))
            return byId(QLatin1String(rule.pictoId));
    }
    return std::nullopt;
}

QString LegalPicto::plain(const QString& text)
{
    QString out = text.toLower();
    for (QChar& c : out) {
        switch (c.unicode()) {
        case u'é': case u'è': case u'ê': case u'ë': c = u'e'; break;
        case u'à': case u'â': case u'ä': c = u'a'; break;
        case u'î': case u'ï': c = u'i'; break;
        case u'ô': case u'ö': c = u'o'; break;
        case u'ù': case u'û': case u'ü': c = u'u'; break;
        case u'ç': c = u'c'; break;
        default: break;
        }
    }
    return out;
}
