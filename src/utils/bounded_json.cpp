#include "utils/bounded_json.h"

#include "platform/background_work.h"

#include <vector>

namespace {

struct BeyondBounds {};

}  // namespace

std::optional<nlohmann::ordered_json> BoundedJson::parse(const QByteArray& text, JsonBounds bounds)
{
    using Json = nlohmann::ordered_json;
    // Keys counted per open object; lists hold a place with -1.
    std::vector<int> keys;
    const Json::parser_callback_t check = [&keys, bounds](int depth, Json::parse_event_t event, Json&) {
        switch (event) {
        case Json::parse_event_t::object_start:
        case Json::parse_event_t::array_start:
            if (depth >= bounds.maxDepth)
                throw BeyondBounds{};
            keys.push_back(event == Json::parse_event_t::object_start ? 0 : -1);
            break;
        case Json::parse_event_t::object_end:
        case Json::parse_event_t::array_end:
            if (!keys.empty())
                keys.pop_back();
            break;
        case Json::parse_event_t::key:
            if (!keys.empty() && ++keys.back() > bounds.maxKeys)
                throw BeyondBounds{};
            break;
        case Json::parse_event_t::value:
            break;
        }
        return true;
    };
    try {
        Json value = Json::parse(text.cbegin(), text.cend(), check, /*allow_exceptions=*/false);
        if (value.is_discarded())
            return std::nullopt;
        return value;
    } catch (const BeyondBounds&) {
        return std::nullopt;
    }
}

QCoro::Task<std::optional<nlohmann::ordered_json>> BoundedJson::parseInBackground(QByteArray text, JsonBounds bounds)
{
    if (text.size() <= kSmallText)
        co_return parse(text, bounds);
    auto parsing = runInBackground([text = std::move(text), bounds] { return parse(text, bounds); });
    co_return co_await std::move(parsing);
}
