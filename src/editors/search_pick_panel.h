#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <any>
#include <functional>
#include <optional>

class BusyButton;
class ListRow;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

// The search of an editor that finds one entry through an outside search
// service (a quote, a station, a place…): a text field under its label with a
// magnifier button beside it (named "Rechercher"), the failure or "nothing found" sentence in red under them, and
// the results, one row each, in a list at most 220 high that scrolls.
//
// - A search runs only on request: the button or Enter in the field, never
//   while typing. A blank query does nothing, and no second search starts
//   while one runs; meanwhile the button shows a small turning circle and is
//   disabled, and the previous results stay.
// - An answer replaces the results; an empty answer shows the editor's own
//   sentence instead of a list. A failure shows its French message (the
//   exception's what(); a reply the client could not read has a sentence of
//   its own) and leaves the results as they were.
// - The answer is applied only while the panel is still shown.
//
// The search function runs the query and returns the rows with what each
// stands for; it should own its client (a local object of the coroutine), so
// that nothing of the dialog is touched after its await.
class SearchPickPanel : public QWidget {
    Q_OBJECT
public:
    struct Result {
        QString title;
        QString subtitle;  // none shown when empty
        std::any value;
    };
    using Search = std::function<QCoro::Task<QList<Result>>(QString query)>;

    struct Options {
        QString label;
        QString hint;
        QString icon;          // the Material icon of each result row
        QString emptyMessage;  // shown when a search finds nothing
        int maxShown = 0;      // 0: every result
        bool focusWhenShown = false;
        // Off: the editor shows the error and the results its own way (a grid
        // of photos), following errorChanged() and resultsChanged().
        bool ownViews = true;
    };

    SearchPickPanel(Options options, Search search, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    QLabel* fieldLabel() const { return label_; }
    BusyButton* searchButton() const { return button_; }
    QLabel* errorLabel() const { return error_; }
    QScrollArea* resultsArea() const { return area_; }
    QList<ListRow*> resultRows() const { return rows_; }

    bool isBusy() const { return busy_; }
    const std::optional<QString>& error() const { return errorText_; }
    void setError(std::optional<QString> error);
    int resultCount() const { return int(results_.size()); }
    template <class T>
    T resultAt(int index) const
    {
        return std::any_cast<T>(results_.at(index).value);
    }
    void clearResults();
    void setLabel(const QString& label);

    // A red 12-point line for a failure (hidden), and showing a message in it
    // (none hides it); the message is also its accessible name.
    static QLabel* makeErrorLabel(QWidget* parent);
    static void showError(QLabel* label, const std::optional<QString>& error, bool visible = true);

    // Runs the search of the field's text (see above).
    QCoro::Task<void> search();

signals:
    // A result row was chosen; its value stays readable until the results
    // change.
    void picked(int index);
    // A search started or ended.
    void busyChanged(bool busy);
    void errorChanged();
    void resultsChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showResults();
    void setBusy(bool busy);

    Options options_;
    Search search_;
    QLabel* label_;
    QLineEdit* field_;
    BusyButton* button_;
    QLabel* error_;
    QScrollArea* area_;
    QVBoxLayout* list_;
    QList<ListRow*> rows_;
    QList<Result> results_;
    std::optional<QString> errorText_;
    bool busy_ = false;
};

// The pale blue card of a picked entry: its icon, its name, an optional line
// under it and a "Changer" button, which emits changeRequested().
class PickedCard : public QWidget {
    Q_OBJECT
public:
    PickedCard(const QString& icon, QWidget* parent = nullptr);
    void setEntry(const QString& title, const QString& subtitle = {});
    // On: the name stays on one line, cut with an ellipsis when too long.
    void setSingleLineTitle(bool on);
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    QWidget* changeButton() const { return change_; }
    // A widget in place of the icon (a photo's thumbnail).
    QLabel* iconLabel() const { return icon_; }

signals:
    void changeRequested();

private:
    QLabel* icon_;
    QLabel* title_;
    QLabel* subtitle_;
    QWidget* change_;
};
