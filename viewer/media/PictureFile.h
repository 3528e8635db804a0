#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>

#include <string>

namespace viewer {

// Saving the view's picture to a file and the geometry of an enlarged copy for
// the clipboard, without windows. Colours and drawing stay with the caller.

inline constexpr const char *PictureSavedText = "Picture saved.";
inline constexpr const char *PictureCopiedText = "Picture has been copied.";
inline constexpr const char *CantCopyAtScaleText = "Can't copy to clipboard at this scale.";

// The name the picture is saved under: ".bmp" added when the name has no extension.
std::string PictureFileName(const std::string &chosen);

// Writes the picture under `fileName` (as PictureFileName gives it) in the
// format its extension names (".png", ".jpg"/".jpeg", else a bitmap). The
// file is written to a temporary name and replaces an older one only when
// complete. Returns an empty text on success, else the error naming the file.
std::string SavePictureFile(const QImage &picture, const std::string &fileName);

// The view redrawn at `percent` of its paint box W x H for a copy: the target
// size round(W p / 100) x round(H p / 100), and the scale and offsets that keep
// the point at the box's centre at the target's centre.
struct CopyView {
    QSize size;
    double scale = 1;
    double offsetX = 0, offsetY = 0;
};
CopyView CopyViewAt(QSize paintBox, double scale, double offsetX, double offsetY, int percent);

// Where a legend or reference-vector frame at `topLeft` is drawn on the copy,
// so it keeps its place relative to the enlarged picture.
QPoint CopyFrameShift(QPoint topLeft, int percent);

}  // namespace viewer
