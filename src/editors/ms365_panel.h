#pragma once

#include "models/ms365_connection.h"
#include "widgets/ms365_organisation_picker.h"

#include <QPair>
#include <QPointer>
#include <QString>

#include <functional>

#include <optional>

class QVBoxLayout;

// What the calendar editors (door sign, meeting room) share about their
// Microsoft 365 organisation panel and credential.
namespace Ms365Panel {

// Shows the organisation panel in `slot` (a new panel each time it shows,
// given the stored organisation id and the mail address) or removes it. The
// panel's choice goes into `chosen`; an unlinked organisation that was the
// stored one clears `storedId`; either calls `changed`. The editor that owns
// `chosen` and `storedId` owns the panel too (`parent`), so they outlive it.
void show(QPointer<Ms365OrganisationPicker>& picker, bool shown, QVBoxLayout* slot, QWidget* parent,
          std::optional<QString>& storedId, const QString& mail, std::optional<Ms365Connection>& chosen,
          std::function<void()> changed);

// The credential (address, key): the chosen organisation's when it has a
// screen key; else the stored address and key while the stored organisation id
// holds and the stored key is not empty; else none.
std::optional<QPair<QString, QString>> account(const std::optional<Ms365Connection>& chosen,
                                               const std::optional<QString>& storedId,
                                               const std::optional<QString>& storedEmail,
                                               const std::optional<QString>& storedKey);

}  // namespace Ms365Panel
