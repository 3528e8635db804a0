/*
 * Encodes a picture into memory and passes the bytes to the whole-file writer, and separately
 * works out the geometry for redrawing a view at another size. The functions keep no state between
 * calls. A name goes through PictureFileName before SavePictureFile, which picks the encoder from
 * the extension alone. CopyViewAt and CopyFrameShift must be given the same percentage, or frames
 * drawn on the copy part from the picture.
 */
#include "viewer/media/PictureFile.h"

#include "platform/SafeFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>

#include <cmath>

namespace viewer {

std::string PictureFileName(const std::string &chosen) {
    // "run.1" counts as having an extension, so it is kept as it stands and SavePictureFile then
    // writes a bitmap under it.
    return QFileInfo(QString::fromStdString(chosen)).suffix().isEmpty() ? chosen + ".bmp" : chosen;
}

std::string SavePictureFile(const QImage &picture, const std::string &fileName) {
    const QString name = QString::fromStdString(fileName);
    auto fail = [&](const QString &reason) {
        return "Can't save picture " + fileName + ": " + reason.toStdString();
    };
    if (picture.isNull()) return fail("the picture is empty.");
    const QString suffix = QFileInfo(name).suffix().toLower();
    const char *format = suffix == "png" ? "PNG" : suffix == "jpg" || suffix == "jpeg" ? "JPEG" : "BMP";

    // Encoded in memory first: an image writer can report success over a file
    // the disk cut short, so only the checked writer touches the disk.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(picture)) return fail(writer.errorString());
    std::string error;
    if (!platform::WriteFileWhole(fileName, std::string_view(bytes.constData(), std::size_t(bytes.size())), &error))
        return error;
    return {};
}

CopyView CopyViewAt(QSize paintBox, double scale, double offsetX, double offsetY, int percent) {
    const double factor = percent / 100.0;
    CopyView view;
    view.size = QSize(int(std::lround(paintBox.width() * factor)),
                      int(std::lround(paintBox.height() * factor)));
    // The picture point under the box's centre stays under the copy's centre.
    const double centreX = (paintBox.width() / 2.0 - offsetX) / scale;
    const double centreY = (paintBox.height() / 2.0 - offsetY) / scale;
    view.scale = scale * factor;
    view.offsetX = view.size.width() / 2.0 - centreX * view.scale;
    view.offsetY = view.size.height() / 2.0 - centreY * view.scale;
    return view;
}

QPoint CopyFrameShift(QPoint topLeft, int percent) {
    // The result is the distance to move, not the new position: at 150 percent a frame at (10, 20)
    // shifts by (5, 10), and at 100 percent by nothing.
    const double grow = percent / 100.0 - 1.0;
    return {int(std::lround(topLeft.x() * grow)), int(std::lround(topLeft.y() * grow))};
}

}  // namespace viewer
