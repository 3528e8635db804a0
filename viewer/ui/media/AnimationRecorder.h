#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

namespace viewer {

// The options of an animation recording.
struct AviOptions {
    double delay = 0.1;                  // seconds between frames
    std::uint16_t compression = 0;       // 0 none, 1 Microsoft Video, 2 Cinepak
    std::uint16_t frameNamePosition = 0; // 0 none, 1 left bottom, 2 right bottom, 3 left top, 4 right top
    std::string frameNameFont;           // font text; empty for the default
    bool scaleByCurrentFrame = false;
};

// Writes " name " black on white into a corner of the picture (corner 0: nothing).
void DrawFrameName(QImage &picture, const QString &name, int corner, const std::string &fontText);

inline constexpr const char *RecordingCompletedText = "Recording completed.";
inline constexpr const char *RecordingAbortedText = "Recording aborted.";

// Records pictures into an AVI file: `frame` gives picture k (from 0) or a null
// image after the last; `cancelled` is asked before each frame (Esc). Every
// picture goes through a bitmap file in `workFolder`, as the writer reads
// frames from files. A cancelled recording, a picture that fails and a
// failed write all abort: no partial AVI file is left, an earlier file of that
// name stays as it was, and the result is false with "Recording aborted." and
// the reason on a second line (none after Esc); otherwise true with
// "Recording completed.".
struct RecordingResult {
    bool completed = false;
    int frames = 0;
    std::string message;  // the box text
    std::string detail;   // why it aborted, for the status line
};
RecordingResult RecordAnimation(const std::string &aviFile, const AviOptions &options, const std::string &workFolder,
                                const std::function<QImage(int k)> &frame, const std::function<bool()> &cancelled);

}  // namespace viewer
