/*
 * Builds the encoder settings of a video output. The source size (coded when described, else
 * natural) is fitted to the requested resolution, with anamorphic sources widened first. The codec
 * fixes encoder, tag, profile and pixel format, and the CRF becomes an average bit rate for H.264
 * and HEVC or a ProRes quality. Colour tags come from the source's colour, and HEVC with an HDR
 * transfer switches to 10-bit. Every decision is printed; writerFileType separately picks the
 * container type.
 */
#include "ConversionEngine/video/VideoOutputSettings.h"

#include "ConversionEngine/ConsoleText.h"
#include "ConversionEngine/video/VideoOutputDimensions.h"
#include "platform/foundation/Console.h"
#include "platform/media/TrackDescriber.h"

extern "C" {
#include <libavutil/pixdesc.h>
#include <libavutil/rational.h>
}

#include <algorithm>
#include <cmath>

namespace ConversionEngine
{

namespace
{

using platform::foundation::Console;

// The colour the encoder assumes when the source names none.
const QString bt709 = QStringLiteral("ITU_R_709_2");

// A measured side for a console line: truncated like the size rules read it.
QString pixelText(double side)
{
    // Only values inside ±2^31 are cast; NaN, infinities and larger values are printed as they are
    // by shortestText.
    if (std::isfinite(side) && std::fabs(side) < 2147483648.0)
        return QString::number(static_cast<qint64>(std::trunc(side)));
    return shortestText(side);
}

struct ColorTexts {
    std::optional<QString> primaries;
    std::optional<QString> transfer;
    std::optional<QString> matrix;
};

void printColor(const QString& heading, const ColorTexts& color, const QString& missing)
{
    Console::line(heading);
    Console::line(QStringLiteral("   Primaries: ") + color.primaries.value_or(missing));
    Console::line(QStringLiteral("   Transfer: ") + color.transfer.value_or(missing));
    Console::line(QStringLiteral("   Matrix: ") + color.matrix.value_or(missing));
}

// The output's colour tags under the names the source's are reported with
// (FFmpeg's own name for a value that has none).
ColorTexts writtenColourTexts(const platform::media::ColorDescription& tags)
{
    const auto text = [](const QString& named, const char* fallback) {
        // A value the platform has no name for falls back to FFmpeg's name, and to unknown when
        // FFmpeg returns none either, so every field is always filled.
        return named.isEmpty() ? QString::fromLatin1(fallback ? fallback : "unknown") : named;
    };
    return { text(platform::media::primariesText(tags.primaries),
                 av_color_primaries_name(tags.primaries)),
        text(platform::media::transferText(tags.transfer), av_color_transfer_name(tags.transfer)),
        text(platform::media::matrixText(tags.matrix), av_color_space_name(tags.matrix)) };
}

// Encoder, tag, profile and pixel format of each codec.
void describeEncoder(VideoOutputSettings& settings)
{
    settings.codecId = codecType(settings.codec);
    // Only H.264 gets CABAC, and HEVC gets no profile; the pixel format set here may be raised to
    // 10-bit later in createVideoOutputSettings.
    switch (settings.codec) {
    case VideoCodec::h264:
        settings.encoderName = QStringLiteral("libx264");
        settings.codecTag = QStringLiteral("avc1");
        settings.profile = QStringLiteral("high");
        settings.cabac = true;
        settings.pixelFormat = AV_PIX_FMT_YUV420P;
        break;
    case VideoCodec::hevc:
        settings.encoderName = QStringLiteral("libx265");
        settings.codecTag = QStringLiteral("hvc1");
        settings.pixelFormat = AV_PIX_FMT_YUV420P;
        break;
    case VideoCodec::prores422:
        settings.encoderName = QStringLiteral("prores_ks");
        settings.codecTag = QStringLiteral("apcn");
        settings.profile = QStringLiteral("standard");
        settings.pixelFormat = AV_PIX_FMT_YUV422P10LE;
        break;
    case VideoCodec::prores4444:
        settings.encoderName = QStringLiteral("prores_ks");
        settings.codecTag = QStringLiteral("ap4h");
        settings.profile = QStringLiteral("4444");
        settings.pixelFormat = AV_PIX_FMT_YUVA444P10LE;
        break;
    }
}

} // namespace

QString VideoOutputSettings::description() const
{
    QString text = QStringLiteral("{codec: ") + rawValue(codec) + QStringLiteral(", encoder: ")
        + encoderName + QStringLiteral(", tag: ") + codecTag + QStringLiteral(", width: ")
        + QString::number(width) + QStringLiteral(", height: ") + QString::number(height);
    // Optional parts appear only when set, so an H.264 output shows a bit rate and a ProRes one a
    // quality.
    if (averageBitRate)
        text += QStringLiteral(", averageBitRate: ") + QString::number(*averageBitRate);
    if (quality)
        text += QStringLiteral(", quality: ") + shortestText(*quality);
    if (!profile.isEmpty())
        text += QStringLiteral(", profile: ") + profile;
    if (cabac)
        text += QStringLiteral(", entropy: CABAC");
    // av_get_pix_fmt_name gives null for an unknown format, which leaves the part out.
    if (const char* name = av_get_pix_fmt_name(pixelFormat))
        text += QStringLiteral(", pixelFormat: ") + QString::fromLatin1(name);
    return text + QStringLiteral("}");
}

VideoOutputSettings createVideoOutputSettings(const SourceVideoFormat& source, int crf,
    VideoCodec codec, std::optional<VideoResolution> resolution, VideoFrameRate frameRate)
{
    double sourceWidth = source.naturalWidth;
    double sourceHeight = source.naturalHeight;
    if (source.hasFormatDescription) {
        sourceWidth = source.codedWidth;
        sourceHeight = source.codedHeight;
        Console::line(QStringLiteral("📐 Coded dimensions: ") + pixelText(sourceWidth)
            + QStringLiteral("×") + pixelText(sourceHeight)
            + QStringLiteral(" (actual pixel buffer size)"));
    } else {
        Console::line(QStringLiteral("📐 Using naturalSize: ") + pixelText(sourceWidth)
            + QStringLiteral("×") + pixelText(sourceHeight) + QStringLiteral(" (fallback)"));
    }
    const bool anamorphic = std::isfinite(source.sampleAspectRatio) && source.sampleAspectRatio > 0
        && source.sampleAspectRatio != 1.0;
    // A chosen size is fitted to what the viewer sees, not to the stored pixels.
    const double fittedWidth
        = anamorphic && resolution ? sourceWidth * source.sampleAspectRatio : sourceWidth;
    // For example, 720 × 576 with a sample aspect ratio of 16/15 is fitted as 768 × 576; with no
    // resolution the stored width is kept and the ratio is written instead.
    const VideoDimensions size = outputDimensions(fittedWidth, sourceHeight, resolution);

    ColorTexts color;
    if (source.hasFormatDescription) {
        color = { source.colorPrimaries, source.transferFunction, source.yCbCrMatrix };
        printColor(QStringLiteral("📺 Source color properties:"), color, QStringLiteral("unknown"));
    }

    VideoOutputSettings settings;
    settings.codec = codec;
    describeEncoder(settings);
    settings.width = size.width;
    settings.height = size.height;
    // av_d2q turns the double back into a fraction with terms up to 65535, so 16.0/15 is stored as
    // 16/15.
    if (anamorphic && !resolution)
        settings.sampleAspectRatio = av_d2q(source.sampleAspectRatio, 65535);
    // The CRF becomes an average bit rate, from the output size, only for H.264 and HEVC; ProRes
    // gets a quality instead, and the other field stays empty.
    if (codec == VideoCodec::h264 || codec == VideoCodec::hevc)
        settings.averageBitRate = crfBitrate(crf, size.width, size.height);
    else
        settings.quality = proResQuality(crf);
    settings.frameDuration = frameDuration(frameRate);

    SourceColour sourceColour = source.colour;
    // A missing source height is taken from the measured height, so outputColour has one to work
    // from alongside the output height.
    if (sourceColour.height <= 0 && std::isfinite(sourceHeight))
        sourceColour.height = static_cast<int>(sourceHeight);
    settings.colour = outputColour(sourceColour, size.height);
    const AVColorTransferCharacteristic transfer = settings.colour.tags.transfer;
    // HEVC output with a PQ or HLG transfer is encoded as 10-bit 4:2:0; H.264 keeps its 8-bit
    // format whatever the transfer.
    if (codec == VideoCodec::hevc
        && (transfer == AVCOL_TRC_SMPTE2084 || transfer == AVCOL_TRC_ARIB_STD_B67)) {
        settings.tenBit = true;
        settings.pixelFormat = AV_PIX_FMT_YUV420P10LE;
    }
    const ColorTexts reported = writtenColourTexts(settings.colour.tags);
    printColor(QStringLiteral("📺 Using color properties:"), reported, bt709);
    Console::line(QStringLiteral("🎯 CRF ") + QString::number(crf)
        + QStringLiteral(" video settings (color handled by encoder): ") + settings.description());
    // The three reported texts always hold a value, since writtenColourTexts fills each one.
    Console::line(QStringLiteral("   Source had: ") + *reported.primaries + QStringLiteral(", ")
        + *reported.transfer + QStringLiteral(", ") + *reported.matrix);
    return settings;
}

int64_t crfBitrate(int crf, double width, double height)
{
    // Worked for CRF 23 at 1920 × 1080: 18 × -0.66 / 30 + 0.70 = 0.304 bpp, times 2073600 pixels
    // times 30 gives 18911232 bps, printed as 18 Mbps. CRF 5 gives 0.70 bpp and 35 gives 0.04;
    // values outside are clamped but printed as given.
    const int clamped = std::clamp(crf, 5, 35);
    // Evaluated in this order so the figures match the published table exactly.
    const double bitsPerPixel = ((clamped - 5) * (0.04 - 0.70)) / 30 + 0.70;
    // The cast truncates toward zero, and the Mbps figure is an integer division.
    const auto bitrate = static_cast<int64_t>(((width * height) * bitsPerPixel) * 30);
    Console::line(QStringLiteral("🎯 CRF ") + QString::number(crf) + QStringLiteral(" → ")
        + QString::number(bitsPerPixel, 'f', 3) + QStringLiteral(" bpp → ")
        + QString::number(bitrate) + QStringLiteral(" bps (") + QString::number(bitrate / 1000000)
        + QStringLiteral(" Mbps) for ") + pixelText(width) + QStringLiteral("x")
        + pixelText(height));
    return bitrate;
}

float proResQuality(int crf)
{
    // Maps CRF 0 to 1.0 and 51 to 0.0 linearly, so CRF 23 gives about 0.549; values outside 0…51
    // are clamped first.
    const int clamped = std::clamp(crf, 0, 51);
    return static_cast<float>(clamped) / -51.0f + 1.0f;
}

QString writerFileType(VideoCodec codec, VideoFormat container)
{
    // ProRes is always written as mov, whatever container was asked for; other codecs take the
    // container's own file type.
    if (codec == VideoCodec::prores422 || codec == VideoCodec::prores4444) {
        Console::line(QStringLiteral("🔧 Using .mov file type for ") + rawValue(codec)
            + QStringLiteral(" in CRF mode"));
        return QStringLiteral("mov");
    }
    return fileType(container);
}

} // namespace ConversionEngine
