#pragma once

#include <QWidget>

class ChoiceChip;
class LegalBoardEditorScreen;
class MaterialButton;
class LegalChoiceButton;
class QAbstractButton;
class QLabel;
class SwitchRow;

// "Réglages": how the board behaves on the public touch screen (return to
// the home screen, idle mode and its message, what happens after a
// document's last day, the e-mail button) and the way to the players' mail
// settings and outage alerts pages.
class LegalSettingsTab : public QWidget {
    Q_OBJECT
public:
    explicit LegalSettingsTab(LegalBoardEditorScreen* editor);

    void refresh();

    ChoiceChip* returnChip(int seconds) const;
    ChoiceChip* idleChip(int minutes) const;
    ChoiceChip* loopChip(bool loop) const { return loop ? loopOn_ : loopOff_; }
    QAbstractButton* expiryTile(bool keep) const;
    SwitchRow* emailSwitch() const { return email_; }
    MaterialButton* mailButton() const { return mailButton_; }
    MaterialButton* alertsButton() const { return alertsButton_; }
    QWidget* idleControls() const { return idleBox_; }
    QLabel* loopNote() const { return loopNote_; }
    QLabel* idleCounter() const { return counter_; }

private:
    LegalBoardEditorScreen* editor_;
    QList<std::pair<int, ChoiceChip*>> returnChips_;
    QList<std::pair<int, ChoiceChip*>> idleChips_;
    QWidget* idleBox_;
    ChoiceChip* loopOff_;
    ChoiceChip* loopOn_;
    QLabel* loopNote_;
    QLabel* counter_;
    LegalChoiceButton* autoTile_;
    LegalChoiceButton* keepTile_;
    SwitchRow* email_;
    QWidget* mailBox_;
    MaterialButton* mailButton_;
    MaterialButton* alertsButton_;
};
