#pragma once

#include "editors/item_editor_dialog.h"
#include "models/birthday_entry.h"
#include "models/birthdays_settings.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

class BirthdayPeopleModel;
class BirthdayPeopleView;
class LimitedTextEdit;
class ListRow;
class MaterialButton;
class QLabel;
class QPlainTextEdit;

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
    // completes with the item saved, or none when cancelled. A stored list
    // is read off the window's thread before the editor shows.
    static QCoro::Task<std::optional<PlaylistItem>> show(QWidget* context, std::optional<PlaylistItem> initial,
                                                         bool round);
    using QWidget::show;

    BirthdaysDialog(std::optional<PlaylistItem> initial, bool round, QWidget* parent);

    bool isRound() const { return round_; }
    const QList<BirthdayEntry>& people() const;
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
    // True while an import is being merged into the list: the list takes no
    // other change meanwhile.
    bool isMerging() const { return merging_; }
    // True from "Enregistrer" until the item is made (off the window's
    // thread, a long list taking a while).
    bool isSaving() const { return saving_; }
    QCoro::Task<void> importList();
    QCoro::Task<void> exportList();

    MaterialButton* exportButton() const { return export_; }
    MaterialButton* importButton() const { return import_; }
    MaterialButton* addPersonButton() const { return addPerson_; }
    QLabel* countLabel() const { return count_; }
    QLabel* emptyLabel() const { return empty_; }
    QPlainTextEdit* messageField() const;
    // The people as a list model, and the rows that show it: only the rows
    // in view (and a few around them) exist as widgets.
    BirthdayPeopleModel* peopleModel() const { return model_; }
    BirthdayPeopleView* peopleView() const { return view_; }
    QList<ListRow*> personRows() const;

protected:
    // What the editor opens on: the stored settings map and what it holds.
    struct Stored {
        Json cfg;
        BirthdaysSettings settings;
    };
    static Stored readStored(const std::optional<PlaylistItem>& initial);
    BirthdaysDialog(std::optional<PlaylistItem> initial, bool round, QWidget* parent, Stored stored);

    bool canSave() const override;
    void refresh() override;
    void save() override;

private:
    void snack(const QString& text);
    QCoro::Task<void> saveInBackground();

    bool round_;
    std::shared_ptr<const Json> cfg_;  // as read, shared with the save's worker
    BirthdayPeopleModel* model_;
    bool weekend_ = true;
    QString nameStyle_;
    QString yearStyle_;
    QColor bg_;
    bool busy_ = false;
    bool merging_ = false;
    bool saving_ = false;

    MaterialButton* export_ = nullptr;
    MaterialButton* import_ = nullptr;
    MaterialButton* addPerson_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* empty_ = nullptr;
    BirthdayPeopleView* view_ = nullptr;
    LimitedTextEdit* message_ = nullptr;
    QLabel* messageCounter_ = nullptr;
};
