// Reading recorded animations back with ffprobe and ffmpeg.
#pragma once

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QString>

#include <map>
#include <string>

namespace viewer::testing {

// ffprobe's view of the first video stream, key=value.
inline std::map<std::string, std::string> Probe(const std::string &file) {
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                            "stream=codec_name,width,height,r_frame_rate,nb_read_frames", "-of",
                            "default=noprint_wrappers=1", QString::fromStdString(file)});
    probe.waitForFinished(60000);
    std::map<std::string, std::string> fields;
    for (const QString &line : QString::fromUtf8(probe.readAllStandardOutput()).split('\n')) {
        const int equals = line.indexOf('=');
        if (equals > 0)
            fields[line.left(equals).toStdString()] = line.mid(equals + 1).trimmed().toStdString();
    }
    return fields;
}

// Frame n (from 0) of the animation as ffmpeg decodes it; null when it cannot.
inline QImage DecodedFrame(const std::string &file, int n) {
    const QString picture = QString::fromStdString(file) + QString(".%1.png").arg(n);
    const int code = QProcess::execute("ffmpeg", {"-v", "error", "-y", "-i", QString::fromStdString(file), "-vf",
                                                  QString("select=eq(n\\,%1)").arg(n), "-frames:v", "1", picture});
    QImage image;
    if (code == 0)
        image.load(picture);
    QFile::remove(picture);
    return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace viewer::testing
