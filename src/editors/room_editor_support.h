#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class ListRow;
class QWidget;

// What the meeting-room and funeral-room editors share.
namespace RoomEditorSupport {

// Opens the image picker and copies the picked picture into the media folder
// as `prefix`, the time in whole milliseconds since the epoch and the picked
// file's lower-case extension; completes with the copy's path, or none when
// the operator cancelled or the copy failed (nothing is reported).
QCoro::Task<std::optional<QString>> pickPictureCopy(QString prefix);

// The tinted card "Afficher la synthèse de disponibilité" with `subtitle`,
// offered while adding a room; its box is never ticked.
ListRow* makeSynthesisRow(const QString& subtitle, QWidget* parent);

}  // namespace RoomEditorSupport
