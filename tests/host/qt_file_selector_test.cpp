#include "host/file_dialog_runner.h"
#include "host/qt_file_selector.h"
#include "host/run_task.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {
template <typename T>
T* shownTopLevel()
{
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* found = qobject_cast<T*>(widget); found && found->isVisible())
            return found;
    return nullptr;
}

// Runs `step` on the event loop as soon as a widget of type T is shown.
template <typename T>
void whenShown(std::function<void(T*)> step, int triesLeft = 250)
{
    QTimer::singleShot(20, [step, triesLeft] {
        if (T* widget = shownTopLevel<T>())
            step(widget);
        else if (triesLeft > 0)
            whenShown<T>(step, triesLeft - 1);
        else
            ADD_FAILURE() << "the expected window was never shown";
    });
}

// Types the names into the panel once it shows the folder's files (the
// panel's completion would otherwise rewrite the text as the listing arrives),
// then accepts.
void typeAndAccept(QFileDialog* dialog, const QString& folder, const QString& text, int triesLeft = 100)
{
    if (triesLeft == 100)
        dialog->setDirectory(folder);
    auto* model = dialog->findChild<QFileSystemModel*>();
    const int expected = int(QDir(folder).entryList(QDir::Files).size());
    if (model && model->rowCount(model->index(folder)) < expected && triesLeft > 0) {
        QTimer::singleShot(20, dialog, [=] { typeAndAccept(dialog, folder, text, triesLeft - 1); });
        return;
    }
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(text);
    static_cast<QDialog*>(dialog)->accept();
}

class QtFileSelectorTest : public ::testing::Test {
protected:
    QTemporaryDir dir_;
    QtFileSelector selector_;
    const QList<FileTypeGroup> groups_{{QStringLiteral("Programmes"), {QStringLiteral("vtprog")}},
                                       {QStringLiteral("Tableaux"), {QStringLiteral("xlsx"), QStringLiteral(".csv")}}};
};

TEST_F(QtFileSelectorTest, TheSavePanelOpensLargeEnoughForItsColumns)
{
    QSize minimum, size;
    QHeaderView::ResizeMode names = QHeaderView::Interactive;
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        minimum = dialog->minimumSize();
        size = dialog->size();
        if (auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView")))
            names = list->header()->sectionResizeMode(0);
        dialog->reject();
    });
    EXPECT_FALSE(runTask(selector_.saveFile(QStringLiteral("Accueil.vtprog"), groups_, QStringLiteral("vtprog"),
                                            QStringLiteral("Exporter le programme"))));
    EXPECT_EQ(minimum, FileDialogRunner::kMinimumSize);
    EXPECT_GE(size.width(), 720);
    EXPECT_GE(size.height(), 460);
    EXPECT_EQ(names, QHeaderView::Stretch) << "the names take the room left by the other columns";
}

TEST_F(QtFileSelectorTest, SaveAddsTheDefaultSuffixAndOffersTheGroups)
{
    whenShown<QFileDialog>([this](QFileDialog* dialog) {
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Exporter le programme"));
        EXPECT_EQ(dialog->nameFilters(),
                  (QStringList{QStringLiteral("Programmes (*.vtprog)"), QStringLiteral("Tableaux (*.xlsx *.csv)")}));
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(), QStringLiteral("Accueil.vtprog"));
        typeAndAccept(dialog, dir_.path(), QStringLiteral("export"));
    });
    const auto path = runTask(selector_.saveFile(QStringLiteral("Accueil.vtprog"), groups_, QStringLiteral("vtprog"),
                                                 QStringLiteral("Exporter le programme")));
    EXPECT_EQ(path, dir_.filePath(QStringLiteral("export.vtprog")));
}

TEST_F(QtFileSelectorTest, SaveAsksBeforeReplacingAFile)
{
    const QString existing = dir_.filePath(QStringLiteral("export.vtprog"));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    // The operator declines to replace: the panel stays open, then is cancelled.
    bool asked = false;
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        whenShown<QMessageBox>([&, dialog](QMessageBox* question) {
            asked = true;
            question->button(QMessageBox::No)->click();
            QTimer::singleShot(0, dialog, [dialog] {
                EXPECT_TRUE(dialog->isVisible());
                dialog->reject();
            });
        });
        typeAndAccept(dialog, dir_.path(), QStringLiteral("export.vtprog"));
    });
    EXPECT_EQ(runTask(selector_.saveFile({}, groups_, QStringLiteral("vtprog"), {})), std::nullopt);
    EXPECT_TRUE(asked);

    // The operator agrees to replace.
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        whenShown<QMessageBox>([](QMessageBox* question) { question->button(QMessageBox::Yes)->click(); });
        typeAndAccept(dialog, dir_.path(), QStringLiteral("export.vtprog"));
    });
    EXPECT_EQ(runTask(selector_.saveFile({}, groups_, QStringLiteral("vtprog"), {})), existing);
}

TEST_F(QtFileSelectorTest, OpensOneOrSeveralExistingFiles)
{
    for (const char* name : {"a.csv", "b.xlsx"}) {
        QFile file(dir_.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    whenShown<QFileDialog>([this](QFileDialog* dialog) {
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        dialog->selectNameFilter(QStringLiteral("Tableaux (*.xlsx *.csv)"));
        typeAndAccept(dialog, dir_.path(), QStringLiteral("a.csv"));
    });
    EXPECT_EQ(runTask(selector_.openFile(groups_, {})), dir_.filePath(QStringLiteral("a.csv")));

    whenShown<QFileDialog>([this](QFileDialog* dialog) {
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        dialog->selectNameFilter(QStringLiteral("Tableaux (*.xlsx *.csv)"));
        typeAndAccept(dialog, dir_.path(), QStringLiteral("\"a.csv\" \"b.xlsx\""));
    });
    EXPECT_EQ(runTask(selector_.openFiles(groups_, {})),
              (QStringList{dir_.filePath(QStringLiteral("a.csv")), dir_.filePath(QStringLiteral("b.xlsx"))}));

    whenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    EXPECT_EQ(runTask(selector_.openFile(groups_, {})), std::nullopt);
}
}  // namespace
