/*
 * Builds an AssetTrack for one FFmpeg stream, with a single format description, and works out the
 * container traits that shape it. containerTraits runs once per input: it marks MOV/MP4 inputs as
 * QuickTime, picks the key space that metadata tags are read under, and for QuickTime reads the
 * 'tkhd' enabled flags from the file. describeTrack then uses those traits for each stream. On the
 * way it maps FFmpeg codec IDs, field orders and colour enums to the subtype codes and extension
 * texts that a format description carries, and converts stream times to MediaTime.
 */
#include "platform/media/TrackDescriber.h"

#include "platform/media/QuickTimeTrackHeaders.h"

extern "C" {
#include <libavutil/display.h>
}

#include <cmath>

namespace platform::media
{

namespace
{

// FFmpeg stores tags with the first character in the low byte.
uint32_t fromFFmpegTag(uint32_t tag)
{
    // Reverses the four bytes, so the character stored in the lowest byte ends up in the most
    // significant byte and the last character in the lowest.
    return (tag & 0xff) << 24 | ((tag >> 8) & 0xff) << 16 | ((tag >> 16) & 0xff) << 8 | (tag >> 24);
}

// A copy the track keeps; null when there is no memory for it (the track
// then cannot be copied, which a writer reports).
std::shared_ptr<const AVCodecParameters> copyCodecParameters(const AVCodecParameters* source)
{
    // A failed allocation and a failed copy both give null; on a failed copy, CodecParametersPtr
    // frees the half-made copy.
    CodecParametersPtr copy(avcodec_parameters_alloc());
    if (!copy || avcodec_parameters_copy(copy.get(), source) < 0)
        return nullptr;
    // The shared_ptr takes over the unique pointer's deleter, so the last holder frees the
    // parameters the same way.
    return std::shared_ptr<const AVCodecParameters>(std::move(copy));
}

bool isPcm(AVCodecID id)
{
    // Relies on FFmpeg's codec ID enum listing the PCM IDs in one run that ends just before the
    // first ADPCM ID; the upper bound is exclusive.
    return id >= AV_CODEC_ID_PCM_S16LE && id < AV_CODEC_ID_ADPCM_IMA_QT;
}

// The subtype by which a format is known: the audio format for sound (the
// container's sample entry 'mp4a' is AAC, 'sowt' is PCM), and for pictures the
// container's own sample-entry code where it has one, so that 'hev1' stays
// distinct from 'hvc1'.
uint32_t mediaSubtype(const AVCodecParameters* parameters, bool quickTime)
{
    // Audio codecs are handled before the container tag is looked at, so a sound subtype never
    // comes from the sample entry.
    switch (parameters->codec_id) {
    case AV_CODEC_ID_AAC:
        // The two HE-AAC profiles get their own codes; every other AAC profile, including an
        // unknown one, gives "aac ".
        if (parameters->profile == FF_PROFILE_AAC_HE)
            return fourCharCode("aach");
        if (parameters->profile == FF_PROFILE_AAC_HE_V2)
            return fourCharCode("aacp");
        return fourCharCode("aac ");
    case AV_CODEC_ID_MP3:
        return fourCharCode(".mp3");
    case AV_CODEC_ID_ALAC:
        return fourCharCode("alac");
    case AV_CODEC_ID_FLAC:
        return fourCharCode("flac");
    case AV_CODEC_ID_AC3:
        return fourCharCode("ac-3");
    case AV_CODEC_ID_EAC3:
        return fourCharCode("ec-3");
    case AV_CODEC_ID_OPUS:
        return fourCharCode("opus");
    default:
        break;
    }
    // PCM counts only for an audio stream; any PCM layout, integer or float, gives the same
    // subtype.
    if (parameters->codec_type == AVMEDIA_TYPE_AUDIO && isPcm(parameters->codec_id))
        return fourCharCode("lpcm");
    // In QuickTime any nonzero tag wins over the defaults below. Outside QuickTime, or with tag 0,
    // the codec ID decides, and an unlisted codec gives 0.
    if (quickTime && parameters->codec_tag != 0)
        return fromFFmpegTag(parameters->codec_tag);
    switch (parameters->codec_id) {
    case AV_CODEC_ID_H264:
        return fourCharCode("avc1");
    case AV_CODEC_ID_HEVC:
        return fourCharCode("hvc1");
    case AV_CODEC_ID_MJPEG:
        return fourCharCode("jpeg");
    case AV_CODEC_ID_MPEG4:
        return fourCharCode("mp4v");
    default:
        return 0;
    }
}

FieldOrder fieldOrder(AVFieldOrder order)
{
    switch (order) {
    case AV_FIELD_PROGRESSIVE:
        return FieldOrder::Progressive;
    // TT and BB are separately coded fields; TB and BT are woven frames, top
    // and bottom field first (the QuickTime field details 9 and 14).
    case AV_FIELD_TT:
    case AV_FIELD_TB:
        return FieldOrder::TopFirst;
    case AV_FIELD_BB:
    case AV_FIELD_BT:
        return FieldOrder::BottomFirst;
    // Any other field order, including an unknown one, gives Unknown, and videoExtensions then
    // adds no field keys.
    default:
        return FieldOrder::Unknown;
    }
}

} // namespace

// An unlisted value gives an empty string, which videoExtensions takes to mean "leave the key
// out".
QString primariesText(AVColorPrimaries value)
{
    switch (value) {
    case AVCOL_PRI_BT709:
        return QStringLiteral("ITU_R_709_2");
    case AVCOL_PRI_BT2020:
        return QStringLiteral("ITU_R_2020");
    case AVCOL_PRI_SMPTE170M:
    // Two primaries values share one text, so mapping back from the text is not one-to-one.
    case AVCOL_PRI_SMPTE240M:
        return QStringLiteral("SMPTE_C");
    case AVCOL_PRI_BT470BG:
        return QStringLiteral("EBU_3213");
    case AVCOL_PRI_SMPTE432:
        return QStringLiteral("P3_D65");
    case AVCOL_PRI_SMPTE431:
        return QStringLiteral("DCI_P3");
    default:
        return {};
    }
}

QString transferText(AVColorTransferCharacteristic value)
{
    switch (value) {
    case AVCOL_TRC_BT709:
    case AVCOL_TRC_SMPTE170M: // the same curve
        return QStringLiteral("ITU_R_709_2");
    // The 10-bit and 12-bit curves share one text.
    case AVCOL_TRC_BT2020_10:
    case AVCOL_TRC_BT2020_12:
        return QStringLiteral("ITU_R_2020");
    case AVCOL_TRC_SMPTE240M:
        return QStringLiteral("SMPTE_240M_1995");
    case AVCOL_TRC_SMPTE2084:
        return QStringLiteral("SMPTE_ST_2084_PQ");
    case AVCOL_TRC_ARIB_STD_B67:
        return QStringLiteral("ITU_R_2100_HLG");
    case AVCOL_TRC_IEC61966_2_1:
        return QStringLiteral("IEC_sRGB");
    case AVCOL_TRC_LINEAR:
        return QStringLiteral("Linear");
    default:
        return {};
    }
}

QString matrixText(AVColorSpace value)
{
    switch (value) {
    case AVCOL_SPC_BT709:
        return QStringLiteral("ITU_R_709_2");
    // Two matrix values share one text.
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
        return QStringLiteral("ITU_R_601_4");
    case AVCOL_SPC_SMPTE240M:
        return QStringLiteral("SMPTE_240M_1995");
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return QStringLiteral("ITU_R_2020");
    default:
        return {};
    }
}

namespace
{

QVariantMap videoExtensions(const AssetTrack& track)
{
    QVariantMap extensions;
    // Progressive gives one field; a known interlaced order gives two fields, with detail 1 for
    // top first and 2 for bottom first.
    switch (track.fieldOrder) {
    case FieldOrder::Unknown:
        break;
    case FieldOrder::Progressive:
        extensions.insert(FormatExtension::fieldCount, 1);
        break;
    case FieldOrder::TopFirst:
        extensions.insert(FormatExtension::fieldCount, 2);
        extensions.insert(FormatExtension::fieldDetail, 1);
        break;
    case FieldOrder::BottomFirst:
        extensions.insert(FormatExtension::fieldCount, 2);
        extensions.insert(FormatExtension::fieldDetail, 2);
        break;
    }
    // Only non-empty texts are stored, so a colour value with no text leaves its key out rather
    // than holding an empty string.
    const auto insertText = [&](const QString& key, const QString& value) {
        if (!value.isEmpty())
            extensions.insert(key, value);
    };
    insertText(FormatExtension::colorPrimaries, primariesText(track.colorPrimaries));
    insertText(FormatExtension::transferFunction, transferText(track.colorTransfer));
    insertText(FormatExtension::yCbCrMatrix, matrixText(track.colorSpace));
    // An unspecified range leaves the key out. JPEG range stores true and any other specified
    // range stores false.
    if (track.colorRange != AVCOL_RANGE_UNSPECIFIED)
        extensions.insert(FormatExtension::fullRangeVideo, track.colorRange == AVCOL_RANGE_JPEG);
    return extensions;
}

int bitDepth(const AVCodecParameters* parameters)
{
    // For PCM the raw depth counts only when it fits the container. For example, 24-bit samples in
    // a 32-bit PCM codec give raw 24 and container 32, so the result is 24; raw 0 or raw 40 gives
    // 32.
    if (isPcm(parameters->codec_id)) {
        const int container = av_get_bits_per_sample(parameters->codec_id);
        const int raw = parameters->bits_per_raw_sample;
        return raw > 0 && raw <= container ? raw : container;
    }
    // These lossless codecs report their raw depth as it is, which may be 0. Every other codec
    // gives 0.
    if (parameters->codec_id == AV_CODEC_ID_FLAC || parameters->codec_id == AV_CODEC_ID_ALAC
        || parameters->codec_id == AV_CODEC_ID_WAVPACK || parameters->codec_id == AV_CODEC_ID_TTA)
        return parameters->bits_per_raw_sample;
    return 0;
}

AudioStreamDescription audioDescription(const AVCodecParameters* parameters)
{
    AudioStreamDescription audio;
    audio.sampleRate = parameters->sample_rate;
    // The layout mask is taken only for native channel order; any other order leaves the field at
    // its default.
    audio.channelsPerFrame = parameters->ch_layout.nb_channels;
    if (parameters->ch_layout.order == AV_CHANNEL_ORDER_NATIVE)
        audio.channelLayoutMask = parameters->ch_layout.u.mask;
    if (isPcm(parameters->codec_id)) {
        audio.bitsPerChannel = av_get_bits_per_sample(parameters->codec_id);
        const AVCodecDescriptor* descriptor = avcodec_descriptor_get(parameters->codec_id);
        const QByteArray name = descriptor ? QByteArray(descriptor->name) : QByteArray();
        // Float and big-endian are read from the descriptor's name. A missing descriptor gives an
        // empty name, so both are false.
        audio.isFloat = name.startsWith("pcm_f");
        audio.isBigEndian = name.endsWith("be");
    }
    return audio;
}

MediaTime streamTime(int64_t value, AVRational timeBase)
{
    // A missing value or a non-positive time base gives an invalid time, never a division by zero.
    if (value == AV_NOPTS_VALUE || timeBase.den <= 0 || timeBase.num <= 0)
        return MediaTime::invalid();
    // A 1/n base is kept exactly, for example 1/48000 gives MediaTime(value, 48000). Any other
    // base is rescaled to 1/90000 with rounding: value 3 in 1001/30000 gives 3·1001·90000/30000 =
    // 9009, so MediaTime(9009, 90000).
    if (timeBase.num == 1)
        return MediaTime(value, timeBase.den);
    return MediaTime(av_rescale_q(value, timeBase, AVRational { 1, 90000 }), 90000);
}

void describeRotation(const AVStream* stream, AssetTrack& track)
{
    // The side data is null when the stream carries no display matrix; rotation and transform then
    // keep their defaults.
    const auto* matrix = reinterpret_cast<const int32_t*>(
        av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (!matrix)
        return;
    // A non-finite angle leaves rotationDegrees unset, but the transform below is still copied.
    const double counterClockwise = av_display_rotation_get(matrix);
    if (std::isfinite(counterClockwise)) {
        // The angle is negated to count clockwise quarter turns and then wrapped into 0–3. For
        // example, 90° counterclockwise gives −1, ((−1 % 4) + 4) % 4 = 3, so 270; −90° gives 1, so
        // 90.
        const int quarterTurns = int(std::lround(-counterClockwise / 90.0));
        track.rotationDegrees = ((quarterTurns % 4) + 4) % 4 * 90;
    }
    // Entries 0, 1, 3, 4, 6 and 7 are 16.16 fixed point, so they are divided by 65536. Entries 2,
    // 5 and 8, the matrix's third column, are not part of the transform.
    constexpr double fixed = 65536.0;
    track.preferredTransform = { matrix[0] / fixed, matrix[1] / fixed, matrix[3] / fixed,
        matrix[4] / fixed, matrix[6] / fixed, matrix[7] / fixed };
}

} // namespace

ContainerTraits containerTraits(const MediaInput& input, const QString& path)
{
    ContainerTraits traits;
    // A demuxer's name can be a comma-separated list, which is why contains() is used here and
    // only the first entry is taken below.
    const QByteArray name(input.context->iformat->name);
    traits.quickTime = name.contains("mov") || name.contains("mp4");
    if (traits.quickTime) {
        const AVDictionaryEntry* brand
            = av_dict_get(input.context->metadata, "major_brand", nullptr, 0);
        // A major brand starting with "qt" selects "udta"; any other brand, or none at all,
        // selects "itsk".
        traits.tagKeySpace = brand && QByteArray(brand->value).startsWith("qt")
            ? QStringLiteral("udta")
            : QStringLiteral("itsk");
        // The flags are read from the file at `path` itself, not through FFmpeg.
        traits.enabledFlags = readQuickTimeTrackEnabledFlags(path);
    } else if (name == "wav" || name == "w64") {
        traits.tagKeySpace = QStringLiteral("riff");
    } else if (name == "mp3") {
        traits.tagKeySpace = QStringLiteral("id3");
    } else if (name == "flac" || name == "ogg") {
        traits.tagKeySpace = QStringLiteral("vorbis");
    } else {
        // Any other container uses the first entry of its demuxer name as its key space.
        traits.tagKeySpace = QString::fromLatin1(name.split(',').first());
    }
    return traits;
}

AssetTrack describeTrack(
    const MediaInput& input, const AVStream* stream, const ContainerTraits& traits)
{
    const AVCodecParameters* parameters = stream->codecpar;
    AssetTrack track;
    // The trackID is the container's stream id, which may differ from the stream's index in
    // FFmpeg's list.
    track.trackID = stream->id;
    track.streamIndex = stream->index;
    track.kind = parameters->codec_type == AVMEDIA_TYPE_VIDEO ? TrackKind::Video : TrackKind::Audio;
    if (traits.quickTime) {
        // A track missing from the flag map counts as enabled. Outside QuickTime isEnabled keeps
        // its default.
        const auto flag = traits.enabledFlags.find(stream->id);
        track.isEnabled = flag == traits.enabledFlags.end() || flag->second;
    }

    track.codecId = parameters->codec_id;
    track.codecName = QString::fromLatin1(avcodec_get_name(parameters->codec_id));
    track.profile = parameters->profile;
    // The same lookup as openStreamDecoder's, so false here means opening the track's decoder
    // would report decoderNotFound.
    track.hasDecoder = parameters->codec_id != AV_CODEC_ID_NONE
        && avcodec_find_decoder(parameters->codec_id) != nullptr;
    track.codecParameters = copyCodecParameters(parameters);
    track.timeBase = stream->time_base;

    const int64_t offset = input.startOffset(stream);
    // The start is measured from the input's start offset. A missing start gives 0, and a start
    // before the offset is clamped to 0.
    const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time - offset;
    track.timeRangeStart = streamTime(std::max<int64_t>(start, 0), stream->time_base);
    // The stream's own duration comes first. Failing that, the container's duration in
    // AV_TIME_BASE units is used; if neither is positive, the duration keeps its default.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        track.timeRangeDuration = streamTime(stream->duration, stream->time_base);
    else if (input.context->duration != AV_NOPTS_VALUE && input.context->duration > 0)
        track.timeRangeDuration = MediaTime(input.context->duration, AV_TIME_BASE);
    track.estimatedDataRate = parameters->bit_rate;
    track.metadata = metadataItemsFromTags(stream->metadata, traits.tagKeySpace, traits.quickTime);
    // The language code is set only when the stream carries a language tag.
    if (const AVDictionaryEntry* language = av_dict_get(stream->metadata, "language", nullptr, 0))
        track.languageCode = QString::fromUtf8(language->value);

    FormatDescription description;
    description.mediaSubtype = mediaSubtype(parameters, traits.quickTime);
    // Audio gets both the track fields and a stream description; any track that is not audio is
    // described as video.
    if (track.isAudio()) {
        track.sampleRate = parameters->sample_rate;
        track.channelCount = parameters->ch_layout.nb_channels;
        if (parameters->ch_layout.order == AV_CHANNEL_ORDER_NATIVE)
            track.channelLayoutMask = parameters->ch_layout.u.mask;
        track.bitDepth = bitDepth(parameters);
        track.sampleFormat = static_cast<AVSampleFormat>(parameters->format);
        description.audio = audioDescription(parameters);
    } else {
        track.width = parameters->width;
        track.height = parameters->height;
        track.pixelFormat = static_cast<AVPixelFormat>(parameters->format);
        // The container's pixel shape ('pasp') wins over the bitstream's, as players read it.
        const AVRational aspect
            = stream->sample_aspect_ratio.num > 0 && stream->sample_aspect_ratio.den > 0
            ? stream->sample_aspect_ratio
            : parameters->sample_aspect_ratio;
        if (aspect.num > 0 && aspect.den > 0)
            track.sampleAspectRatio = av_q2d(aspect);
        // The frame rate is set only when the average rate is a positive fraction.
        if (stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0)
            track.nominalFrameRate = float(av_q2d(stream->avg_frame_rate));
        track.fieldOrder = fieldOrder(parameters->field_order);
        track.colorPrimaries = parameters->color_primaries;
        track.colorTransfer = parameters->color_trc;
        track.colorSpace = parameters->color_space;
        track.colorRange = parameters->color_range;
        describeRotation(stream, track);
        description.width = parameters->width;
        description.height = parameters->height;
        // The extensions are built from the track's field order and colour fields, so this has to
        // come after they are set above.
        description.extensions = videoExtensions(track);
    }
    // describeTrack always gives exactly one format description per track.
    track.formatDescriptions.push_back(std::move(description));
    return track;
}

} // namespace platform::media
