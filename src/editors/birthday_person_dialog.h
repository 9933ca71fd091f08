#pragma once

#include "models/birthday_entry.h"
#include "ui/message_dialog.h"
#include "ui/pending_work.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class IconButton;
class MaterialButton;
class QComboBox;
class QLabel;
class QLineEdit;

// The editor of one person of a birthdays list: first name, surname,
// department, photo, day and month, birth year. "OK" yields a new record;
// the list changes only through that result.
// What the operator types in it is unsaved work of the page that opened it.
class BirthdayPersonDialog : public MessageDialog, public TypedInputWork {
    Q_OBJECT
public:
    static constexpr int kContentWidth = 360;

    // Opens the editor over `parent` on `person` (none: a new person) and
    // completes with the person made, or none when cancelled.
    static QCoro::Task<std::optional<BirthdayEntry>> show(QWidget* parent, std::optional<BirthdayEntry> person);
    using QWidget::show;

    // A new person starts on today's day and month of the local clock.
    BirthdayPersonDialog(std::optional<BirthdayEntry> person, QWidget* parent);

    // The year typed: none unless a whole number after 1900, not after this
    // year.
    std::optional<int> yearValue() const;
    // "OK" is enabled while this holds.
    bool isValid() const;
    // The person the fields describe (only meaningful while valid).
    BirthdayEntry entry() const;
    const std::optional<BirthdayEntry>& result() const { return result_; }

    QLineEdit* nameField() const { return name_; }
    QLineEdit* lastField() const { return last_; }
    QLineEdit* teamField() const { return team_; }
    QLineEdit* yearField() const { return year_; }
    QComboBox* dayBox() const { return dayBox_; }
    QComboBox* monthBox() const { return monthBox_; }
    QLabel* avatar() const { return avatar_; }
    MaterialButton* photoButton() const { return photoButton_; }
    IconButton* removePhotoButton() const { return removePhoto_; }
    QLabel* dayWarning() const { return dayWarning_; }
    MaterialButton* okButton() const { return ok_; }
    const std::optional<QString>& photo() const { return photo_; }
    const std::optional<QString>& photoPath() const { return photoPath_; }

private:
    QLineEdit* addField(const QString& label, const QString& hint, const QString& text, int maxLength = 0);
    QCoro::Task<void> pickPhoto();
    void refresh();

    int day_;
    int month_;
    std::optional<QString> photo_;
    std::optional<QString> photoPath_;
    std::optional<BirthdayEntry> result_;
    bool picking_ = false;

    QWidget* column_;
    QLineEdit* name_;
    QLineEdit* last_;
    QLineEdit* team_;
    QLineEdit* year_;
    QLabel* yearCounter_;
    QComboBox* dayBox_;
    QComboBox* monthBox_;
    QLabel* avatar_;
    MaterialButton* photoButton_;
    IconButton* removePhoto_;
    QLabel* dayWarning_;
    MaterialButton* ok_;
};
