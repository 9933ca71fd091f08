#include "config/api_keys.h"

#include "config/app_config.h"

QString ApiKeys::googleApiKey() { return AppConfig::value(QStringLiteral("google_api_key")); }
QString ApiKeys::openWeatherMapKey() { return AppConfig::value(QStringLiteral("openweathermap_key")); }
QString ApiKeys::twelveDataKey() { return AppConfig::value(QStringLiteral("twelve_data_key")); }
QString ApiKeys::sncfToken() { return AppConfig::value(QStringLiteral("sncf_token")); }
QString ApiKeys::photoServiceKey() { return AppConfig::value(QStringLiteral("photo_service_key")); }
QString ApiKeys::horoscopeKey() { return AppConfig::value(QStringLiteral("horoscope_key")); }
QString ApiKeys::unsplashAccessKey() { return AppConfig::value(QStringLiteral("unsplash_access_key")); }
QString ApiKeys::calendarServiceAccountEmail()
{
    return AppConfig::value(QStringLiteral("calendar_service_account_email"));
}
QString ApiKeys::calendarServiceAccountKey()
{
    // A PEM key in an INI file or the environment may carry "\n" escapes.
    QString key = AppConfig::value(QStringLiteral("calendar_service_account_key"));
    key.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return key;
}
