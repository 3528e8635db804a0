// Reading recorded animations back with ffprobe and ffmpeg.
#pragma once

#include "platform/testing/ToolRun.h"

#include <QFile>
#include <QImage>
#include <QString>

#include <map>
#include <string>

namespace viewer::testing {

// ffprobe's view of the first video stream, key=value.
inline std::map<std::string, std::string> Probe(const std::string &file) {
    const auto probe = platform::testing::RunTool(
        "ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                    "stream=codec_name,width,height,r_frame_rate,nb_read_frames", "-of", "default=noprint_wrappers=1",
                    file});
    std::map<std::string, std::string> fields;
    for (const QString &line : QString::fromStdString(probe.output).split('\n')) {
        const int equals = line.indexOf('=');
        if (equals > 0)
            fields[line.left(equals).toStdString()] = line.mid(equals + 1).trimmed().toStdString();
    }
    return fields;
}

// How many packets of the first video stream are key frames.
inline int KeyFrames(const std::string &file) {
    const auto probe = platform::testing::RunTool(
        "ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=flags", "-of", "csv=p=0", file});
    return int(QString::fromStdString(probe.output).count(QLatin1Char('K')));
}

// Frame n (from 0) of the animation as ffmpeg decodes it; null when it cannot.
inline QImage DecodedFrame(const std::string &file, int n) {
    const std::string picture = file + "." + std::to_string(n) + ".png";
    const auto decoded = platform::testing::RunTool(
        "ffmpeg", {"-v", "error", "-y", "-i", file, "-vf", "select=eq(n\\," + std::to_string(n) + ")", "-frames:v",
                   "1", picture});
    QImage image;
    if (decoded.status == 0)
        image.load(QString::fromStdString(picture));
    QFile::remove(QString::fromStdString(picture));
    return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace viewer::testing
