#include "editors/ms365_panel.h"

#include <QVBoxLayout>

namespace Ms365Panel {

void show(QPointer<Ms365OrganisationPicker>& picker, bool shown, QVBoxLayout* slot, QWidget* parent,
          const std::optional<QString>& storedId, const QString& mail, Ms365OrganisationPicker::OnChange onChange,
          Ms365OrganisationPicker::OnUnlink onUnlink)
{
    if (shown == bool(picker))
        return;
    if (!shown) {
        picker->hide();
        picker->deleteLater();
        picker = nullptr;
        return;
    }
    picker = new Ms365OrganisationPicker(storedId, mail, std::move(onChange), std::move(onUnlink), parent);
    slot->addWidget(picker);
}

std::optional<QPair<QString, QString>> account(const std::optional<Ms365Connection>& chosen,
                                               const std::optional<QString>& storedId,
                                               const std::optional<QString>& storedEmail,
                                               const std::optional<QString>& storedKey)
{
    if (chosen && !chosen->screenKey.isEmpty())
        return qMakePair(chosen->credentials(), chosen->screenKey);
    if (storedId && storedEmail && storedKey && !storedKey->isEmpty())
        return qMakePair(*storedEmail, *storedKey);
    return std::nullopt;
}

}  // namespace Ms365Panel
