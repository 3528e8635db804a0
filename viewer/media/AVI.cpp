/*
 * Turns a series of equally sized pictures into an AVI file through FFmpeg. WriteAviFile drives
 * the writer: Open sets up encoder, muxer and pixel conversion for the first picture, AddFrame
 * converts and encodes each one, and Finish flushes the encoder and commits the file. AddFrame and
 * Finish both use Drain to move finished packets from encoder to muxer. All of this state lives in
 * one Stream object, and a failure destroys it, so later calls return false while the error text
 * stays.
 */
#include "viewer/media/AVI.h"

#include "platform/SafeFile.h"

#include <cmath>
#include <numeric>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace viewer {

namespace {

std::string AvReason(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// An unknown kind is written uncompressed, which agrees with AviFrameSize leaving the size for
// such a kind untrimmed.
AVCodecID CodecOf(std::uint16_t kind) {
    switch (kind) {
    case AviMicrosoftVideo:
        return AV_CODEC_ID_MSVIDEO1;
    case AviCinepak:
        return AV_CODEC_ID_CINEPAK;
    default:
        return AV_CODEC_ID_RAWVIDEO;
    }
}

}  // namespace

// Works in whole milliseconds and reduces 1000 / delay to lowest terms: 0.04 s gives 40 ms, common
// divisor 40 and rate 25/1, while 0.03 s gives 100/3.
AviRate AviFrameRate(double delaySeconds) {
    const double ms = std::round(delaySeconds * 1000.0);
    // Catches NaN and infinity before the conversion to int, where they would be undefined. Delays
    // that round to less than 1 ms also get 10 frames per second.
    if (!std::isfinite(ms) || ms < 1.0) return {10, 1};
    // Beyond a day between frames the fraction no longer fits; a day is slow enough.
    const int delayMs = ms > 86400000.0 ? 86400000 : int(ms);
    const int common = std::gcd(1000, delayMs);
    return {1000 / common, delayMs / common};
}

// The two block codecs need sides divisible by 4, so 1023 x 770 becomes 1020 x 768. A side under 4
// trims to zero and yields an empty size, which callers take as refusal.
QSize AviFrameSize(QSize area, std::uint16_t kind) {
    if (area.width() <= 0 || area.height() <= 0) return {};
    if (kind != AviMicrosoftVideo && kind != AviCinepak) return area;
    const QSize trimmed(area.width() / 4 * 4, area.height() / 4 * 4);
    return trimmed.isEmpty() ? QSize() : trimmed;
}

struct AviWriter::Stream {
    std::string target;
    // The encoder writes the safe writer's temporary, removed unless Finish commits it.
    platform::SafeFile file;
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    AVStream *video = nullptr;
    SwsContext *scaler = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;
    QSize size;
    bool uncompressed = false;
    std::int64_t nextPts = 0;
    int framesWritten = 0;

    // Runs before the members are destroyed, so the output handle is closed before the safe writer
    // disposes of its temporary. The handle must also go before the format context, which does not
    // close it when freed. Pointers still null after a partly failed Open are accepted by these
    // calls.
    ~Stream() {
        if (format != nullptr && format->pb != nullptr) avio_closep(&format->pb);
        avformat_free_context(format);
        avcodec_free_context(&codec);
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
};

AviWriter::AviWriter() = default;
AviWriter::~AviWriter() = default;

// Always returns false so that callers can return its result directly. The stream is null
// afterwards, so a caller must not touch it again.
bool AviWriter::Fail(const std::string &text) {
    // The text may live in the stream (its file's cause): copy it before the stream goes.
    const std::string reason = text;
    const std::string target = stream ? stream->target : std::string();
    stream.reset();
    error = "Can't write AVI file " + target + ": " + reason;
    return false;
}

// Drops the uncommitted temporary without setting an error.
void AviWriter::Abandon() { stream.reset(); }

int AviWriter::FramesWritten() const { return stream ? stream->framesWritten : 0; }

bool AviWriter::Open(const std::string &fileName, std::uint16_t kind, AviRate rate, QSize size) {
    // Encoder remarks (such as swscale's on 15-bit colour) are no concern of the user's.
    av_log_set_level(AV_LOG_ERROR);
    // Replacing the stream also discards a recording that was still unfinished.
    stream = std::make_unique<Stream>();
    stream->target = fileName;
    error.clear();
    // The size must already be trimmed: AviFrameSize has to give it back unchanged.
    if (size.isEmpty() || AviFrameSize(size, kind) != size)
        return Fail("the frame size " + std::to_string(size.width()) + "x" +
                    std::to_string(size.height()) + " does not suit the compression.");
    if (rate.num <= 0 || rate.den <= 0) return Fail("the frame rate is not positive.");
    stream->size = size;

    if (!stream->file.Open(fileName)) return Fail(stream->file.Cause());
    const std::string &temporary = stream->file.TemporaryPath();

    int code = avformat_alloc_output_context2(&stream->format, nullptr, "avi", temporary.c_str());
    if (code < 0) return Fail(AvReason(code));
    const AVCodec *encoder = avcodec_find_encoder(CodecOf(kind));
    if (encoder == nullptr) return Fail("this FFmpeg has no encoder for the compression.");
    stream->codec = avcodec_alloc_context3(encoder);
    stream->video = avformat_new_stream(stream->format, nullptr);
    stream->frame = av_frame_alloc();
    stream->packet = av_packet_alloc();
    if (stream->codec == nullptr || stream->video == nullptr || stream->frame == nullptr ||
        stream->packet == nullptr)
        return Fail("out of memory.");

    AVCodecContext *codec = stream->codec;
    const AVRational fps = {rate.num, rate.den};
    codec->width = size.width();
    codec->height = size.height();
    // One tick is one frame, 1/25 s at 25/1, so timestamps can simply count frames.
    codec->time_base = av_inv_q(fps);
    codec->framerate = fps;
    codec->pix_fmt = encoder->id == AV_CODEC_ID_RAWVIDEO ? AV_PIX_FMT_BGR24 : encoder->pix_fmts[0];
    stream->uncompressed = encoder->id == AV_CODEC_ID_RAWVIDEO;
    if ((code = avcodec_open2(codec, encoder, nullptr)) < 0) return Fail(AvReason(code));
    if ((code = avcodec_parameters_from_context(stream->video->codecpar, codec)) < 0)
        return Fail(AvReason(code));
    // Only a proposal: the muxer may choose another time base when the header is written, hence
    // the rescaling in Drain.
    stream->video->time_base = codec->time_base;
    stream->video->avg_frame_rate = fps;

    stream->frame->format = codec->pix_fmt;
    stream->frame->width = size.width();
    stream->frame->height = size.height();
    if ((code = av_frame_get_buffer(stream->frame, 0)) < 0) return Fail(AvReason(code));
    // Source and target sizes are equal, so this converts only the pixel format.
    stream->scaler = sws_getContext(size.width(), size.height(), AV_PIX_FMT_RGB32, size.width(),
                                    size.height(), codec->pix_fmt, SWS_POINT, nullptr, nullptr,
                                    nullptr);
    if (stream->scaler == nullptr) return Fail("the picture conversion is not available.");

    if ((code = avio_open(&stream->format->pb, temporary.c_str(), AVIO_FLAG_WRITE)) < 0)
        return Fail(AvReason(code));
    if ((code = avformat_write_header(stream->format, nullptr)) < 0) return Fail(AvReason(code));
    return true;
}

bool AviWriter::AddFrame(const QImage &frame) {
    if (!stream) return false;
    // A larger frame is allowed: only its top left part of the stream's size is encoded, which
    // cuts off the columns and rows lost to trimming.
    if (frame.width() < stream->size.width() || frame.height() < stream->size.height())
        return Fail("a frame is smaller than the first one.");
    const QImage rgb = frame.convertToFormat(QImage::Format_RGB32);
    // The encoder may still hold a reference to the previous picture's buffer, which must not be
    // overwritten.
    int code = av_frame_make_writable(stream->frame);
    if (code < 0) return Fail(AvReason(code));

    // The muxer stores uncompressed frames as top-down bitmaps, so rows go in as they are.
    const uint8_t *rows[1] = {rgb.constBits()};
    const int strides[1] = {int(rgb.bytesPerLine())};
    sws_scale(stream->scaler, rows, strides, 0, stream->size.height(), stream->frame->data,
              stream->frame->linesize);
    stream->frame->pts = stream->nextPts++;
    if ((code = avcodec_send_frame(stream->codec, stream->frame)) < 0) return Fail(AvReason(code));
    if (!Drain()) return false;
    ++stream->framesWritten;
    return true;
}

// Both end codes count as success: EAGAIN means the encoder wants another frame, EOF that a flush
// is complete. On failure the stream is already gone.
bool AviWriter::Drain() {
    for (;;) {
        int code = avcodec_receive_packet(stream->codec, stream->packet);
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
        if (code < 0) return Fail(AvReason(code));
        av_packet_rescale_ts(stream->packet, stream->codec->time_base, stream->video->time_base);
        stream->packet->stream_index = stream->video->index;
        // Every uncompressed frame stands alone.
        if (stream->uncompressed) stream->packet->flags |= AV_PKT_FLAG_KEY;
        // Takes over the packet's data and leaves the packet blank, ready for the next round.
        code = av_interleaved_write_frame(stream->format, stream->packet);
        if (code < 0) return Fail(AvReason(code));
    }
}

bool AviWriter::Finish() {
    if (!stream) return false;
    if (stream->framesWritten == 0) return Fail("no frames were recorded.");
    // A null frame starts the flush, releasing packets the encoder held back. They must be drained
    // before the trailer, and the file closed before the commit puts it in place.
    int code = avcodec_send_frame(stream->codec, nullptr);
    if (code < 0) return Fail(AvReason(code));
    if (!Drain()) return false;
    if ((code = av_write_trailer(stream->format)) < 0) return Fail(AvReason(code));
    if ((code = avio_closep(&stream->format->pb)) < 0) return Fail(AvReason(code));
    if (!stream->file.Commit()) return Fail(stream->file.Cause());
    stream.reset();
    return true;
}

// Asks frameFile for pictures 0, 1, 2 and so on until it returns an empty path, which ends the
// recording normally unless stopped reports true. An early return destroys the writer and with it
// the uncommitted file.
bool WriteAviFile(const std::string &fileName, std::uint16_t kind, AviRate rate,
                  const AviFrameFileProc &frameFile, std::string *error,
                  const std::function<bool()> &stopped) {
    auto fail = [&](const std::string &text) {
        if (error != nullptr) *error = "Can't write AVI file " + fileName + ": " + text;
        return false;
    };
    AviWriter writer;
    QSize firstSize;
    for (int n = 0;; ++n) {
        const std::string path = frameFile(n);
        if (path.empty() && stopped && stopped()) return fail("the recording was stopped.");
        if (path.empty()) break;
        const QImage picture(QString::fromStdString(path));
        if (picture.isNull()) return fail("can't read the picture " + path + ".");
        if (n == 0) {
            firstSize = picture.size();
            const QSize size = AviFrameSize(firstSize, kind);
            if (size.isEmpty()) return fail("the recorded area is too small for the compression.");
            if (!writer.Open(fileName, kind, rate, size)) break;
        } else if (picture.size() != firstSize) {
            return fail("the picture " + path + " differs in size from the first frame.");
        }
        if (!writer.AddFrame(picture)) break;
    }
    // Still empty only if the very first path was empty. Breaks after a writer failure come later,
    // with its error set, and fall through to the copy below.
    if (firstSize.isEmpty()) return fail("no frames were recorded.");
    if (writer.Error().empty() && writer.Finish()) return true;
    if (error != nullptr) *error = writer.Error();
    return false;
}

}  // namespace viewer
