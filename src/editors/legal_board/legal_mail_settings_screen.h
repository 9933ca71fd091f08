#pragma once

#include "editors/legal_board/legal_players_page.h"

class ChoiceChip;
class MaterialButton;
class QLineEdit;
class QPushButton;
class SegmentedChoice;

// "Envoi par e-mail des bornes": sends the town hall's mailbox settings
// (SMTP server, port, security, addresses, identifier, password) straight to
// the ticked players, sends a test e-mail from them, or erases the settings.
// Nothing is stored by the application. Settings that carry a password go to
// a player only after its "/info" id, not empty, matched the stored player's
// (a player stored or answering without an id gets nothing); the password is
// hidden unless shown on purpose and emptied after each sending.
class LegalMailSettingsScreen : public LegalPlayersPage {
    Q_OBJECT
public:
    // Pushes the page over `context`'s page; completes when it is left.
    static QCoro::Task<void> open(QWidget* context);

    explicit LegalMailSettingsScreen(QWidget* parent = nullptr);

    // The form's fields.
    QLineEdit* hostField() const { return host_; }
    QLineEdit* portField() const { return port_; }
    QLineEdit* fromField() const { return from_; }
    QLineEdit* usernameField() const { return username_; }
    QLineEdit* passwordField() const { return password_; }
    QLineEdit* fromNameField() const { return fromName_; }
    QLineEdit* replyToField() const { return replyTo_; }
    QLineEdit* testField() const { return test_; }
    QString security() const { return security_; }
    SegmentedChoice* securityChoice() const { return securityChoice_; }
    // The segment of "starttls" or "ssl".
    QPushButton* securitySegment(const QString& value) const;
    ChoiceChip* presetChip(int index) const { return presets_.value(index); }
    IconButton* revealButton() const { return reveal_; }
    MaterialButton* saveButton() const { return save_; }
    MaterialButton* testButton() const { return testButton_; }
    MaterialButton* clearButton() const { return clear_; }
    QLabel* presetNote() const { return presetNote_; }
    // The validation message shown under a field (empty when none).
    QString errorOf(QLineEdit* field) const;

    // The settings body, keys in the player's order.
    nlohmann::ordered_json settingsBody() const;

    QCoro::Task<void> save();
    QCoro::Task<void> sendTest();
    QCoro::Task<void> clear();

protected:
    QCoro::Task<std::optional<nlohmann::ordered_json>> readState(DeviceApi& api, Device device) override;
    QString stateLine(const nlohmann::ordered_json& state) const override;
    void stateRead(int index) override;
    void busyChanged() override;

private:
    void prefill(const nlohmann::ordered_json& state);
    void chooseSecurity(const QString& value);
    bool validate();
    void setError(QLineEdit* field, const QString& message);

    QLineEdit* host_;
    QLineEdit* port_;
    QLineEdit* from_;
    QLineEdit* username_;
    QLineEdit* password_;
    QLineEdit* fromName_;
    QLineEdit* replyTo_;
    QLineEdit* test_;
    QString security_ = QStringLiteral("starttls");
    bool prefilled_ = false;
    QList<ChoiceChip*> presets_;
    SegmentedChoice* securityChoice_;
    QLabel* presetNote_;
    IconButton* reveal_;
    MaterialButton* save_;
    MaterialButton* testButton_;
    MaterialButton* clear_;
};
