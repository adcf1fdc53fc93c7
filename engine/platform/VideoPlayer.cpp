/*
 * Decodes the video stream of a file into RGBA pictures, one per call, and can drive a whole
 * playback. open() builds the demuxer and decoder, nextFrame() pulls one picture through decoder
 * and scaler, and play() loops over it, pacing and showing through the sink. The cancelled flag
 * stops both, and only a successful open() clears it.
 */
#include "engine/platform/VideoPlayer.h"

#include <SDL.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace tc {

// Every handle starts null, so an open() that fails halfway can drop the object and free just what
// it had made.
struct VideoPlayer::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* sws = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int stream = -1;
    bool draining = false, ended = false;

    ~Impl() {
        sws_freeContext(sws);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

namespace {
// Always returns false, so a failing step can report and return in one statement; error may be
// null.
bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}
std::string averr(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}
}  // namespace

// Constructor and destructor are defined here because unique_ptr needs the complete Impl to delete
// it.
VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() = default;

bool VideoPlayer::open(const std::string& path, std::string* error) {
    close();
    auto im = std::make_unique<Impl>();
    int rc = avformat_open_input(&im->format, path.c_str(), nullptr, nullptr);
    if (rc < 0) return fail(error, "cannot open video " + path + ": " + averr(rc));
    if ((rc = avformat_find_stream_info(im->format, nullptr)) < 0) return fail(error, path + ": " + averr(rc));
    const AVCodec* dec = nullptr;
    im->stream = av_find_best_stream(im->format, AVMEDIA_TYPE_VIDEO, -1, -1, &dec, 0);
    if (im->stream < 0 || !dec) return fail(error, path + ": no video stream");
    im->codec = avcodec_alloc_context3(dec);
    if (!im->codec) return fail(error, "out of memory");
    avcodec_parameters_to_context(im->codec, im->format->streams[im->stream]->codecpar);
    if ((rc = avcodec_open2(im->codec, dec, nullptr)) < 0) return fail(error, path + ": " + averr(rc));
    if (im->codec->width <= 0 || im->codec->height <= 0 || im->codec->width > 8192 || im->codec->height > 8192)
        return fail(error, path + ": unusable picture size");
    im->frame = av_frame_alloc();
    im->packet = av_packet_alloc();
    if (!im->frame || !im->packet) return fail(error, "out of memory");
    // Only a fully prepared decoder is installed. After a failure the player stays closed, since
    // close() ran first.
    impl_ = std::move(im);
    cancelled_ = false;
    return true;
}

void VideoPlayer::close() { impl_.reset(); }
bool VideoPlayer::isOpen() const { return impl_ != nullptr; }
int VideoPlayer::width() const { return impl_ ? impl_->codec->width : 0; }
int VideoPlayer::height() const { return impl_ ? impl_->codec->height : 0; }

double VideoPlayer::duration() const {
    if (!impl_ || impl_->format->duration == AV_NOPTS_VALUE) return 0;
    // The container counts in AV_TIME_BASE units, a millionth of a second: 2500000 gives 2.5.
    return double(impl_->format->duration) / AV_TIME_BASE;
}

bool VideoPlayer::nextFrame(VideoFrame& out) {
    if (!impl_ || cancelled_ || impl_->ended) return false;
    Impl& im = *impl_;
    for (;;) {
        int rc = avcodec_receive_frame(im.codec, im.frame);
        if (rc == 0) break;
        // EAGAIN only means the decoder wants more input; any other code ends the video for good,
        // until the next open().
        if (rc == AVERROR_EOF || (rc != AVERROR(EAGAIN))) {
            im.ended = true;
            return false;
        }
        if (im.draining) {
            im.ended = true;
            return false;
        }
        // Feed packets of our stream until the decoder has a frame.
        rc = av_read_frame(im.format, im.packet);
        if (rc < 0) {
            im.draining = true;
            // A null packet tells the decoder that no input follows, so it hands out the frames it
            // still holds back before reporting the end.
            avcodec_send_packet(im.codec, nullptr);
            continue;
        }
        if (im.packet->stream_index == im.stream) avcodec_send_packet(im.codec, im.packet);
        // Packets of other streams, such as sound, are released here too, unsent.
        av_packet_unref(im.packet);
    }
    const int w = im.frame->width, h = im.frame->height;
    // The context is reused while size and pixel format stay the same, and rebuilt when the stream
    // changes them.
    im.sws = sws_getCachedContext(im.sws, w, h, AVPixelFormat(im.frame->format), w, h, AV_PIX_FMT_RGBA, SWS_BILINEAR,
                                  nullptr, nullptr, nullptr);
    if (!im.sws) {
        im.ended = true;
        return false;
    }
    out.width = w;
    out.height = h;
    out.rgba.resize(size_t(w) * size_t(h) * 4);
    uint8_t* dst[4] = {out.rgba.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {w * 4, 0, 0, 0};
    sws_scale(im.sws, im.frame->data, im.frame->linesize, 0, h, dst, dstStride);
    const AVRational tb = im.format->streams[im.stream]->time_base;
    const int64_t pts = im.frame->best_effort_timestamp;
    out.time = pts == AV_NOPTS_VALUE ? 0 : double(pts) * av_q2d(tb);
    // Counts from the stream's own start when known: with a time base of 1/90000, pts 183000 and
    // start 3000 give 2.0 seconds.
    if (const int64_t start = im.format->streams[im.stream]->start_time; start != AV_NOPTS_VALUE && pts != AV_NOPTS_VALUE)
        out.time = double(pts - start) * av_q2d(tb);
    av_frame_unref(im.frame);
    return true;
}

int VideoPlayer::play(Sink& sink) {
    int shown = 0;
    VideoFrame f;
    while (!cancelled_) {
        if (sink.poll()) {
            cancel();
            break;
        }
        if (!nextFrame(f)) break;
        sink.waitUntil(f.time);
        // Asked again because the wait may be long; a skip during it keeps the decoded frame from
        // being shown or counted.
        if (sink.poll()) {
            cancel();
            break;
        }
        sink.show(f);
        ++shown;
    }
    return shown;
}

bool VideoPlayer::isCancelEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_FINGERDOWN:
        case SDL_CONTROLLERBUTTONDOWN:
        // A request to quit also ends the video.
        case SDL_QUIT: return true;
        default: return false;
    }
}

}  // namespace tc
