#include "config/endpoints.h"

#include "config/app_config.h"

namespace {
QString trimmed(QString base)
{
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}
}  // namespace

QString Endpoints::webServiceHost() { return trimmed(AppConfig::value(QStringLiteral("web_service_host"))); }
QString Endpoints::webServiceHostName()
{
    QString host = webServiceHost().trimmed();
    const qsizetype scheme = host.indexOf(QLatin1String("://"));
    if (scheme >= 0)
        host.remove(0, scheme + 3);
    return trimmed(host);
}
QString Endpoints::openWeatherMapBase()
{
    return trimmed(AppConfig::value(QStringLiteral("openweathermap_base"), QStringLiteral("https://api.openweathermap.org")));
}
QString Endpoints::googlePlacesBase()
{
    return trimmed(AppConfig::value(QStringLiteral("google_places_base"), QStringLiteral("https://places.googleapis.com")));
}
QString Endpoints::sncfBase()
{
    return trimmed(AppConfig::value(QStringLiteral("sncf_base"), QStringLiteral("https://api.sncf.com")));
}
QString Endpoints::twelveDataBase()
{
    return trimmed(AppConfig::value(QStringLiteral("twelve_data_base"), QStringLiteral("https://api.twelvedata.com")));
}
QString Endpoints::unsplashBase()
{
    return trimmed(AppConfig::value(QStringLiteral("unsplash_base"), QStringLiteral("https://api.unsplash.com")));
}
