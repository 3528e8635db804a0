/*
 * Turns a sequence of pictures into an AVI file and can stamp a name onto a picture's corner. The
 * AVI writer pulls frames through a callback, which takes a picture, writes it to one temporary
 * bitmap and returns that path; an empty path means there is no frame. The aborted flag is shared
 * by the frame callback and the writer's stop check, so a cancel or a failed write ends both.
 */
#include "viewer/ui/media/AnimationRecorder.h"

#include "viewer/media/AVI.h"
#include "platform/SafeFile.h"
#include "viewer/model/FntUtils.h"

#include <QBuffer>
#include <QFile>
#include <QFontMetrics>
#include <QPainter>

namespace viewer {

// Corners 1 and 2 are the bottom left and right, 3 and 4 the top left and right; other values draw
// nothing. In a picture 640 wide, a name 60 wide starts at 580 for corners 2 and 4, otherwise at
// 0.
void DrawFrameName(QImage &picture, const QString &name, int corner, const std::string &fontText) {
    if (corner < 1 || corner > 4 || picture.isNull())
        return;
    FontSpec chosenFont;
    TextToFont(fontText.empty() ? DefaultFontText() : fontText, chosenFont);
    QFont font = chosenFont.font;
    font.setBold(false);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    const QString text = " " + name + " ";
    const QFontMetrics metrics(font);
    const QSize size(metrics.horizontalAdvance(text), metrics.height());
    const int left = corner == 2 || corner == 4 ? picture.width() - size.width() : 0;
    const int top = corner == 1 || corner == 2 ? picture.height() - size.height() : 0;
    QPainter painter(&picture);
    painter.fillRect(QRect(QPoint(left, top), size), Qt::white);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(QPoint(left, top), size), Qt::AlignCenter, text);
}

RecordingResult RecordAnimation(const std::string &aviFile, const AviOptions &options, const std::string &workFolder,
                                const std::function<QImage(int k)> &frame, const std::function<bool()> &cancelled) {
    RecordingResult result;
    // The name is appended directly, so workFolder must end with a separator. Each frame
    // overwrites the same file.
    const std::string bitmap = workFolder + "Bmp.bmp";
    bool aborted = false;
    const AviFrameFileProc frameFile = [&](int k) -> std::string {
        // Once set, aborted stays set, and cancelled is not asked again here.
        if (aborted || (cancelled && cancelled())) {
            aborted = true;
            return {};
        }
        const QImage picture = frame(k);
        if (picture.isNull()) {
            // A frame that could not be taken stops the recording; it is not its end.
            aborted = cancelled && cancelled();
            return {};
        }
        // Encoded in memory and written checked: a frame the work folder cut
        // short must not pass for a whole one.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        std::string error;
        if (!picture.convertToFormat(QImage::Format_RGB32).save(&buffer, "BMP") ||
            !platform::WriteFileWhole(bitmap, std::string_view(bytes.constData(), std::size_t(bytes.size())),
                                      &error)) {
            aborted = true;
            result.detail = error.empty() ? "Can not write file " + bitmap + "." : error;
            return {};
        }
        // A frame is counted after its bitmap has been written whole.
        ++result.frames;
        return bitmap;
    };
    std::string error;
    // A stopped recording is abandoned by the writer: an earlier file of that name stays.
    const bool written = WriteAviFile(aviFile, options.compression, AviFrameRate(options.delay), frameFile, &error,
                                      [&] { return aborted; });
    QFile::remove(QString::fromStdString(bitmap));
    if (!written) {
        // A reason noted by the frame callback takes precedence over the writer's error. After a
        // plain cancel there is no detail, so the message is just the aborted text.
        if (result.detail.empty() && !aborted)
            result.detail = error;
        result.message = RecordingAbortedText;
        if (!result.detail.empty())
            result.message += "\n" + result.detail;
        return result;
    }
    result.completed = true;
    result.message = RecordingCompletedText;
    return result;
}

}  // namespace viewer
