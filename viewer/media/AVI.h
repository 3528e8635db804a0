#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace viewer {

// Recording of frames into AVI files through libavformat's AVI muxer.
// Compression kinds as the recording options store them; any other value is
// written uncompressed, as the options window shows it as "<none>".
enum AviCompression : std::uint16_t { AviUncompressed = 0, AviMicrosoftVideo = 1, AviCinepak = 2 };

// Frames per second as an exact fraction, so slow and fast rates both survive.
struct AviRate {
    int num = 10;
    int den = 1;
};

// 1000 / (delay in ms), reduced; a delay of 0 (or below 1 ms) gives 10 frames per second.
AviRate AviFrameRate(double delaySeconds);

// The largest size not above `area` the kind's encoder accepts: Microsoft
// Video 1 and Cinepak code 4x4 blocks, so both sides go down to a multiple of 4.
// Empty when nothing is left.
QSize AviFrameSize(QSize area, std::uint16_t kind);

// Writes one AVI file frame by frame. The encoder writes the safe writer's
// temporary (platform::SafeFile: beside the file a link names, so the link
// stays a link) and Finish commits it under the target's name with the earlier
// file's mode, so a failed or abandoned recording leaves no partial file under
// the user's name (and an older file of that name untouched). Every failure is returned as a
// text in the user's words; after one the writer accepts nothing more.
class AviWriter {
  public:
    AviWriter();
    ~AviWriter();  // abandons an unfinished file
    AviWriter(const AviWriter &) = delete;
    AviWriter &operator=(const AviWriter &) = delete;

    // `size` must already suit the kind (AviFrameSize).
    bool Open(const std::string &fileName, std::uint16_t kind, AviRate rate, QSize size);
    // The image's top-left part of the opened size is written; a smaller image is refused.
    bool AddFrame(const QImage &frame);
    // Closes the file and gives it its name; at least one frame must have been written.
    bool Finish();
    void Abandon();

    int FramesWritten() const;
    const std::string &Error() const { return error; }

  private:
    struct Stream;
    bool Fail(const std::string &text);
    bool Drain();

    std::unique_ptr<Stream> stream;
    std::string error;
};

// Gives the path of frame n's picture file (n = 0, 1, ...), empty after the last.
using AviFrameFileProc = std::function<std::string(int frameNumber)>;

// Writes the pictures the procedure names into one AVI file. Frame 0 fixes the
// size (trimmed for the kind's encoder); a picture that does not read or has
// another size ends the writing with false. When the procedure gives no name,
// `stopped` (when given) tells a stopped recording from the end of the frames:
// a stopped one is abandoned. Returns true on success; otherwise `error` says
// why and no file of that name was made or changed.
bool WriteAviFile(const std::string &fileName, std::uint16_t kind, AviRate rate,
                  const AviFrameFileProc &frameFile, std::string *error,
                  const std::function<bool()> &stopped = nullptr);

}  // namespace viewer
