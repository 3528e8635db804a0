#include "viewer/ui/media/AnimationRecorder.h"

#include "viewer/media/AVI.h"
#include "viewer/model/FntUtils.h"

#include <QFile>
#include <QFontMetrics>
#include <QPainter>

namespace viewer {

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
    const std::string bitmap = workFolder + "Bmp.bmp";
    bool aborted = false;
    const AviFrameFileProc frameFile = [&](int k) -> std::string {
        if (aborted || (cancelled && cancelled())) {
            aborted = true;
            return {};
        }
        const QImage picture = frame(k);
        if (picture.isNull())
            return {};
        // A frame that cannot be saved must not read as the end of the recording.
        if (!picture.convertToFormat(QImage::Format_RGB32).save(QString::fromStdString(bitmap), "BMP")) {
            aborted = true;
            result.detail = "Cannot write " + bitmap + ".";
            return {};
        }
        ++result.frames;
        return bitmap;
    };
    std::string error;
    const bool written =
        WriteAviFile(aviFile, options.compression, AviFrameRate(options.delay), frameFile, &error);
    QFile::remove(QString::fromStdString(bitmap));
    if (!written || aborted) {
        if (written)
            QFile::remove(QString::fromStdString(aviFile));
        if (result.detail.empty())
            result.detail = error;
        result.message = RecordingAbortedText;
        return result;
    }
    result.completed = true;
    result.message = RecordingCompletedText;
    return result;
}

}  // namespace viewer
