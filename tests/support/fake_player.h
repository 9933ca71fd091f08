#pragma once

#include "support/fake_http_server.h"

#include <QString>

#include <nlohmann/json.hpp>

// A player on 127.0.0.1 for tests: a FakeHttpServer already listening, with a
// working player's usual answers scripted (change any with setReply):
//  - GET "/info": defaultInfo(), or what setInfo() gave;
//  - POST "/playlist": {"status": "ok"};
//  - POST "/command": {"ok": true}.
// Every other path answers 404 {"message": "Route inconnue"}, as a player
// whose software lacks the feature.
class FakePlayer : public FakeHttpServer {
public:
    explicit FakePlayer(QObject* parent = nullptr);

    // The address and port a Device or a DeviceApi call names.
    static QString address() { return QStringLiteral("127.0.0.1"); }
    int playerPort() const { return port(); }

    // A one-faced landscape 1920 × 1080 player with the id "fake-player".
    static nlohmann::ordered_json defaultInfo();
    void setInfo(const nlohmann::ordered_json& info);
};
