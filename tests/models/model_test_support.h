#pragma once

#include "config/app_config.h"

#include <QString>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <ostream>

using Json = nlohmann::ordered_json;
using TypeError = nlohmann::ordered_json::type_error;

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline Json parse(const char* text)
{
    return Json::parse(text);
}

// Fake built-in keys, set for each test and cleared afterwards.
class FakeKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppConfig::setOverride("google_api_key", "G-KEY");
        AppConfig::setOverride("openweathermap_key", "OWM-KEY");
        AppConfig::setOverride("twelve_data_key", "TD-KEY");
        AppConfig::setOverride("sncf_token", "SNCF-TOKEN");
        AppConfig::setOverride("photo_service_key", "PHOTO-KEY");
        AppConfig::setOverride("horoscope_key", "HORO-KEY");
        AppConfig::setOverride("calendar_service_account_email", "robot@calendars.test");
        AppConfig::setOverride("calendar_service_account_key", "-----BEGIN PRIVATE KEY-----\\nK\\n-----END PRIVATE KEY-----");
    }
    void TearDown() override { AppConfig::clearOverrides(); }

    static constexpr const char* kServiceKey = "-----BEGIN PRIVATE KEY-----\nK\n-----END PRIVATE KEY-----";
};
