/*
 * Gets a picture into the media store and builds a tinted summary row for the room editors; the
 * picked path goes from the file picker to MediaStore with a generated id, and an exception at
 * either step ends as an empty result.
 */
#include "editors/room_editor_support.h"

#include "platform/file_picker.h"
#include "platform/plugin_registry.h"
#include "services/media_store.h"
#include "ui/list_row.h"
#include "ui/theme.h"

#include <QDateTime>

namespace RoomEditorSupport {

// prefix is taken by value because it is still read after the picker await, when the caller's
// string may be gone.
QCoro::Task<std::optional<QString>> pickPictureCopy(QString prefix)
{
    std::optional<PickedFile> picked;
    try {
        picked = co_await PluginRegistry::instance().filePicker().pickImage(PickImageOptions{});
    } catch (...) {
        co_return std::nullopt;
    }
    if (!picked || picked->path.isEmpty())
        co_return std::nullopt;
    const QString id = prefix + QString::number(QDateTime::currentMSecsSinceEpoch());
    try {
        co_return co_await MediaStore::persist(picked->path, id);
    } catch (...) {
        co_return std::nullopt;
    }
}

ListRow* makeSynthesisRow(const QString& subtitle, QWidget* parent)
{
    auto* row = new ListRow(QStringLiteral("check_box_outline_blank"),
                            QStringLiteral("Afficher la synthèse de disponibilité"), subtitle, parent);
    // A tinted row: its own background only, not its labels'.
    row->setObjectName(QStringLiteral("synthesisCard"));
    // Without this attribute Qt may leave out a style sheet background on a custom widget, and the
    // tint would not show.
    row->setAttribute(Qt::WA_StyledBackground, true);
    row->setStyleSheet(QStringLiteral("#synthesisCard { background: %1; border-radius: 12px; }")
                           .arg(Theme::scheme().secondaryContainer.name()));
    return row;
}

}  // namespace RoomEditorSupport
