#pragma once

#include "models/playlist_item.h"
#include "models/program_overlay.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

// A programme as the application keeps it. Immutable; copies share their
// storage (the item list and the overlay included).
//
//     SavedPlaylist p({.localId = id, .name = "Accueil", .loop = true, .items = items,
//                      .overlay = ProgramOverlay{}, .roundScreen = false});
//     SavedPlaylist sent = p.copyWith({.updatedAt = QDateTime::currentDateTime(),
//                                      .lastSentToDeviceId = deviceId, .lastSentVersion = version});
class SavedPlaylist {
public:
    struct Fields {
        QString localId{};
        QString name{};
        bool loop = true;
        QList<PlaylistItem> items{};
        ProgramOverlay overlay{};
        QString theme = QStringLiteral("noir");
        std::optional<QDateTime> updatedAt{};  // none: the current local time
        std::optional<QString> lastSentToDeviceId{};
        std::optional<QString> lastSentVersion{};
        bool roundScreen = false;

        bool operator==(const Fields&) const = default;
    };

    // What copyWith() may change; none keeps the current value.
    struct Changes {
        std::optional<QString> name{};
        std::optional<QDateTime> updatedAt{};
        std::optional<QString> lastSentToDeviceId{};
        std::optional<QString> lastSentVersion{};
        std::optional<bool> roundScreen{};
    };

    explicit SavedPlaylist(Fields fields);

    SavedPlaylist copyWith(Changes changes) const;
    // Whether both hold the same programme: every field but updatedAt.
    bool sameContentAs(const SavedPlaylist& other) const;

    const QString& localId() const { return d_->localId; }
    const QString& name() const { return d_->name; }
    bool loop() const { return d_->loop; }
    const QList<PlaylistItem>& items() const { return d_->items; }
    const ProgramOverlay& overlay() const { return d_->overlay; }
    const QString& theme() const { return d_->theme; }
    const QDateTime& updatedAt() const { return updatedAt_; }
    const std::optional<QString>& lastSentToDeviceId() const { return d_->lastSentToDeviceId; }
    const std::optional<QString>& lastSentVersion() const { return d_->lastSentVersion; }
    bool roundScreen() const { return d_->roundScreen; }

    // Stored form: items in their local form; "updatedAt" as ISO 8601 with
    // milliseconds (local time without zone designator).
    nlohmann::ordered_json toJson() const;
    // Writes toJson().dump() without building the JSON value: the stored list
    // of thousands of programmes is written this way.
    void writeJson(JsonTextWriter& writer) const;
    // Reads the stored form with its defaults ("loop" true, "theme" "noir",
    // the default overlay, "updatedAt" now when missing or unreadable...).
    // "localId" must be a text. A value of the wrong kind throws nlohmann's
    // type_error, and so does any item that cannot be read.
    static SavedPlaylist fromJson(const nlohmann::ordered_json& json);

    // The ISO 8601 reader and writer of "updatedAt" (also for other stored times).
    static QString formatStoredTime(const QDateTime& time);
    static std::optional<QDateTime> parseStoredTime(const QString& text);

private:
    SavedPlaylist(std::shared_ptr<const Fields> fields, QDateTime updatedAt);

    std::shared_ptr<const Fields> d_;  // d_->updatedAt unused
    QDateTime updatedAt_;
};
