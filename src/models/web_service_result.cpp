#include "models/web_service_result.h"

#include "utils/json_members.h"

WebServiceResult::WebServiceResult(qint64 status, Json body)
    : status_(status), data_(body.is_object() ? std::move(body) : Json::object())
{
}

std::optional<QString> WebServiceResult::text(const char* key) const
{
    return jsonTextMember(data_, key);
}

QString WebServiceResult::errorMember() const
{
    return text("error").value_or(QString());
}
