/*
 * Opens the editor that suits a module's raw type. The type is reduced to its family, the family
 * is looked up in a table of openers, and the round variant is passed on as a flag, so both shapes
 * share one editor.
 */
#include "editors/info_module_launcher.h"

#include "editors/birthdays_dialog.h"
#include "editors/day_info_dialog.h"
#include "editors/finance_dialog.h"
#include "editors/world_clock_dialog.h"
#include "models/module_items.h"

#include <QHash>

#include <functional>

namespace {

using Opener = std::function<QCoro::Task<std::optional<PlaylistItem>>(QWidget* context,
                                                                      std::optional<PlaylistItem> initial, bool round)>;

// The editor of each module family, one line each.
const QHash<QString, Opener>& editors()
{
    // Built once, on the first call, and never changed afterwards, so the pointers editorOf()
    // returns into it stay valid.
    static const QHash<QString, Opener> table{
        {QStringLiteral("world_clock"),
         [](QWidget* context, std::optional<PlaylistItem> initial, bool round) {
             return WorldClockDialog::show(context, std::move(initial), round);
         }},
        {QStringLiteral("day_info"),
         [](QWidget* context, std::optional<PlaylistItem> initial, bool round) {
             return DayInfoDialog::show(context, std::move(initial), round);
         }},
        {QStringLiteral("finance"),
         [](QWidget* context, std::optional<PlaylistItem> initial, bool) {
             // The finance editor has no round form, so the flag is ignored.
             return FinanceDialog::show(context, std::move(initial));
         }},
        {QStringLiteral("birthdays"),
         [](QWidget* context, std::optional<PlaylistItem> initial, bool round) {
             return BirthdaysDialog::show(context, std::move(initial), round);
         }},
    };
    return table;
}

// The family's editor; none for a rawType that no editor serves.
const Opener* editorOf(const QString& rawType)
{
    const std::optional<QString> family = infoBaseType(rawType);
    if (!family)
        return nullptr;
    const auto found = editors().constFind(*family);
    return found == editors().cend() ? nullptr : &*found;
}

} // namespace

bool hasInfoModuleEditor(const QString& rawType)
{
    return editorOf(rawType) != nullptr;
}

// The type and the item are taken by value, so the coroutine keeps its own copies while the dialog
// is open. A type without an editor gives an empty result at once, with no dialog;
// hasInfoModuleEditor() tells this beforehand.
QCoro::Task<std::optional<PlaylistItem>> showInfoModuleDialog(QWidget* context, QString rawType,
                                                              std::optional<PlaylistItem> initial)
{
    const Opener* open = editorOf(rawType);
    if (!open)
        co_return std::nullopt;
    // Tested on the raw type, since the family no longer tells the two shapes apart.
    const bool round = roundModuleTypes().contains(rawType);
    co_return co_await (*open)(context, std::move(initial), round);
}
