#include "services/device_api_exception.h"

DeviceApiException::DeviceApiException(QString message, std::optional<int> statusCode)
    : message_(std::move(message)), statusCode_(statusCode), utf8_(message_.toStdString())
{
}
