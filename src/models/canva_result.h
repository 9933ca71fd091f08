#pragma once

#include "models/web_service_result.h"

// The result of a call of the Canva client.
class CanvaResult : public WebServiceResult {
public:
    using WebServiceResult::WebServiceResult;
    explicit CanvaResult(WebServiceResult result) : WebServiceResult(std::move(result)) {}

    // The reply's "error" when it is a text, else empty (whatever the status).
    QString error() const { return errorMember(); }
};
