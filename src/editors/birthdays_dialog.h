#pragma once

#include "editors/item_editor_dialog.h"
#include "models/birthday_entry.h"

#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

class ListRow;
class MaterialButton;
class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

// The editor of a birthdays item (rawType "birthdays", or "round_birthdays"
// for a round screen): the people with their birthdays, how names and birth
// years appear, the message of the day, the weekend rule, the background and
// the duration. The list can be filled from a spreadsheet, a CSV file, a
// published sheet or pasted lines, and saved as a file to complete elsewhere.
class BirthdaysDialog : public ItemEditorDialog {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    static constexpr int kContentWidth = 480;
    static constexpr int kMessageMaxLength = 90;

    // Opens the editor over `context` on `initial` (none: a new item);
    // completes with the item saved, or none when cancelled.
    static QCoro::Task<std::optional<PlaylistItem>> show(QWidget* context, std::optional<PlaylistItem> initial,
                                                         bool round);
    using QWidget::show;

    BirthdaysDialog(std::optional<PlaylistItem> initial, bool round, QWidget* parent);

    bool isRound() const { return round_; }
    const QList<BirthdayEntry>& people() const { return people_; }
    bool weekend() const { return weekend_; }
    const QString& nameStyle() const { return nameStyle_; }
    const QString& yearStyle() const { return yearStyle_; }
    QColor background() const { return bg_; }

    // Opens the person editor on the person at `position`, or on a new
    // person; the result takes that place or is appended, then the list is
    // sorted again.
    QCoro::Task<void> edit(std::optional<qsizetype> position = std::nullopt);
    // Removes the person at `position` at once.
    void remove(qsizetype position);
    QCoro::Task<void> importList();
    QCoro::Task<void> exportList();

    MaterialButton* exportButton() const { return export_; }
    MaterialButton* importButton() const { return import_; }
    MaterialButton* addPersonButton() const { return addPerson_; }
    QLabel* countLabel() const { return count_; }
    QLabel* emptyLabel() const { return empty_; }
    QPlainTextEdit* messageField() const { return message_; }
    QList<ListRow*> personRows() const { return rows_; }

protected:
    bool canSave() const override;
    void refresh() override;
    void save() override;

private:
    void rebuildRows();
    QPixmap avatar(const BirthdayEntry& person);
    void snack(const QString& text);

    bool round_;
    Json cfg_;
    QList<BirthdayEntry> people_;
    bool weekend_ = true;
    QString nameStyle_;
    QString yearStyle_;
    QColor bg_;
    bool busy_ = false;

    MaterialButton* export_ = nullptr;
    MaterialButton* import_ = nullptr;
    MaterialButton* addPerson_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* empty_ = nullptr;
    QWidget* rowsBox_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QList<ListRow*> rows_;
    QHash<QString, QPixmap> photoAvatars_;  // by photo path
    QPlainTextEdit* message_ = nullptr;
    QLabel* messageCounter_ = nullptr;
};
