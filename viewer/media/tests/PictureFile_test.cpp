/*
 * Checks saving a picture to a file and the geometry of an enlarged copy. The save tests write
 * into a ScratchFolder and judge the result by reading the file back, or by the returned text,
 * which is empty on success and a message on failure. The geometry test touches no file and
 * compares CopyViewAt and CopyFrameShift with worked numbers.
 */
#include "viewer/media/PictureFile.h"

#include "viewer/model/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <QImageReader>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace viewer {
namespace {

// Red for x = 0..14 and white for x = 15..29, so a mirrored picture or swapped colour channels
// would not compare equal.
QImage TwoColours() {
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int x = 0; x < 15; ++x)
        for (int y = 0; y < 20; ++y) image.setPixel(x, y, qRgb(200, 0, 0));
    return image;
}

TEST(PictureFile, NameWithoutExtensionGetsBmp) {
    EXPECT_EQ(PictureFileName("/tmp/view"), "/tmp/view.bmp");
    // The dot in "run.1" belongs to a folder and must not count as an extension.
    EXPECT_EQ(PictureFileName("/tmp/run.1/view"), "/tmp/run.1/view.bmp");
    EXPECT_EQ(PictureFileName("/tmp/view.png"), "/tmp/view.png");
}

TEST(PictureFile, SavesInTheFormatOfItsExtension) {
    testing::ScratchFolder scratch;
    const QImage picture = TwoColours();
    // JPEG is lossy, so its case is not exact. An extension that names no picture format, as in
    // "view.dat", is expected to give a BMP.
    const struct {
        const char *name, *format;
        bool exact;
    } cases[] = {{"view.bmp", "bmp", true},
                 {"view.png", "png", true},
                 {"view.JPG", "jpeg", false},
                 {"view.dat", "bmp", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = scratch.Root() + c.name;
        ASSERT_EQ(SavePictureFile(picture, file), "");
        QImageReader reader(QString::fromStdString(file));
        EXPECT_EQ(reader.format().toStdString(), c.format);
        // Comparing two QImages also compares their pixel formats, and the reader may pick another
        // one than RGB32.
        const QImage back = reader.read().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(back.size(), picture.size());
        if (c.exact) {
            EXPECT_EQ(back, picture);
        } else {
            // The point (3, 3) lies well inside the red half, away from the edge at x = 15 where
            // JPEG mixes the colours.
            EXPECT_NEAR(qRed(back.pixel(3, 3)), 200, 20);
        }
    }
}

// A save that cannot be made says so, naming the file, and leaves an older file as it was.
TEST(PictureFile, FailedSaveNamesTheFileAndKeepsTheOldOne) {
    testing::ScratchFolder scratch;
    const std::string older = scratch.Root() + "view.bmp";
    std::ofstream(older) << "older picture";
    const std::string missing = scratch.Root() + "no/such/folder/view.bmp";
    const struct {
        std::string file;
        QImage picture;
        std::string error;
    } cases[] = {{missing, TwoColours(), "Can not write file " + missing + ": No such file or directory."},
                 {older, QImage(), "Can't save picture " + older + ": the picture is empty."}};
    for (const auto &c : cases)
        EXPECT_EQ(SavePictureFile(c.picture, c.file), c.error);
    std::ifstream in(older);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "older picture");

    const std::string locked = scratch.Root() + "locked/";
    std::filesystem::create_directory(locked);
    // Read and search rights still let is_empty list the folder, while new files in it are barred.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_exec);
    // A superuser can write in spite of the permissions; the failure can't be provoked then, so
    // the check is left out.
    if (::access(locked.c_str(), W_OK) != 0) {
        EXPECT_NE(SavePictureFile(TwoColours(), locked + "view.bmp"), "");
        // Not even a partial or temporary file may stay behind.
        EXPECT_TRUE(std::filesystem::is_empty(locked));
    }
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

// The copy keeps the picture point under the box's centre at its own centre.
TEST(PictureFile, EnlargedCopyKeepsTheCentre) {
    const struct {
        int percent;
        QSize size;
        double scale, offsetX, offsetY;
    } cases[] = {{100, {200, 100}, 2, 10, 20},
                 {200, {400, 200}, 4, 20, 40},
                 {400, {800, 400}, 8, 40, 80},
                 {50, {100, 50}, 1, 5, 10}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.percent);
        // Size, scale and offsets all grow by percent / 100: at 200 the scale 2 becomes 4 and the
        // offset 10 becomes 20.
        const CopyView view = CopyViewAt({200, 100}, 2, 10, 20, c.percent);
        EXPECT_EQ(view.size, c.size);
        EXPECT_DOUBLE_EQ(view.scale, c.scale);
        EXPECT_DOUBLE_EQ(view.offsetX, c.offsetX);
        EXPECT_DOUBLE_EQ(view.offsetY, c.offsetY);
    }
    EXPECT_EQ(CopyFrameShift({10, 21}, 100), QPoint(0, 0));
    EXPECT_EQ(CopyFrameShift({10, 21}, 200), QPoint(10, 21));
    // The shift is the point times (percent / 100 - 1): 10 * 3 = 30 and 21 * 3 = 63. Below 100
    // percent it turns negative.
    EXPECT_EQ(CopyFrameShift({10, 21}, 400), QPoint(30, 63));
    EXPECT_EQ(CopyFrameShift({10, 20}, 50), QPoint(-5, -10));
}

}  // namespace
}  // namespace viewer
