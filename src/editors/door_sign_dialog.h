#pragma once

#include "editors/item_editor_dialog.h"
#include "models/ms365_connection.h"
#include "widgets/ms365_organisation_picker.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <nlohmann/json.hpp>

#include <optional>

class MaterialButton;
class LightDarkPicker;
class QLabel;
class QVBoxLayout;
class SwitchRow;

// The editor of a door sign ("door_sign"): the tablet next to an office door
// showing a person's name, function and office and the state the person
// sets, that a Google or Microsoft 365 calendar sets during appointments, or
// that the person's Teams status sets. Its settings are kept under "door" in
// the item's extra.
class DoorSignDialog : public ItemEditorDialog {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    static constexpr qint64 kMinDuration = 10;
    static constexpr qint64 kDefaultDuration = 3600;
    static constexpr int kCodeLength = 8;

    static QCoro::Task<std::optional<PlaylistItem>> show(QWidget* context, std::optional<PlaylistItem> initial = {});
    using QWidget::show;

    explicit DoorSignDialog(std::optional<PlaylistItem> initial, QWidget* parent = nullptr);

    // "none", "ms365" or "google".
    const QString& calendarChoice() const { return calendarChoice_; }
    const QString& busyLabel() const { return busyLabel_; }
    const QString& theme() const { return theme_; }
    const std::optional<Ms365Connection>& organisation() const { return organisation_; }
    const std::optional<QString>& storedConnectionId() const { return storedConnectionId_; }

    QLineEdit* nameField() const { return name_; }
    QLineEdit* calendarField() const { return calendar_; }
    QLabel* calendarLabel() const { return calendarLabel_; }
    QLineEdit* codeField() const { return code_; }
    SwitchRow* buttonsSwitch() const { return buttonsSwitch_; }
    SwitchRow* codeSwitch() const { return codeSwitch_; }
    SwitchRow* presenceSwitch() const { return presenceSwitch_; }
    LightDarkPicker* themePicker() const { return themePicker_; }
    MaterialButton* copyButton() const { return copy_; }
    // The organisation panel while Microsoft 365 is chosen, else null.
    Ms365OrganisationPicker* organisationPicker() const { return picker_; }
    // The reason shown under the form when a hidden field keeps
    // "Enregistrer" disabled.
    QLabel* reasonLabel() const { return reason_; }

    QWidget* calendarSection() const { return calendarSection_; }
    QWidget* codeSection() const { return codeSection_; }
    QWidget* codeFieldSection() const { return codeFieldSection_; }

    // The Microsoft 365 credential (address, key) that would be saved; none
    // when there is none.
    std::optional<QPair<QString, QString>> ms365Account() const;

    // The duration saved: the field's whole number when it is 10 or more,
    // else 3600.
    qint64 durationSeconds() const;

    static QString hiddenCodeReason();

protected:
    bool canSave() const override;
    void refresh() override;
    void save() override;

private:
    void showOrganisationPicker(bool shown);
    void copyAddress();

    Json cfg_;
    bool showLogo_ = true;
    bool buttons_ = true;
    bool codeOn_ = false;
    bool presence_ = false;
    QString calendarChoice_;
    QString busyLabel_;
    QString theme_;
    std::optional<Ms365Connection> organisation_;
    std::optional<QString> storedConnectionId_;

    QLineEdit* name_;
    QLineEdit* role_;
    QLineEdit* service_;
    LightDarkPicker* themePicker_;
    QWidget* calendarSection_;
    QLabel* calendarLabel_ = nullptr;
    QLineEdit* calendar_;
    QWidget* ms365Section_;
    QVBoxLayout* pickerSlot_;
    QPointer<Ms365OrganisationPicker> picker_;
    SwitchRow* presenceSwitch_;
    QWidget* googleSection_;
    MaterialButton* copy_;
    SwitchRow* buttonsSwitch_;
    QWidget* codeSection_;
    SwitchRow* codeSwitch_;
    QWidget* codeFieldSection_;
    QLineEdit* code_;
    QLabel* reason_;
};
