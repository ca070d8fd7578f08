#pragma once

// Running the audio converter in tests: waiting for its future with the GUI
// thread's event loop running, reading the outcome, and writing float WAV
// files of exact samples (including values no encoder would produce).

#include "ConversionEngine/audio/AudioConverter.h"
#include "ConversionEngine/errors/ConversionError.h"
#include "platform/media/MediaError.h"

#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <exception>
#include <optional>
#include <vector>

namespace audiotest
{

// Spins the event loop until `future` has finished (or a minute has passed).
inline void waitFor(const QFuture<void>& future)
{
    if (future.isFinished())
        return;
    QEventLoop loop;
    QFutureWatcher<void> watcher;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished())
        loop.exec();
}

// The error a finished future carries; null on success.
inline std::exception_ptr failureOf(QFuture<void> future)
{
    waitFor(future);
    EXPECT_TRUE(future.isFinished());
    try {
        future.waitForFinished();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

inline std::optional<ConversionEngine::ConversionError> conversionError(std::exception_ptr failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const ConversionEngine::ConversionError& error) {
        return error;
    } catch (...) {
    }
    return std::nullopt;
}

inline std::optional<platform::media::MediaError> mediaError(std::exception_ptr failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const platform::media::MediaException& error) {
        return error.error();
    } catch (...) {
    }
    return std::nullopt;
}

// What a failure says, for messages: the error's description or "success".
inline std::string describe(std::exception_ptr failure)
{
    if (!failure)
        return "success";
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
    }
    return "unknown exception";
}

// Converts and waits; returns the failure (null on success).
inline std::exception_ptr convert(ConversionEngine::AudioConverter& converter, const QString& input,
    const QString& output, ConversionEngine::AudioFormat format,
    const ConversionEngine::AudioSettings& settings,
    ConversionEngine::ProgressChannel progress = {})
{
    return failureOf(converter.extractAudio(input, output, format, settings, progress));
}

inline ConversionEngine::AudioSettings settings(ConversionEngine::AudioCodec codec,
    ConversionEngine::SampleRate rate = ConversionEngine::SampleRate::rate48000,
    std::optional<ConversionEngine::BitDepth> depth = std::nullopt,
    std::optional<ConversionEngine::AudioBitrate> bitrate = std::nullopt,
    ConversionEngine::AudioLevelTarget level = ConversionEngine::AudioLevelTarget::none())
{
    return { codec, rate, depth, bitrate, level };
}

// A WAVE file of IEEE float samples, interleaved, exactly as given.
inline QString writeFloatWav(
    const QString& path, int sampleRate, int channels, const std::vector<float>& samples)
{
    auto le32 = [](QByteArray& out, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.append(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto le16 = [](QByteArray& out, uint16_t v) {
        out.append(static_cast<char>(v & 0xff));
        out.append(static_cast<char>(v >> 8));
    };
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * sizeof(float));
    QByteArray bytes;
    bytes.append("RIFF");
    le32(bytes, 36 + dataBytes);
    bytes.append("WAVEfmt ");
    le32(bytes, 16);
    le16(bytes, 3); // IEEE float
    le16(bytes, static_cast<uint16_t>(channels));
    le32(bytes, static_cast<uint32_t>(sampleRate));
    le32(bytes, static_cast<uint32_t>(sampleRate * channels * 4));
    le16(bytes, static_cast<uint16_t>(channels * 4));
    le16(bytes, 32);
    bytes.append("data");
    le32(bytes, dataBytes);
    const qsizetype header = bytes.size();
    bytes.resize(header + static_cast<qsizetype>(dataBytes));
    if (dataBytes > 0)
        std::memcpy(bytes.data() + header, samples.data(), dataBytes);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

// An AIFF of 16-bit mono samples (a quiet ramp) whose header states
// `sampleRate`, whatever rate that is: a header that lies as a damaged or
// hand-made file's may. `strayBytes` more bytes, short of a frame, follow
// the samples inside their chunk.
inline QString writeAiffClaimingRate(
    const QString& path, int sampleRate, int frames, int strayBytes = 0)
{
    auto be32 = [](QByteArray& out, uint32_t v) {
        for (int i = 3; i >= 0; --i)
            out.append(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto be16 = [](QByteArray& out, uint16_t v) {
        out.append(static_cast<char>(v >> 8));
        out.append(static_cast<char>(v & 0xff));
    };
    QByteArray comm;
    be16(comm, 1); // channels
    be32(comm, static_cast<uint32_t>(frames));
    be16(comm, 16); // bits per sample
    // The rate as an 80-bit extended float: exponent, then a 64-bit
    // mantissa whose top bit is the integer 1.
    int exponent = 0;
    while ((uint64_t(sampleRate) >> (exponent + 1)) != 0)
        ++exponent;
    be16(comm, static_cast<uint16_t>(16383 + exponent));
    const uint64_t mantissa = uint64_t(sampleRate) << (63 - exponent);
    be32(comm, static_cast<uint32_t>(mantissa >> 32));
    be32(comm, static_cast<uint32_t>(mantissa));
    QByteArray ssnd;
    be32(ssnd, 0); // offset
    be32(ssnd, 0); // block size
    for (int i = 0; i < frames; ++i)
        be16(ssnd, static_cast<uint16_t>((i % 64) * 64));
    ssnd.append(QByteArray(strayBytes, char(0x11)));
    QByteArray form("AIFF");
    form.append("COMM");
    be32(form, static_cast<uint32_t>(comm.size()));
    form.append(comm);
    form.append("SSND");
    be32(form, static_cast<uint32_t>(ssnd.size()));
    form.append(ssnd);
    QByteArray bytes("FORM");
    be32(bytes, static_cast<uint32_t>(form.size()));
    bytes.append(form);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

} // namespace audiotest
