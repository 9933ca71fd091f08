#pragma once

#include "editors/item_editor_dialog.h"
#include "models/playlist_item.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

class HeaderOptions;

// The item editor frame in its information-module form (world clock, day
// information, birthdays): the title gets "Ajouter : " in front for a new
// item, the submit button always reads "Enregistrer", the module's settings
// map is read once from the initial item, and the result keeps every settings
// key and extra entry the editor does not handle.
//
//     class DayInfoDialog : public InfoModuleDialog {
//         DayInfoDialog(std::optional<PlaylistItem> initial, bool round, QWidget* parent)
//             : InfoModuleDialog(parent, initial, round, round ? "Le jour (rond)" : "Le jour")
//         {
//             fete_ = jsonBoolMember(config(), "fete").value_or(true);
//             …
//             if (!round)
//                 addHeaderOptions();
//             addModuleDurationRow(20);
//             changed();
//         }
//         void save() override
//         {
//             Json s = config();
//             s["fete"] = fete_;
//             finishModule(s, isRound() ? "round_day" : "day_info");
//         }
//     };
class InfoModuleDialog : public ItemEditorDialog {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    bool isRound() const { return round_; }
    bool headerLogo() const { return headerLogo_; }
    bool headerClock() const { return headerClock_; }
    // nullptr unless added.
    HeaderOptions* headerOptions() const { return headerOptions_; }

protected:
    InfoModuleDialog(QWidget* parent, std::optional<PlaylistItem> initial, bool round, const QString& title);

    // The settings map of the initial item (an empty object for a new one).
    const Json& config() const { return cfg_; }

    // The switches of the programme's logo and clock at the top of the
    // module, opened on the item's header flags.
    HeaderOptions* addHeaderOptions();
    using ItemEditorDialog::addHeaderOptions;
    // "Durée d'affichage (secondes)", kept only above 2.
    QLineEdit* addModuleDurationRow(qint64 fallback, const QString& help = {});

    // Closes the dialog with the module item of `settings` (the new item, or
    // the initial one with these settings and the duration), with the header
    // flags (none in the round variant).
    void finishModule(const Json& settings, const QString& rawType);

private:
    bool round_;
    Json cfg_;
    bool headerLogo_;
    bool headerClock_;
    HeaderOptions* headerOptions_ = nullptr;
};
