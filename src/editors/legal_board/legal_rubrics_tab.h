#pragma once

#include "models/legal_rubric.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>

class LazyRowList;
class LegalBoardEditorScreen;
class MaterialButton;

// "Rubriques": the board's rubrics as a list of top rubrics, each followed by
// its sub-folders, then the orphans; an entry is moved by dragging its handle
// (or with the arrow keys on the handle). Rubrics are added, edited and
// deleted through the editor's one change path. The lines are made only
// while they are in view, and a refresh makes again only the lines whose
// content changed.
class LegalRubricsTab : public QWidget {
    Q_OBJECT
public:
    explicit LegalRubricsTab(LegalBoardEditorScreen* editor);
    ~LegalRubricsTab() override;

    void refresh();

    // With neither argument: a new top rubric.
    QCoro::Task<void> editRubric(std::optional<LegalRubric> rubric, std::optional<QString> parentId = std::nullopt);
    QCoro::Task<void> deleteRubric(LegalRubric rubric);
    // Moves the top entry at `from` to `to`, `to` counted before the entry is
    // taken out (a drop between entries); rewrites the list in display order.
    void reorderTop(int from, int to);

    MaterialButton* newRubricButton() const { return newRubric_; }
    // The column of lines.
    LazyRowList* list() const { return list_; }
    // The line of a rubric, found by its id (null while it is not made).
    QWidget* rowOf(const QString& rubricId) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Lines;

    // The rubric's current state, when it is still on the board.
    std::optional<LegalRubric> current(const QString& rubricId) const;
    // Moves a top entry one place up (-1) or down (+1).
    void moveBy(const QString& rubricId, int delta);

    LegalBoardEditorScreen* editor_;
    std::unique_ptr<Lines> lines_;
    LazyRowList* list_;
    MaterialButton* newRubric_;
};
