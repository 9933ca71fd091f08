#pragma once

#include "editors/legal_board/legal_players_page.h"

#include <QSet>
#include <QTime>

#include <chrono>

class ChoiceChip;
class MaterialButton;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SwitchRow;

// "Alertes en cas de panne": sets, player by player, whether the maker's
// site e-mails up to three addresses when a player falls silent, with the
// site name, the delay and the watching hours. The settings go straight to
// the ticked players; nothing is stored by the application.
class LegalAlertsScreen : public LegalPlayersPage {
    Q_OBJECT
public:
    static QCoro::Task<void> open(QWidget* context, QString communeName);

    explicit LegalAlertsScreen(QString communeName, QWidget* parent = nullptr);

    QPlainTextEdit* addressesField() const { return addresses_; }
    QLineEdit* siteField() const { return site_; }
    SwitchRow* copySwitch() const { return copy_; }
    SwitchRow* aroundTheClockSwitch() const { return allDay_; }
    QPushButton* fromButton() const { return fromButton_; }
    QPushButton* toButton() const { return toButton_; }
    ChoiceChip* delayChip(int minutes) const;
    ChoiceChip* dayChip(int day) const { return days_.value(day - 1); }
    MaterialButton* saveButton() const { return save_; }
    MaterialButton* cutButton() const { return cut_; }

    int delayMin() const { return delayMin_; }
    bool aroundTheClock() const { return aroundTheClock_; }
    QTime from() const { return from_; }
    QTime to() const { return to_; }
    QSet<int> watchedDays() const { return watched_; }

    // The alert addresses as typed, split on white space, commas and
    // semicolons.
    QStringList emailList() const;
    nlohmann::ordered_json body(bool enabled) const;
    QCoro::Task<void> send(bool enabled);

    // Tests: the pause before the players are read again after a sending.
    static void setRefreshPauseForTesting(std::optional<std::chrono::milliseconds> pause);

protected:
    QCoro::Task<std::optional<nlohmann::ordered_json>> readState(DeviceApi& api, Device device) override;
    QString stateLine(const nlohmann::ordered_json& state) const override;
    void stateRead(int index) override;
    void busyChanged() override;

private:
    void prefill(const nlohmann::ordered_json& state);
    void refreshForm();
    QCoro::Task<void> pickTime(bool start);

    QPlainTextEdit* addresses_;
    QLineEdit* site_;
    SwitchRow* copy_;
    SwitchRow* allDay_;
    QWidget* hours_;
    QPushButton* fromButton_;
    QPushButton* toButton_;
    QList<std::pair<int, ChoiceChip*>> delays_;
    QList<ChoiceChip*> days_;
    MaterialButton* save_;
    MaterialButton* cut_;

    int delayMin_ = 15;
    bool aroundTheClock_ = false;
    QTime from_ = QTime(7, 0);
    QTime to_ = QTime(20, 0);
    QSet<int> watched_{1, 2, 3, 4, 5, 6, 7};
    bool copyVorlane_ = false;
    bool prefilled_ = false;
};
