#pragma once

#include <QString>

// Built-in keys of the outside services and the calendar service account.
// Their values belong to the installation (see AppConfig); all are empty by
// default.
class ApiKeys {
public:
    static QString googleApiKey();              // google_api_key
    static QString openWeatherMapKey();         // openweathermap_key
    static QString twelveDataKey();             // twelve_data_key
    static QString sncfToken();                 // sncf_token
    static QString photoServiceKey();           // photo_service_key
    static QString horoscopeKey();              // horoscope_key
    static QString unsplashAccessKey();         // unsplash_access_key
    static QString calendarServiceAccountEmail();  // calendar_service_account_email
    static QString calendarServiceAccountKey();    // calendar_service_account_key (PEM text)
};
