#pragma once

#include <QString>

// Base addresses of the outside services (no trailing slash). Each defaults to
// the service's public address and can be changed through AppConfig; tests
// point them at loopback fakes.
class Endpoints {
public:
    static QString webServiceHost();     // web_service_host: the maker's web service, e.g. "https://example.com"; empty by default
    // The host (and port, if any) of web_service_host without its scheme:
    // "example.com". The web service is always reached over https.
    static QString webServiceHostName();
    static QString openWeatherMapBase(); // openweathermap_base
    static QString googlePlacesBase();   // google_places_base
    static QString sncfBase();           // sncf_base
    static QString twelveDataBase();     // twelve_data_base
    static QString unsplashBase();       // unsplash_base
};
