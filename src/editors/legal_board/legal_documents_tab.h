#pragma once

#include "models/legal_document.h"
#include "models/legal_rubric.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

class LegalBoardEditorScreen;
class MaterialButton;
class QLabel;
class QVBoxLayout;

// "Documents": one folder per rubric with its documents, their display
// periods, sizes and states at the current time; depositing, editing,
// withdrawing and purging documents, and a search by title that ignores case
// and French accents. The search field belongs to the editor and outlives
// every rebuild of the folders.
class LegalDocumentsTab : public QWidget {
    Q_OBJECT
public:
    explicit LegalDocumentsTab(LegalBoardEditorScreen* editor);

    void refresh();

    QCoro::Task<void> addDocument(std::optional<QString> rubricId = std::nullopt);
    QCoro::Task<void> editDocument(LegalDocument document);
    QCoro::Task<void> deleteDocument(LegalDocument document);
    QCoro::Task<void> deleteExpired();

    MaterialButton* depositButton() const { return deposit_; }
    MaterialButton* toggleAllButton() const { return toggleAll_; }
    MaterialButton* purgeButton() const { return purge_; }
    QLabel* noMatchLabel() const { return noMatch_; }
    QWidget* folders() const { return folders_; }

private:
    LegalBoardEditorScreen* editor_;
    MaterialButton* deposit_;
    MaterialButton* toggleAll_;
    MaterialButton* purge_;
    QLabel* noMatch_;
    QVBoxLayout* foldersHost_;
    QWidget* folders_ = nullptr;
};
