#include "models/legal_place.h"

#include "models/legal_picto.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace {

const QString kMidiLibre = QStringLiteral("https://www.midilibre.fr");

// The leading administrative word and its linking word: "Mairie de ",
// "Ville d'", "Commune des ", …
const QRegularExpression& prefix()
{
    static const QRegularExpression re(
        QStringLiteral("^(ville|mairie|commune|village)\\s+(de\\s|d'|d\u2019|du\\s|des\\s)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// application/x-www-form-urlencoded: unreserved characters kept, spaces as
// "+", everything else percent-encoded from UTF-8.
QString encodeQueryComponent(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text).replace("%20", "+"));
}

QList<RssPreset> fixedPresets()
{
    return {
        {QStringLiteral("Midi Libre – Gard"), kMidiLibre + QStringLiteral("/gard/rss.xml")},
        {QStringLiteral("Midi Libre – Nîmes"), kMidiLibre + QStringLiteral("/gard/nimes/rss.xml")},
        {QStringLiteral("Midi Libre – À la une"), kMidiLibre + QStringLiteral("/rss.xml")},
        {QStringLiteral("Vie publique – Actualités (lois, institutions)"),
         QStringLiteral("https://www.vie-publique.fr/rss.xml")},
        {QStringLiteral("Service Public – Actualités des professionnels"),
         QStringLiteral("https://www.service-public.fr/abonnements/rss/actu-actu-pro.rss")},
        {QStringLiteral("Le Monde – À la une"), QStringLiteral("https://www.lemonde.fr/rss/une.xml")},
    };
}

}  // namespace

QString LegalPlace::name(const QString& communeName)
{
    QString text = communeName.trimmed();
    const QRegularExpressionMatch m = prefix().match(text);
    if (m.hasMatch())
        text.remove(0, m.capturedLength());
    return text.trimmed();
}

QString LegalPlace::slug(const QString& name)
{
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    QString s = LegalPicto::plain(name.trimmed());
    s.replace(u'œ', QStringLiteral("oe")).replace(u'æ', QStringLiteral("ae"));
    s.replace(others, QStringLiteral("-"));
    while (s.startsWith(u'-'))
        s.remove(0, 1);
    while (s.endsWith(u'-'))
        s.chop(1);
    return s;
}

QString LegalPlace::weatherCity(const QString& communeName)
{
    const QString place = name(communeName);
    return place.isEmpty() ? QString() : place + QStringLiteral(",FR");
}

QList<RssPreset> LegalPlace::feeds(const QString& communeName)
{
    const QString place = name(communeName);
    const QString placeSlug = slug(place);

    QList<RssPreset> all;
    if (!place.isEmpty()) {
        all.append({QStringLiteral("Actualités de ") + place + QStringLiteral(" (Google Actualités)"),
                    QStringLiteral("https://news.google.com/rss/search?q=")
                        + encodeQueryComponent(u'"' + place + u'"')
                        + QStringLiteral("&hl=fr&gl=FR&ceid=FR:fr")});
    }
    if (!placeSlug.isEmpty()) {
        all.append({QStringLiteral("Midi Libre – ") + place + QStringLiteral(" (Gard)"),
                    kMidiLibre + QStringLiteral("/gard/") + placeSlug + QStringLiteral("/rss.xml")});
    }
    all.append(fixedPresets());
    all.append(rssPresets());

    QList<RssPreset> out;
    QSet<QString> seen;
    for (const RssPreset& p : all) {
        if (!seen.contains(p.url)) {
            seen.insert(p.url);
            out.append(p);
        }
    }
    return out;
}
