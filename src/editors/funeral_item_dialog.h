#pragma once

#include "editors/item_editor_dialog.h"

#include <QCoro/QCoroTask>

#include <optional>

class ListRow;
class MaterialButton;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QToolButton;

// The editor of a funeral-room item: the deceased person's photo, names and
// dates, the texts, and, each when switched on, the ceremony, a QR code and
// the room's occupancy management. While adding, it offers the reception
// screen's availability summary of all funeral rooms instead.
class FuneralItemDialog : public ItemEditorDialog {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultDuration = 30;

    static QCoro::Task<std::optional<PlaylistItem>> show(QWidget* context, std::optional<PlaylistItem> initial = {});
    using QWidget::show;

    explicit FuneralItemDialog(std::optional<PlaylistItem> initial, QWidget* parent = nullptr);

    // The text of a date button: the date as dd/MM/yyyy, or the placeholder
    // when the stored text is none, empty or not a date.
    static QString displayDate(const std::optional<QString>& stored, const QString& placeholder);
    // The text of the ceremony button: dd/MM/yyyy HH:mm, or "Choisir une date
    // et une heure".
    static QString displayDateTime(const std::optional<QString>& stored);

    const std::optional<QString>& photoPath() const { return photoPath_; }
    const std::optional<QString>& birthDate() const { return birthDate_; }
    const std::optional<QString>& deathDate() const { return deathDate_; }
    const std::optional<QString>& ceremonyDateTime() const { return ceremonyDateTime_; }

    ListRow* synthesisRow() const { return synthesis_; }
    QToolButton* photoSquare() const { return photoSquare_; }
    MaterialButton* photoButton() const { return photoButton_; }
    QLineEdit* firstNameField() const { return firstName_; }
    QLineEdit* lastNameField() const { return lastName_; }
    MaterialButton* birthButton() const { return birthButton_; }
    MaterialButton* deathButton() const { return deathButton_; }
    QPlainTextEdit* secondaryField() const { return secondary_; }
    QCheckBox* ceremonyBox() const { return ceremonyBox_; }
    MaterialButton* ceremonyButton() const { return ceremonyButton_; }
    QPlainTextEdit* locationField() const { return location_; }
    QCheckBox* qrBox() const { return qrBox_; }
    QLineEdit* qrLabelField() const { return qrLabel_; }
    QLineEdit* qrUrlField() const { return qrUrl_; }
    QCheckBox* occupancyBox() const { return occupancyBox_; }
    QPlainTextEdit* occupiedField() const { return occupied_; }
    QWidget* ceremonySection() const { return ceremonySection_; }
    QWidget* qrSection() const { return qrSection_; }
    QWidget* occupancySection() const { return occupancySection_; }

    QCoro::Task<void> pickPhoto();
    QCoro::Task<void> pickBirthDate();
    QCoro::Task<void> pickDeathDate();
    QCoro::Task<void> pickCeremonyDateTime();
    QCoro::Task<void> showSynthesis();

protected:
    bool canSave() const override;
    void refresh() override;
    void save() override;

private:
    QCoro::Task<void> pickDateOnly(std::optional<QString>* target);
    QLabel* addHeading(const QString& text);
    QPlainTextEdit* addMultiLine(const QString& label, const QString& hint, const QString& text, int lines);
    QCheckBox* addCheckBox(const QString& text, bool checked);

    std::optional<QString> photoPath_;
    std::optional<QString> birthDate_;
    std::optional<QString> deathDate_;
    std::optional<QString> ceremonyDateTime_;

    ListRow* synthesis_ = nullptr;
    QToolButton* photoSquare_;
    MaterialButton* photoButton_;
    QLineEdit* firstName_;
    QLineEdit* lastName_;
    MaterialButton* birthButton_;
    MaterialButton* deathButton_;
    QLineEdit* header_;
    QPlainTextEdit* secondary_;
    QCheckBox* ceremonyBox_;
    QWidget* ceremonySection_;
    MaterialButton* ceremonyButton_;
    QPlainTextEdit* location_;
    QCheckBox* qrBox_;
    QWidget* qrSection_;
    QLineEdit* qrLabel_;
    QLineEdit* qrUrl_;
    QCheckBox* occupancyBox_;
    QWidget* occupancySection_;
    QPlainTextEdit* occupied_;
};
