#include "platform/media/Muxer.h"

#include "platform/media/WriterErrors.h"

namespace platform::media
{

Muxer::Muxer(AssetFileType fileType, const QString& path)
    : fileType_(fileType)
    , path_(path)
{
    AVFormatContext* context = nullptr;
    WriterErrors::check(
        avformat_alloc_output_context2(&context, nullptr, muxerName(fileType), nullptr),
        "Creating the muxer", path);
    context_.reset(context);
    context_->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The data goes through a hidden temporary (OutputFile), but the muxer is
    // told the output's own name: some muxers look at its extension (the
    // iPod one warns about anything but .m4a and .m4v).
    context_->url = av_strdup(path.toUtf8().constData());
    if (!context_->url)
        WriterErrors::check(AVERROR(ENOMEM), "Creating the muxer", path);
}

Muxer::~Muxer()
{
    if (file_ && !finished_)
        discard();
    context_->pb = nullptr;
}

bool Muxer::needsGlobalHeader() const
{
    return (context_->oformat->flags & AVFMT_GLOBALHEADER) != 0;
}

AVStream* Muxer::addStream()
{
    AVStream* stream = avformat_new_stream(context_.get(), nullptr);
    if (!stream)
        WriterErrors::check(AVERROR(ENOMEM), "Adding a stream", path_);
    return stream;
}

void Muxer::setTags(const std::vector<ContainerTag>& tags)
{
    for (const ContainerTag& tag : tags) {
        WriterErrors::check(av_dict_set(&context_->metadata, tag.key.toUtf8().constData(),
                                tag.value.toUtf8().constData(), 0),
            "Setting metadata", path_);
    }
}

void Muxer::start()
{
    DictionaryHolder options;
    if (isMpeg4Family(fileType_)) {
        // Without QuickTime metadata keys the MP4 and MOV muxers silently
        // drop every tag they have no atom for; with them all tags are kept.
        WriterErrors::check(av_dict_set(options.slot(), "movflags", "+use_metadata_tags", 0),
            "Setting muxer options", path_);
    }
    if (fileType_ == AssetFileType::wave) {
        // Plain RIFF sizes are 32-bit; switch to RF64 only when data passes 4 GiB.
        WriterErrors::check(
            av_dict_set(options.slot(), "rf64", "auto", 0), "Setting muxer options", path_);
    }

    file_ = std::make_unique<OutputFile>(path_);
    context_->pb = file_->io();
    try {
        WriterErrors::check(avformat_write_header(context_.get(), options.slot()),
            "Writing the file header", path_, file_->fullDrive());
        headerWritten_ = true;
        if (options.count() != 0) {
            const AVDictionaryEntry* unused
                = av_dict_get(options.get(), "", nullptr, AV_DICT_IGNORE_SUFFIX);
            throw MediaException(WriterErrors::make(MediaErrorCode::unknown,
                QStringLiteral("The %1 muxer does not know the option %2")
                    .arg(displayName(fileType_), QString::fromUtf8(unused->key))));
        }
    } catch (...) {
        discard();
        throw;
    }
}

void Muxer::write(AVPacket* packet, int streamIndex, AVRational timeBase)
{
    AVStream* stream = context_->streams[streamIndex];
    packet->stream_index = streamIndex;
    av_packet_rescale_ts(packet, timeBase, stream->time_base);
    WriterErrors::check(av_interleaved_write_frame(context_.get(), packet), "Writing media data",
        path_, file_->fullDrive());
}

void Muxer::writeTrailer()
{
    WriterErrors::check(
        av_write_trailer(context_.get()), "Finishing the file", path_, file_->fullDrive());
    avio_flush(context_->pb);
}

void Muxer::close()
{
    file_->close();
    finished_ = true;
}

QString Muxer::temporaryPath() const
{
    return file_ ? file_->temporaryPath() : QString();
}

void Muxer::discard()
{
    if (file_) {
        file_->discard();
        file_.reset();
    }
    context_->pb = nullptr;
    finished_ = true;
}

} // namespace platform::media
