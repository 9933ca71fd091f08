#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

class ChoiceChip;
class LegalBoardEditorScreen;
class MaterialButton;
class QComboBox;
class QLabel;
class SwitchRow;

// "Mise en page": the top banner (commune, title, logo, clock, weather with
// its city check), the bottom banner (ticker: none, a news feed or the town
// hall's text) and the background (colour and photo). Its text fields are
// the editor's own long-lived fields; everything else changes the board
// through the editor's one change path.
class LegalLayoutTab : public QWidget {
    Q_OBJECT
public:
    explicit LegalLayoutTab(LegalBoardEditorScreen* editor);

    void refresh();
    QCoro::Task<void> checkWeatherCity();

    MaterialButton* logoButton() const { return logoButton_; }
    MaterialButton* logoRemove() const { return logoRemove_; }
    QLabel* logoPreview() const { return logoPreview_; }
    SwitchRow* clockSwitch() const { return clock_; }
    SwitchRow* weatherSwitch() const { return weather_; }
    MaterialButton* checkButton() const { return check_; }
    QLabel* weatherNote() const { return weatherNote_; }
    ChoiceChip* tickerChip(const QString& mode) const;
    QComboBox* feedList() const { return feedList_; }
    QLabel* feedAddress() const { return feedAddress_; }
    QWidget* swatch(const QString& hex) const;
    MaterialButton* photoButton() const { return photoButton_; }
    MaterialButton* photoRemove() const { return photoRemove_; }
    QLabel* photoPreview() const { return photoPreview_; }

private:
    QCoro::Task<void> pickLogo();
    QCoro::Task<void> pickPhoto();
    void chooseFeed(int index);

    LegalBoardEditorScreen* editor_;
    QLabel* logoPreview_;
    MaterialButton* logoButton_;
    MaterialButton* logoRemove_;
    SwitchRow* clock_;
    SwitchRow* weather_;
    QWidget* weatherRow_;
    MaterialButton* check_;
    QLabel* weatherNote_;
    QList<std::pair<QString, ChoiceChip*>> tickerChips_;
    QWidget* feedBox_;
    QComboBox* feedList_;
    QWidget* customFeedBox_;
    QLabel* feedAddress_;
    QWidget* tickerTextBox_;
    QList<std::pair<QString, QWidget*>> swatches_;
    QLabel* photoPreview_;
    MaterialButton* photoButton_;
    MaterialButton* photoRemove_;
    // The stored files the previews show: a stored copy never changes, so a
    // preview is read from its file only when the file shown changes.
    QString logoShown_;
    QString photoShown_;
};
