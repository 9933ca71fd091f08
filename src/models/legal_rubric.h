#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// One folder of a legal board. Rubrics form a tree of two levels: top-level
// rubrics, and sub-folders whose parentId names a top-level rubric.
struct LegalRubric {
    QString id;  // version-4 UUID
    QString name;
    std::optional<QString> subtitle;
    std::optional<QString> picto;         // a LegalPicto id
    std::optional<QString> iconFileName;  // the rubric's own picture, replaces the pictogram
    QString iconBg = QStringLiteral("color");  // "color", "white" or "none"
    QString color = QStringLiteral("#2C5D8A");
    QString defaultDuration = QStringLiteral("2m");  // a LegalDuration code
    std::optional<QString> parentId;

    bool operator==(const LegalRubric&) const = default;

    // Reads a rubric object; missing keys take their defaults (a new id,
    // "Rubrique", …). A text key holding another kind throws a type_error.
    static LegalRubric fromJson(const nlohmann::ordered_json& j);

    // The rubric object sent to the player.
    nlohmann::ordered_json toJson() const;
};
