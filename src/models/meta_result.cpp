#include "models/meta_result.h"

QString MetaResult::error() const
{
    const QString error = errorMember();
    if (error.isEmpty() && status() == 413)
        return QStringLiteral("too_big");
    return error;
}

QList<MetaPage> MetaResult::pages() const
{
    QList<MetaPage> pages;
    const auto it = data().find("pages");
    if (it == data().end() || !it->is_array())
        return pages;
    for (const Json& element : *it) {
        if (std::optional<MetaPage> page = MetaPage::fromJson(element))
            pages.append(std::move(*page));
    }
    return pages;
}
