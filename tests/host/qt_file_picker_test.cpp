#include "host/picked_image_scaler.h"
#include "host/qt_file_picker.h"
#include "host/run_task.h"

#include <QApplication>
#include <QFile>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
QFileDialog* openDialog()
{
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// Types the names once the panel lists the folder's files (its completion
// would otherwise rewrite the text as the listing arrives), then accepts.
void typeAndAccept(QFileDialog* dialog, const QString& folder, const QString& text, int triesLeft = 100)
{
    auto* model = dialog->findChild<QFileSystemModel*>();
    const int expected = int(QDir(folder).entryList(QDir::Files).size());
    if (model && model->rowCount(model->index(folder)) < expected && triesLeft > 0) {
        QTimer::singleShot(20, dialog, [=] { typeAndAccept(dialog, folder, text, triesLeft - 1); });
        return;
    }
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(text);
    static_cast<QDialog*>(dialog)->accept();
}

// Answers the file dialog that the picker opens: chooses the named files of
// `folder`, or cancels when `names` is empty.
void answerDialog(const QString& folder, const QStringList& names)
{
    QTimer::singleShot(0, [folder, names] {
        QFileDialog* dialog = openDialog();
        ASSERT_NE(dialog, nullptr) << "no file dialog is shown";
        EXPECT_NE(dialog->windowModality(), Qt::NonModal);
        if (names.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->setDirectory(folder);
        QStringList quoted;
        for (const QString& name : names)
            quoted << QLatin1Char('"') + name + QLatin1Char('"');
        typeAndAccept(dialog, folder, names.size() == 1 ? names.first() : quoted.join(QLatin1Char(' ')));
    });
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QImage picture(int w, int h, bool transparent = false)
{
    QImage image(w, h, transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(transparent ? QColor(200, 10, 10, 100) : QColor(20, 120, 200));
    return image;
}

class QtFilePickerTest : public ::testing::Test {
protected:
    QTemporaryDir dir_;
    QtFilePicker picker_;
};

TEST_F(QtFilePickerTest, PicksSeveralFilesThroughANonBlockingDialog)
{
    writeFile(dir_.filePath(QStringLiteral("a.mp4")), "12345");
    writeFile(dir_.filePath(QStringLiteral("b.jpg")), "123");
    answerDialog(dir_.path(), {QStringLiteral("a.mp4"), QStringLiteral("b.jpg")});

    PickFilesOptions options;
    options.type = PickFileType::Media;
    options.allowMultiple = true;
    options.dialogTitle = QStringLiteral("Ajouter des médias");
    const QList<PickedFile> files = runTask(picker_.pickFiles(options));

    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].name, QStringLiteral("a.mp4"));
    EXPECT_EQ(files[0].size, 5);
    EXPECT_EQ(files[0].path, dir_.filePath(QStringLiteral("a.mp4")));
    EXPECT_EQ(files[1].name, QStringLiteral("b.jpg"));
    EXPECT_EQ(files[1].size, 3);
    // The dialog is deleted once answered.
    QTest::qWait(10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(openDialog(), nullptr);
}

TEST_F(QtFilePickerTest, CancelGivesNothing)
{
    answerDialog(dir_.path(), {});
    EXPECT_TRUE(runTask(picker_.pickFiles({})).isEmpty());
    answerDialog(dir_.path(), {});
    EXPECT_EQ(runTask(picker_.pickImage({})), std::nullopt);
}

TEST_F(QtFilePickerTest, ClosingTheWindowUnderTheDialogEndsThePick)
{
    auto* window = new QWidget;
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTimer::singleShot(0, [window] {
        QFileDialog* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->parentWidget(), window);
        delete window;  // takes the dialog with it
    });
    EXPECT_TRUE(runTask(picker_.pickFiles({})).isEmpty());
}

TEST_F(QtFilePickerTest, FiltersFollowTheKindOfFile)
{
    PickFilesOptions options;
    EXPECT_TRUE(QtFilePicker::nameFilters(options).isEmpty());
    options.type = PickFileType::Custom;
    options.allowedExtensions = {QStringLiteral("pdf"), QStringLiteral(".PNG")};
    EXPECT_EQ(QtFilePicker::nameFilters(options), QStringList{QStringLiteral("Fichiers (*.pdf *.PNG)")});
    options.type = PickFileType::Image;
    ASSERT_EQ(QtFilePicker::nameFilters(options).size(), 1);
    EXPECT_TRUE(QtFilePicker::nameFilters(options).first().contains(QStringLiteral("*.jpg")));
    EXPECT_FALSE(QtFilePicker::nameFilters(options).first().contains(QStringLiteral("*.mp4")));
}

TEST_F(QtFilePickerTest, PickedImageIsScaledIntoACopy)
{
    const QString original = dir_.filePath(QStringLiteral("Photo.png"));
    ASSERT_TRUE(picture(800, 600).save(original));
    answerDialog(dir_.path(), {QStringLiteral("Photo.png")});
    PickImageOptions options;
    options.maxWidth = 400;
    options.imageQuality = 80;
    const std::optional<PickedFile> picked = runTask(picker_.pickImage(options));
    ASSERT_TRUE(picked.has_value());
    EXPECT_NE(picked->path, original);
    EXPECT_EQ(picked->name, QStringLiteral("Photo.jpg"));
    QImageReader reader(picked->path);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    EXPECT_EQ(reader.size(), QSize(400, 300));
    EXPECT_EQ(picked->size, QFileInfo(picked->path).size());
    QFile::remove(picked->path);
}

struct ScaleCase {
    const char* label;
    QSize source;
    bool transparent;
    std::optional<int> maxWidth, maxHeight, quality;
    bool copied;
    QSize size;
    QByteArray format;
};

TEST_F(QtFilePickerTest, ImageScalingRules)
{
    const std::vector<ScaleCase> cases{
        {"nothing asked", {800, 600}, false, {}, {}, {}, false, {800, 600}, "png"},
        {"already fits", {800, 600}, false, 1000, 1000, {}, false, {800, 600}, "png"},
        {"width limit", {800, 600}, false, 200, {}, {}, true, {200, 150}, "jpeg"},
        {"height limit", {800, 600}, false, {}, 150, {}, true, {200, 150}, "jpeg"},
        {"both limits, tighter one wins", {800, 600}, false, 400, 150, {}, true, {200, 150}, "jpeg"},
        {"quality alone re-encodes at full size", {800, 600}, false, {}, {}, 50, true, {800, 600}, "jpeg"},
        {"never enlarged", {100, 50}, false, 400, 400, 90, true, {100, 50}, "jpeg"},
        {"transparency kept without quality", {400, 400}, true, 100, {}, {}, true, {100, 100}, "png"},
    };
    for (const ScaleCase& c : cases) {
        const QString source = dir_.filePath(QStringLiteral("source.png"));
        ASSERT_TRUE(picture(c.source.width(), c.source.height(), c.transparent).save(source));
        const QString out = dir_.filePath(QStringLiteral("out"));
        const QString result = PickedImageScaler::scaledCopy(source, {c.maxWidth, c.maxHeight, c.quality}, out);
        EXPECT_EQ(result != source, c.copied) << c.label;
        QImageReader reader(result);
        EXPECT_EQ(reader.size(), c.size) << c.label;
        EXPECT_EQ(reader.format(), c.format) << c.label;
        if (c.copied) {
            EXPECT_TRUE(result.startsWith(out + QLatin1Char('/'))) << c.label;
        }
    }

    // A file that is not an image is handed back as it is.
    const QString notImage = dir_.filePath(QStringLiteral("fake.jpg"));
    writeFile(notImage, "not an image");
    EXPECT_EQ(PickedImageScaler::scaledCopy(notImage, {100, {}, 50}, dir_.filePath(QStringLiteral("out"))), notImage);
}
}  // namespace
