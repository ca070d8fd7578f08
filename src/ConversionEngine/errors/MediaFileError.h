#pragma once

#include <QString>

#include <cstddef>
#include <exception>
#include <string>

namespace ConversionEngine
{

// What media file inspection reports when a file or track cannot be described.
class MediaFileError : public std::exception
{
public:
    enum class Kind {
        emptyFile,
        invalidVideoTrack,
        invalidAudioTrack,
        invalidAudioFormat,
        unsupportedFormat
    };

    explicit MediaFileError(Kind kind);

    Kind kind() const { return kind_; }
    // "File is empty or cannot be read" and so on.
    QString errorDescription() const;
    const char* what() const noexcept override { return text_.c_str(); }

    bool operator==(const MediaFileError& other) const { return kind_ == other.kind_; }

private:
    Kind kind_;
    std::string text_;
};

inline std::size_t qHash(const MediaFileError& error, std::size_t seed = 0)
{
    return std::size_t(error.kind()) ^ seed;
}

} // namespace ConversionEngine
