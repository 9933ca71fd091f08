#pragma once

#include "models/playlist_item.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

// The one entry through which the programme editor adds and edits the
// information modules: world clock, day information, birthdays, finance and
// the round variants of the first three. The editor is chosen by the module's
// family (infoBaseType); round is true for a round rawType.
//
// Each family is one line of the table in info_module_launcher.cpp:
//
//     {QStringLiteral("birthdays"), [](QWidget* context, std::optional<PlaylistItem> initial, bool round) {
//          return BirthdaysDialog::show(context, std::move(initial), round);
//      }},
//
// A family without a line (and "round_finance", which has none) opens nothing.

// Opens the editor of `rawType` over `context` on `initial` (none: a new
// module); completes with its result, or with none at once when no editor
// serves the rawType.
QCoro::Task<std::optional<PlaylistItem>> showInfoModuleDialog(QWidget* context, QString rawType,
                                                              std::optional<PlaylistItem> initial = std::nullopt);

// True when showInfoModuleDialog() has an editor for `rawType`.
bool hasInfoModuleEditor(const QString& rawType);
