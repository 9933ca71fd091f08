#pragma once

#include "models/legal_board_config.h"
#include "ui/message_dialog.h"
#include "ui/pending_work.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class LegalIconTile;
class MaterialButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// The dialog that makes or changes one rubric: name, précision, place on the
// board, pictogram or own picture with its background, colour and default
// duration. While a new rubric's name is typed it proposes a pictogram and a
// colour. It changes nothing itself, except that a picture picked in it is
// entered in the board's files at once by the picking action.
// What the operator types in it is unsaved work of the page that opened it.
class LegalRubricDialog : public MessageDialog, public TypedInputWork {
    Q_OBJECT
public:
    using PickImage = std::function<QCoro::Task<std::optional<QString>>()>;

    // `files` is the board's own map (read at each refresh, never changed
    // here); `candidateParents` the rubrics it may go into.
    LegalRubricDialog(QWidget* parent, std::optional<LegalRubric> rubric, const LegalFileMap* files,
                      PickImage pickImage, QList<LegalRubric> candidateParents, bool hasChildren,
                      std::optional<QString> proposedParentId);

    // Opens the dialog and completes with the new or changed rubric, or none.
    static QCoro::Task<std::optional<LegalRubric>> show(QWidget* parent, std::optional<LegalRubric> rubric,
                                                        const LegalFileMap* files, PickImage pickImage,
                                                        QList<LegalRubric> candidateParents, bool hasChildren,
                                                        std::optional<QString> proposedParentId);

    // The rubric the dialog gives back now (none while the name is blank).
    std::optional<LegalRubric> result() const;

    QLineEdit* nameField() const { return name_; }
    QLineEdit* subtitleField() const { return subtitle_; }
    QComboBox* placeList() const { return place_; }
    MaterialButton* confirmButton() const { return confirm_; }
    QString picto() const { return picto_; }
    QString color() const { return color_; }
    QString duration() const { return duration_; }
    std::optional<QString> iconFile() const { return iconFile_; }
    std::optional<QString> parentId() const { return parentId_; }

    void done(int result) override;

private:
    void onNameChanged(const QString& text);
    QCoro::Task<void> pickCustomDuration();
    QCoro::Task<void> pickOwnImage();
    void refresh();

    std::optional<LegalRubric> rubric_;
    const LegalFileMap* files_;
    PickImage pickImage_;
    QList<LegalRubric> candidates_;
    bool hasChildren_;

    QString picto_;
    std::optional<QString> iconFile_;
    QString iconBg_;
    QString color_;
    QString duration_;
    bool pictoChosen_;
    std::optional<QString> parentId_;

    QLineEdit* name_;
    QLineEdit* subtitle_;
    QComboBox* place_;
    QLabel* placeNote_;
    QLabel* iconHeading_;
    QVBoxLayout* iconPreviewBox_;
    QWidget* dynamic_ = nullptr;
    QVBoxLayout* dynamicHost_;
    MaterialButton* confirm_;
};
