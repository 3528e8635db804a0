/*
 * Tests the AVI recording from the rate and size arithmetic up to whole files. Bitmaps are drawn
 * into a scratch folder, fed to WriteAviFile through a callback, and the result is read back with
 * ffprobe and ffmpeg, so the writer is judged by other programs and not by itself. Tests that need
 * those tools skip when they are absent. The failure tests need no tools: they look at the error
 * text and at what is left in the folder.
 */
#include "viewer/media/AVI.h"

#include "viewer/media/tests/AviProbe.h"
#include "viewer/model/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>

#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include <unistd.h>

namespace viewer {
namespace {

// Frames of the given size: the top half red, the bottom half blue, and the
// frame number as a grey level in a middle band, written as bitmap files.
std::vector<std::string> WriteFrames(const std::string &folder, QSize size, int count) {
    std::vector<std::string> paths;
    for (int n = 0; n < count; ++n) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QPainter painter(&image);
        painter.fillRect(0, 0, size.width(), size.height() / 2, Qt::red);
        // The painter has to let go of the image before it is saved.
        painter.end();
        paths.push_back(folder + "frame" + std::to_string(n) + ".bmp");
        EXPECT_TRUE(image.save(QString::fromStdString(paths.back()), "BMP"));
    }
    return paths;
}

AviFrameFileProc FromList(const std::vector<std::string> &paths) {
    // The list is captured by value because callers pass temporaries, such as
    // FromList({frames[0]}), that may be gone when the procedure is called. The empty string past
    // the end tells the writer that the frames are over.
    return [paths](int n) { return n < int(paths.size()) ? paths[std::size_t(n)] : std::string(); };
}

std::vector<std::string> FolderEntries(const std::string &folder) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

using testing::DecodedFrame;
using testing::KeyFrames;
using testing::Probe;

bool HaveFfmpeg() {
    return !QStandardPaths::findExecutable("ffprobe").isEmpty() &&
           !QStandardPaths::findExecutable("ffmpeg").isEmpty();
}

TEST(AVI, FrameRateIsTheExactFractionOfTheDelay) {
    // A delay of 0.35 s is 350 ms, and 1000 / 350 reduces to 20 / 7; 2.5 s gives 1000 / 2500 = 2 /
    // 5. Zero, negative and below-millisecond delays all fall back to 10 / 1.
    const struct {
        double delaySeconds;
        int num, den;
    } cases[] = {{0, 10, 1}, {0.0004, 10, 1}, {0.1, 10, 1}, {0.125, 8, 1}, {0.35, 20, 7},
                 {0.5, 2, 1}, {3, 1, 3},      {2.5, 2, 5},  {-1, 10, 1}};
    for (const auto &c : cases) {
        const AviRate rate = AviFrameRate(c.delaySeconds);
        EXPECT_EQ(rate.num, c.num) << c.delaySeconds;
        EXPECT_EQ(rate.den, c.den) << c.delaySeconds;
    }
}

TEST(AVI, BlockCodersGetTheAreaTrimmedToMultiplesOfFour) {
    // For the block coders 42 x 31 goes down to 40 x 28, and a width of 3 goes down to nothing.
    // The empty results are compared with a default QSize, which is -1 x -1, so a returned 0 x 40
    // would fail. Kind 7 is not a known one and keeps its area like an uncompressed recording.
    const struct {
        QSize area;
        std::uint16_t kind;
        QSize size;
    } cases[] = {{{42, 30}, AviUncompressed, {42, 30}}, {{42, 30}, AviMicrosoftVideo, {40, 28}},
                 {{42, 31}, AviCinepak, {40, 28}},      {{3, 40}, AviMicrosoftVideo, {}},
                 {{0, 10}, AviUncompressed, {}},        {{42, 30}, 7, {42, 30}}};
    for (const auto &c : cases) EXPECT_EQ(AviFrameSize(c.area, c.kind), c.size) << c.kind;
}

// Each kind read back by ffprobe and decoded by ffmpeg: codec, every frame,
// the trimmed size, the rate, and the picture the right way up.
TEST(AVI, EachCompressionKindReadsBack) {
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffprobe or ffmpeg not installed";
    testing::ScratchFolder scratch;
    // Neither 42 nor 30 is a multiple of 4, so a missing trim would show in the sizes read back.
    const auto frames = WriteFrames(scratch.Root(), {42, 30}, 6);
    const struct {
        std::uint16_t kind;
        const char *codec, *width, *height;
    } cases[] = {{AviUncompressed, "rawvideo", "42", "30"},
                 {AviMicrosoftVideo, "msvideo1", "40", "28"},
                 {AviCinepak, "cinepak", "40", "28"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.codec);
        const std::string file = scratch.Root() + c.codec + ".avi";
        std::string error;
        ASSERT_TRUE(WriteAviFile(file, c.kind, AviFrameRate(0.5), FromList(frames), &error)) << error;
        auto fields = Probe(file);
        // ffprobe's fields are compared as text; a field it did not print reads as an empty string
        // and fails the comparison.
        EXPECT_EQ(fields["codec_name"], c.codec);
        EXPECT_EQ(fields["nb_read_frames"], "6");
        EXPECT_EQ(fields["width"], c.width);
        EXPECT_EQ(fields["height"], c.height);
        EXPECT_EQ(fields["r_frame_rate"], "2/1");
        // Uncompressed frames do not depend on one another, so all six must be key frames. The
        // other kinds are not held to this.
        if (c.kind == AviUncompressed) {
            EXPECT_EQ(KeyFrames(file), 6);
        }

        const QImage first = DecodedFrame(file, 0);
        ASSERT_FALSE(first.isNull());
        // The points lie near the top and bottom edges, far from the colour change at row 15. A
        // picture stored upside down would swap them. The wide limits leave room for lossy coding
        // and colour conversion.
        const QColor top = first.pixelColor(4, 2), bottom = first.pixelColor(4, first.height() - 3);
        EXPECT_GT(top.red(), 200);
        EXPECT_LT(top.blue(), 60);
        EXPECT_GT(bottom.blue(), 200);
        EXPECT_LT(bottom.red(), 60);
    }
}

TEST(AVI, SlowAndZeroDelaysKeepTheirRate) {
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffprobe or ffmpeg not installed";
    testing::ScratchFolder scratch;
    const auto frames = WriteFrames(scratch.Root(), {8, 8}, 2);
    const struct {
        double delay;
        const char *rate;
    } cases[] = {{0, "10/1"}, {3, "1/3"}};
    for (const auto &c : cases) {
        // Both rounds use one name, so the second recording also has to replace a finished file.
        const std::string file = scratch.Root() + "rate.avi";
        std::string error;
        ASSERT_TRUE(WriteAviFile(file, AviUncompressed, AviFrameRate(c.delay), FromList(frames), &error))
            << error;
        EXPECT_EQ(Probe(file)["r_frame_rate"], c.rate) << c.delay;
    }
}

// A failed recording leaves neither a partial file nor a temporary one, and an
// older file of the same name keeps its bytes.
TEST(AVI, FailedWritesLeaveNoFileAndKeepTheOldOne) {
    testing::ScratchFolder scratch;
    const std::string root = scratch.Root();
    auto frames = WriteFrames(root, {16, 16}, 3);
    // The prefix makes this picture "bigframe0.bmp", so it does not overwrite "frame0.bmp". Being
    // 20 wide after three frames of 16, it makes the recording fail only once frames have been
    // accepted.
    frames.push_back(WriteFrames(root + "big", {20, 16}, 1).front());
    const std::string notAPicture = root + "broken.bmp";
    std::ofstream(notAPicture) << "BM but no bitmap";
    const std::string target = root + "movie.avi";
    std::ofstream(target) << "older movie";
    // Listed after the input pictures and the older movie are in place, so a leftover temporary
    // would appear as an extra name.
    const auto before = FolderEntries(root);

    const struct {
        const char *name;
        std::vector<std::string> frames;
        const char *says;
    } cases[] = {
        {"size changes", frames, "differs in size from the first frame"},
        {"unreadable frame", {frames[0], notAPicture}, "can't read the picture"},
        {"unreadable first frame", {notAPicture}, "can't read the picture"},
        {"no frames", {}, "no frames were recorded"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(WriteAviFile(target, AviUncompressed, {2, 1}, FromList(c.frames), &error));
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // text begins with the target's name.
        EXPECT_EQ(error.rfind("Can't write AVI file " + target + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(FolderEntries(root), before);
        std::ifstream old(target);
        std::string text;
        std::getline(old, text);
        EXPECT_EQ(text, "older movie");
    }

    std::string error;
    // Here the picture is readable and the folder is missing, so the failure comes from the output
    // side; the error must still name the file asked for.
    EXPECT_FALSE(WriteAviFile(root + "no/such/folder/movie.avi", AviUncompressed, {2, 1},
                              FromList({frames[0]}), &error));
    EXPECT_EQ(error.rfind("Can't write AVI file " + root + "no/such/folder/movie.avi: ", 0), 0u)
        << error;
}

TEST(AVI, ReadOnlyFolderFails) {
    testing::ScratchFolder scratch;
    const auto frames = WriteFrames(scratch.Root(), {16, 16}, 2);
    const std::string locked = scratch.Root() + "locked/";
    std::filesystem::create_directory(locked);
    // Read and search rights stay, so FolderEntries can still list the folder; only creating files
    // in it is denied.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_exec);
    // A privileged user can write despite the mode bits, and then the failure expected below would
    // not happen.
    if (::access(locked.c_str(), W_OK) == 0) GTEST_SKIP() << "running with rights over read-only folders";
    std::string error;
    EXPECT_FALSE(WriteAviFile(locked + "movie.avi", AviCinepak, {2, 1}, FromList(frames), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(FolderEntries(locked).empty());
    // Write permission is given back so that the folder can be cleaned up afterwards.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

TEST(AVI, WriterRefusesFramesSmallerThanTheArea) {
    testing::ScratchFolder scratch;
    AviWriter writer;
    ASSERT_TRUE(writer.Open(scratch.Root() + "w.avi", AviMicrosoftVideo, {10, 1}, {16, 16}))
        << writer.Error();
    // An image larger than the 16 x 16 area is accepted, while one only 12 wide is refused
    // although its height fits.
    EXPECT_TRUE(writer.AddFrame(QImage(20, 20, QImage::Format_RGB32)));
    EXPECT_FALSE(writer.AddFrame(QImage(12, 16, QImage::Format_RGB32)));
    EXPECT_NE(writer.Error().find("smaller"), std::string::npos);
    // One good frame was written before the refusal, yet the failure sticks: Finish must return
    // false and leave neither the movie nor its temporary.
    EXPECT_FALSE(writer.Finish());
    EXPECT_TRUE(FolderEntries(scratch.Root()).empty());

    // The width of 18 is not a multiple of 4, so it does not suit Cinepak; Open must return false
    // and leave the folder empty.
    EXPECT_FALSE(writer.Open(scratch.Root() + "w.avi", AviCinepak, {10, 1}, {18, 16}));
    EXPECT_TRUE(FolderEntries(scratch.Root()).empty());
}

}  // namespace
}  // namespace viewer
