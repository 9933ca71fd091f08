/*
 * Puts the organisation panel into an editor's layout or takes it out, and works out which
 * credential the editor would save. The panel reports through two callbacks that write straight
 * into the editor's own variables.
 */
#include "editors/ms365_panel.h"

#include "ui/retire_widget.h"

#include <QVBoxLayout>

namespace Ms365Panel {

void show(QPointer<Ms365OrganisationPicker>& picker, bool shown, QVBoxLayout* slot, QWidget* parent,
          std::optional<QString>& storedId, const QString& mail, std::optional<Ms365Connection>& chosen,
          std::function<void()> changed)
{
    // A QPointer also turns null when its panel is destroyed elsewhere, so the next call with
    // `shown` true makes a new one.
    if (shown == bool(picker))
        return;
    if (!shown) {
        retireWidget(picker);
        picker = nullptr;
        return;
    }
    auto onChange = [&chosen, changed](std::optional<Ms365Connection> organisation) {
        chosen = std::move(organisation);
        changed();
    };
    auto onUnlink = [&storedId, changed](QString id) {
        if (storedId == id)
            storedId.reset();
        changed();
    };
    picker = new Ms365OrganisationPicker(storedId, mail, std::move(onChange), std::move(onUnlink), parent);
    slot->addWidget(picker);
}

std::optional<QPair<QString, QString>> account(const std::optional<Ms365Connection>& chosen,
                                               const std::optional<QString>& storedId,
                                               const std::optional<QString>& storedEmail,
                                               const std::optional<QString>& storedKey)
{
    // A chosen organisation without a screen key does not end the search: the stored credential is
    // tried next.
    if (chosen && !chosen->screenKey.isEmpty())
        return qMakePair(chosen->credentials(), chosen->screenKey);
    if (storedId && storedEmail && storedKey && !storedKey->isEmpty())
        return qMakePair(*storedEmail, *storedKey);
    return std::nullopt;
}

}  // namespace Ms365Panel
