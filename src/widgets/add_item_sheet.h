#pragma once

#include "widgets/add_item_catalogue.h"
#include "widgets/add_item_choice.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QAction;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// The content of the add-item sheet: a title, a search field and the
// catalogue (round or ordinary) by category, one category open at a time.
// While the search field holds text, the matching entries replace the
// categories. Choosing an entry emits chosen().
//
// Lines are buttons named "addItemCategory" (property "categoryKey") and
// "addItemEntry" (property "choice", the AddItemChoice as an int); their
// accessible name is their title.
class AddItemSheet : public QWidget {
    Q_OBJECT
public:
    explicit AddItemSheet(bool round, QWidget* parent = nullptr);
    ~AddItemSheet() override;

    bool isRound() const { return round_; }
    const QList<AddItemCategory>& categories() const { return AddItemCatalogue::of(round_); }
    std::optional<QString> openCategory() const { return open_; }

    QLineEdit* searchField() const { return search_; }
    QAction* clearAction() const { return clear_; }
    // The lines shown now, top to bottom.
    QList<QAbstractButton*> categoryLines() const;
    QList<QAbstractButton*> entryLines() const;
    // "Aucun module ne correspond.", shown only for a search that finds nothing.
    QLabel* noMatchLabel() const { return noMatch_; }
    QLabel* noteLabel() const { return note_; }

    // The category last opened or closed in an ordinary sheet, for the whole
    // run of the application (none at start).
    static std::optional<QString>& lastOpenCategory();

signals:
    void chosen(AddItemChoice choice);

private:
    void rebuild();
    void toggleCategory(const QString& key);
    QAbstractButton* addEntryLine(const AddItemEntry& entry, const QColor& color, bool indent);

    bool round_;
    std::optional<QString> open_;
    QLineEdit* search_;
    QAction* clear_;
    QWidget* lines_;
    QVBoxLayout* linesLayout_;
    QLabel* noMatch_;
    QLabel* note_;
};

// Opens the add-item sheet (the round catalogue when `round`) over the window
// of `context`; completes with the chosen entry, or none when dismissed.
QCoro::Task<std::optional<AddItemChoice>> showAddItemSheet(QWidget* context, bool round);
