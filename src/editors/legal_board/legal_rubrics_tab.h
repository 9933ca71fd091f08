#pragma once

#include "models/legal_rubric.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class LegalBoardEditorScreen;
class MaterialButton;
class QVBoxLayout;

// "Rubriques": the board's rubrics as a list of top rubrics, each followed by
// its sub-folders, then the orphans; an entry is moved by dragging its handle
// (or with the arrow keys on the handle). Rubrics are added, edited and
// deleted through the editor's one change path.
class LegalRubricsTab : public QWidget {
    Q_OBJECT
public:
    explicit LegalRubricsTab(LegalBoardEditorScreen* editor);

    void refresh();

    // With neither argument: a new top rubric.
    QCoro::Task<void> editRubric(std::optional<LegalRubric> rubric, std::optional<QString> parentId = std::nullopt);
    QCoro::Task<void> deleteRubric(LegalRubric rubric);
    // Moves the top entry at `from` to `to`, `to` counted before the entry is
    // taken out (a drop between entries); rewrites the list in display order.
    void reorderTop(int from, int to);

    MaterialButton* newRubricButton() const { return newRubric_; }
    // The line of a rubric, found by its id (null when none is shown).
    QWidget* rowOf(const QString& rubricId) const;

private:
    LegalBoardEditorScreen* editor_;
    QVBoxLayout* listHost_;
    QWidget* list_ = nullptr;
    MaterialButton* newRubric_;
    QString focusAfterRefresh_;
};
