#pragma once

#include "models/meta_page.h"
#include "models/web_service_result.h"

#include <QList>

// The result of a call of the Meta, TikTok and Microsoft 365 clients.
class MetaResult : public WebServiceResult {
public:
    using WebServiceResult::WebServiceResult;
    explicit MetaResult(WebServiceResult result) : WebServiceResult(std::move(result)) {}

    // The reply's "error" when it is a text; else "too_big" for status 413;
    // else empty.
    QString error() const;

    // The reply's "pages" read as Facebook Pages, in order; elements that are
    // not Pages are left out. Empty when "pages" is not a list.
    QList<MetaPage> pages() const;
};
