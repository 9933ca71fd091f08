#pragma once

#include "models/ms365_connection.h"
#include "ui/message_dialog.h"
#include "widgets/ms365_organisation_picker.h"

#include <QCoro/QCoroTask>

#include <QPointer>

#include <nlohmann/json.hpp>

#include <optional>

class ChoiceChip;
class MaterialButton;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// "Autre agenda": a room of the availability summary whose calendar is typed
// by hand, a Google calendar or a Microsoft 365 room mailbox with the
// organisation that owns it.
class ManualRoomDialog : public MessageDialog {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    explicit ManualRoomDialog(QWidget* parent);

    QLineEdit* nameField() const { return name_; }
    QLineEdit* calendarField() const { return calendar_; }
    QLabel* calendarLabel() const { return calendarLabel_; }
    QLabel* calendarNote() const { return calendarNote_; }
    MaterialButton* addButton() const { return add_; }
    Ms365OrganisationPicker* organisationPicker() const { return picker_; }
    bool usesMs365() const { return ms365_; }
    const std::optional<Ms365Connection>& organisation() const { return organisation_; }

    bool isValid() const;
    // The room typed: "label", "calendarId", "provider", and with Microsoft
    // 365 "email" and "key".
    Json room() const;

    // Opens the dialog over `context`; the room on "Ajouter", none otherwise.
    static QCoro::Task<std::optional<Json>> ask(QWidget* context);

private:
    void setMs365(bool ms365);
    void refresh();

    bool ms365_ = false;
    std::optional<Ms365Connection> organisation_;
    QLineEdit* name_;
    ChoiceChip* google_;
    ChoiceChip* microsoft_;
    QLabel* calendarLabel_;
    QLineEdit* calendar_;
    QLabel* calendarNote_;
    QVBoxLayout* pickerSlot_;
    QPointer<Ms365OrganisationPicker> picker_;
    MaterialButton* add_;
};
