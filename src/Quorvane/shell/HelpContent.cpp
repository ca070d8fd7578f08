/*
 * Holds the help text as data: each HelpSection maps to a title, a symbol name and a content value
 * built fresh from fixed strings on every call. allHelpSections fixes the order that every list
 * follows. The title, symbol and content functions each switch over the same nine enumerators, so
 * a new section needs an entry in all four and a builder of its own. helpSectionFromTitle and
 * filteredHelpSections both work through the titles alone, which makes the titles the keys: they
 * must stay distinct, and search never looks at headings or bodies. Nothing is cached or shared
 * between calls.
 */
#include "Quorvane/shell/HelpContent.h"

#include <QStringList>

namespace Quorvane
{

namespace
{

// A body is its lines joined by line breaks; writing them as a list keeps
// each bullet or step on its own line here too.
QString lines(const QStringList& bodyLines)
{
    // Joins with no trailing break, so {"a", "b"} gives "a\nb", a single line comes back unchanged
    // and an empty list gives an empty string; the bullet characters and ** markers pass through
    // untouched for whatever displays the body.
    return bodyLines.join(QLatin1Char('\n'));
}

// The only section that fills the two leading members of its content with strings; every other
// builder leaves them as {} and goes straight to its heading and body pairs.
HelpSectionContent gettingStarted()
{
    // Each braced pair below is a heading followed by its body; the program name in the first
    // string is a literal, not read from the application name that ApplicationIdentity sets, so a
    // rename must change both.
    return {
        QStringLiteral("Welcome to Quorvane"),
        QStringLiteral("Professional media conversion for Linux"),
        {
            { QStringLiteral("Quick Start"),
                lines({
                    QStringLiteral("• Drag and drop media files into the window to begin"),
                    QStringLiteral("• Select the output format from the preset menu"),
                    QStringLiteral("• Click \"Convert\" to start processing"),
                    QStringLiteral("• Monitor progress in real time"),
                    QStringLiteral("• Find converted files in the output directory"),
                }) },
            { QStringLiteral("Supported Formats"),
                lines({
                    QStringLiteral("**Audio Input:** MP3, WAV, AIFF, M4A, CAF, FLAC, AAC"),
                    QStringLiteral(
                        "**Audio Output:** WAV, AIFF, CAF, M4A (AAC/HE-AAC/HE-AAC v2/ALAC)"),
                    QStringLiteral("**Video Input:** MP4, MOV, AVI, MKV, M4V"),
                    QStringLiteral("**Video Output:** MP4, MOV, ProRes 422/4444, H.264, H.265"),
                }) },
            { QStringLiteral("System Requirements"),
                lines({
                    QStringLiteral("• 64-bit Linux desktop (X11 or Wayland)"),
                    QStringLiteral("• Qt 6.4 and FFmpeg 5.1 libraries"),
                    QStringLiteral("• 4GB RAM minimum (8GB recommended)"),
                    QStringLiteral("• 2GB free disk space"),
                }) },
        },
    };
}

// Four heading and body pairs; the first heading repeats the section title, which is harmless
// because lookups use helpSectionTitle and never these headings.
HelpSectionContent audioConversion()
{
    // The two empty braces value-initialise the leading members, so anything that shows them gets
    // empty strings here, as for every section except Getting Started.
    return {
        {},
        {},
        {
            { QStringLiteral("Audio Conversion"),
                lines({
                    QStringLiteral(
                        "Professional audio conversion with codec-specific optimisations for "
                        "broadcast, streaming and archival work."),
                    QStringLiteral("Choose the codec that fits your use case."),
                }) },
            { QStringLiteral("Audio Presets"),
                lines({
                    QStringLiteral("**Professional Audio:**"),
                    QStringLiteral("• WAV/AIFF/CAF: uncompressed, lossless"),
                    QStringLiteral("• ALAC: lossless compression"),
                    QStringLiteral("• Sample rates: 44.1kHz, 48kHz, 96kHz"),
                    QStringLiteral("• Bit depths: 16-bit, 24-bit"),
                    QStringLiteral("**Consumer Audio:**"),
                    QStringLiteral("• AAC: 128+ kbps recommended"),
                    QStringLiteral("• HE-AAC: 24-64 kbps optimal"),
                    QStringLiteral("• HE-AAC v2: 16-32 kbps, stereo only"),
                    QStringLiteral("• M4A: wide compatibility with players and devices"),
                }) },
            { QStringLiteral("Quality Settings"),
                lines({
                    QStringLiteral("**Sample Rate:** 96kHz for professional audio"),
                    QStringLiteral("**Bit Depth:** 24-bit for maximum dynamic range"),
                    QStringLiteral("**Bit Rate:**"),
                    QStringLiteral("• HE-AAC v2: 16-32 kbps (stereo only, DAB+ radio)"),
                    QStringLiteral("• HE-AAC: 24-64 kbps (mobile streaming, podcasts)"),
                    QStringLiteral("• AAC: 128+ kbps"),
                    QStringLiteral("**Channels:** stereo or mono output"),
                }) },
            { QStringLiteral("Workflow"),
                lines({
                    QStringLiteral("1. Select audio files"),
                    QStringLiteral("2. Choose an audio preset (Professional/Consumer)"),
                    QStringLiteral("3. Adjust quality settings if needed"),
                    QStringLiteral("4. Set the output directory"),
                    QStringLiteral("5. Start the conversion"),
                    QStringLiteral("6. Monitor progress and verify the output"),
                }) },
        },
    };
}

// The largest section, with eight pairs; several bodies mix ** lead-ins and • bullets in one list,
// and lines() keeps them in the order written.
HelpSectionContent videoConversion()
{
    // The encoder figures in these bodies (CRF ranges, sizes per minute, frame rates) are text
    // only; nothing in this file reads them or checks them against the conversion settings, so
    // they are kept up to date by hand.
    return {
        {},
        {},
        {
            { QStringLiteral("Video Conversion"),
                lines({
                    QStringLiteral(
                        "Professional video conversion with codec-specific quality modes, "
                        "advanced deinterlacing and broadcast-ready output."),
                    QStringLiteral("For cinema, television and streaming."),
                }) },
            { QStringLiteral("Professional Video Codecs"),
                lines({
                    QStringLiteral("**ProRes 422:** broadcast standard"),
                    QStringLiteral("• 1080p/4K, 10-bit colour; about 1GB per minute at 1080p"),
                    QStringLiteral("• For editing, broadcast delivery, colour grading"),
                    QStringLiteral("**ProRes 4444:** with alpha channel"),
                    QStringLiteral("• 4K, 12-bit colour; about 2GB per minute at 1080p"),
                    QStringLiteral("• For visual effects, motion graphics, archival masters"),
                    QStringLiteral("**H.264 (AVC):** universal compatibility"),
                    QStringLiteral("• Streaming: CRF 18-23, 5-10 Mbps for 4K"),
                    QStringLiteral("• Two-pass VBR for broadcast delivery, CBR for live streaming"),
                    QStringLiteral("• About 100-500MB per minute at 1080p"),
                }) },
            { QStringLiteral("Advanced Video Codecs"),
                lines({
                    QStringLiteral("**H.265 (HEVC):** 50% better efficiency"),
                    QStringLiteral("• 4K content: CRF 20-28"),
                    QStringLiteral("• Main10 profile for HDR/10-bit"),
                    QStringLiteral("• About 50-250MB per minute at 1080p, 40% smaller than H.264"),
                    QStringLiteral("**Quality Modes:**"),
                    QStringLiteral("• CRF: variable bit rate, constant quality"),
                    QStringLiteral("• VBR: variable bit rate"),
                    QStringLiteral("• Two-pass VBR: analyses the whole video first"),
                    QStringLiteral("• ABR: predictable file size"),
                    QStringLiteral("**CRF Values (5-35):**"),
                    QStringLiteral("• 5-10: almost no compression"),
                    QStringLiteral("• 11-14: very high quality"),
                    QStringLiteral("• 15-17: high quality"),
                    QStringLiteral("• 18-23: visually transparent"),
                    QStringLiteral("• 24-27: good quality, smaller files"),
                    QStringLiteral("• 28-35: lower quality, smallest files"),
                }) },
            { QStringLiteral("Professional Recommendations"),
                lines({
                    QStringLiteral("**Broadcast Frame Rates:**"),
                    QStringLiteral("• PAL: 25fps (50fps for sports, 1080i50)"),
                    QStringLiteral("• NTSC: 29.97fps (23.976fps for film)"),
                    QStringLiteral("• Cinema: 24fps and 23.976fps"),
                    QStringLiteral("• Digital cinema: 24fps, 4K DCI"),
                    QStringLiteral("**Streaming Platform Frame Rates:**"),
                    QStringLiteral("• YouTube: 24, 25, 30 or 60fps"),
                    QStringLiteral("• Netflix: 23.976, 25, 29.97, 50/60fps"),
                    QStringLiteral("• Social media: 30fps, 60fps for smooth motion"),
                    QStringLiteral("• Gaming and sports: 60fps"),
                    QStringLiteral("**Conversion Guidelines:**"),
                    QStringLiteral("• 24fps to 23.976fps: a 0.1% speed adjustment"),
                    QStringLiteral("• 24fps to 25fps: 4.17% faster, needs pitch correction"),
                    QStringLiteral("• 25fps to and from 29.97fps: frame rate conversion"),
                    QStringLiteral("• 60fps to 30fps: may need motion blur"),
                    QStringLiteral("**Archive and Master Rates:**"),
                    QStringLiteral("• Keep 24fps for film"),
                    QStringLiteral("• 25fps PAL or 29.97fps NTSC masters"),
                    QStringLiteral("• 24fps ProRes 4444 XQ for grading"),
                    QStringLiteral("• Match the project rate for intermediates"),
                }) },
            { QStringLiteral("Interlacing Options"),
                lines({
                    QStringLiteral(
                        "The interlacing mode decides how interlaced material is handled."),
                    QStringLiteral("**Keep Original:** keeps the interlaced format"),
                    QStringLiteral("• For broadcast workflows; output formats MOV, MXF, AVI"),
                    QStringLiteral("**Make Progressive:** deinterlaces automatically"),
                    QStringLiteral("• For web, streaming and modern displays; best for most uses"),
                }) },
            { QStringLiteral("Frame Rate Control"),
                lines({
                    QStringLiteral("**Source:** keeps the original rate (recommended)"),
                    QStringLiteral("**Cinema:** 23.976 and 24fps"),
                    QStringLiteral("**Broadcast:** 25 (PAL), 29.97 (NTSC) and 30fps"),
                    QStringLiteral("**High Frame Rate:** 50, 59.94 and 60fps"),
                    QStringLiteral(
                        "Conversion duplicates frames for higher rates and drops frames for "
                        "lower rates, with no interpolation."),
                    QStringLiteral("Higher rates give larger files."),
                }) },
            { QStringLiteral("Video Settings"),
                lines({
                    QStringLiteral("**Resolution:** 720p, 1080p, 4K or Source"),
                    QStringLiteral("**Frame Rate:** see Frame Rate Control"),
                    QStringLiteral("**Codec:** H.264, H.265, ProRes"),
                    QStringLiteral("**Quality Mode:** CRF, VBR, ABR or two-pass"),
                    QStringLiteral("**Audio Codec:** AAC, PCM, ALAC"),
                    QStringLiteral("**Interlacing:** Keep Original or Make Progressive"),
                }) },
            { QStringLiteral("Workflow"),
                lines({
                    QStringLiteral("1. Select video files"),
                    QStringLiteral("2. Choose a video preset (Professional/Consumer)"),
                    QStringLiteral("3. Configure interlacing"),
                    QStringLiteral("4. Adjust video quality"),
                    QStringLiteral("5. Set the output directory"),
                    QStringLiteral("6. Start the conversion"),
                    QStringLiteral("7. Monitor progress and verify the output"),
                }) },
        },
    };
}

// Five pairs; the first body is a single QStringLiteral rather than a lines() call, which gives
// the same string, since lines() adds nothing to a lone entry.
HelpSectionContent presets()
{
    // The Preset Manager body names a menu path and a shortcut as plain text; nothing here ties it
    // to the real menu, so a renamed menu or a new shortcut leaves this text stale until it is
    // edited.
    return {
        {},
        {},
        {
            { QStringLiteral("Preset Management"),
                QStringLiteral(
                    "Presets save your preferred conversion settings for quick access.") },
            { QStringLiteral("Using Presets"),
                lines({
                    QStringLiteral("• Select a preset from the drop-down menu"),
                    QStringLiteral("• A preset sets all conversion settings"),
                    QStringLiteral("• Settings can be changed after choosing a preset"),
                    QStringLiteral("• Custom presets can be saved for later use"),
                }) },
            { QStringLiteral("Preset Categories"),
                lines({
                    QStringLiteral("**Professional Audio:** broadcast and archival audio"),
                    QStringLiteral("**Consumer Audio:** everyday listening and streaming"),
                    QStringLiteral("**Professional Video:** broadcast quality"),
                    QStringLiteral("**Consumer Video:** social media and sharing"),
                }) },
            { QStringLiteral("Custom Presets"),
                lines({
                    QStringLiteral("1. Configure the settings"),
                    QStringLiteral("2. Click \"Save as Preset\" in the preset manager"),
                    QStringLiteral("3. Give it a descriptive name"),
                    QStringLiteral("4. Edit or delete presets in the preset manager"),
                    QStringLiteral("5. Import and export presets for sharing"),
                }) },
            { QStringLiteral("Preset Manager"),
                lines({
                    QStringLiteral("Access via: Window → Preset Manager (Ctrl+Shift+P)"),
                    QStringLiteral("• View, edit, create and delete presets"),
                    QStringLiteral("• Organise presets by category"),
                    QStringLiteral(
                        "• Audio level settings (dBFS / LUFS) are saved with each preset"),
                }) },
        },
    };
}

// Six pairs; three bodies are single strings written as adjacent literals, which the language
// joins into one literal before QStringLiteral wraps it, so no line break falls between the
// pieces.
HelpSectionContent audioLevelProcessing()
{
    // The ranges and steps quoted here (peak -20.0 to -0.2 dBFS by 0.1, loudness -30 to -10 LUFS
    // by 1) are text only and are not tied to the limits of any control from this file.
    return {
        {},
        {},
        {
            { QStringLiteral("Audio Level Processing"),
                QStringLiteral("Control output levels for professional consistency and platform "
                               "compliance.") },
            { QStringLiteral("Processing Modes"),
                lines({
                    QStringLiteral("**None:** levels are left as they are"),
                    QStringLiteral("**dBFS Normalisation:** peak target from -20.0 to -0.2 dBFS in "
                                   "0.1 steps"),
                    QStringLiteral("**Integrated LUFS:** loudness target from -30 to -10 LUFS in "
                                   "steps of 1"),
                }) },
            { QStringLiteral("LUFS Presets"),
                lines({
                    QStringLiteral("• EBU R128: -23 LUFS"),
                    QStringLiteral("• ATSC A/85: -24 LUFS"),
                    QStringLiteral("• Spotify: -14 LUFS"),
                    QStringLiteral("• YouTube: -13 LUFS"),
                    QStringLiteral("• Custom: any whole LUFS value from -30 to -10"),
                }) },
            { QStringLiteral("Brick-Wall Limiting"),
                QStringLiteral("Output is limited at -0.2 dBFS to avoid clipping in both dBFS and "
                               "LUFS modes.") },
            { QStringLiteral("Technical Implementation"),
                lines({
                    QStringLiteral("• ITU-R BS.1770 K-weighting"),
                    QStringLiteral("• Absolute gate at -70 LUFS, relative gate 10 dB below the "
                                   "ungated loudness"),
                    QStringLiteral("• True-peak detection by 4x oversampling"),
                    QStringLiteral("• Momentary (400ms), short-term (3s) and integrated loudness"),
                }) },
            { QStringLiteral("Preset Integration"),
                QStringLiteral("Audio level settings are saved with each preset and applied "
                               "automatically when selecting presets.") },
        },
    };
}

// Six pairs; the heading "Workflow" also appears in the audio and video sections, which is fine
// because headings are never used as keys.
HelpSectionContent metadataEditor()
{
    // The YYYY-MM-DD in one body is a pattern for the reader to see; it is not a format string
    // handed to any date function here.
    return {
        {},
        {},
        {
            { QStringLiteral("Metadata Editor"),
                lines({
                    QStringLiteral("Metadata editing for file management."),
                    QStringLiteral(
                        "Set creation dates and basic information, and apply them to whole "
                        "batches."),
                }) },
            { QStringLiteral("Creation Date Management"),
                lines({
                    QStringLiteral("**Keep Original Date:** the output keeps the source's date"),
                    QStringLiteral("**Set Custom Date:** choose a date and time"),
                    QStringLiteral(
                        "**Write to Filename:** puts the creation date in the output file "
                        "name (YYYY-MM-DD)"),
                    QStringLiteral("Today's date is the default when no custom date is set."),
                }) },
            { QStringLiteral("Basic Information Fields"),
                lines({
                    QStringLiteral("**Title:** the name of the track or video"),
                    QStringLiteral("**Artist:** the performer or creator"),
                    QStringLiteral("**Album:** the album or collection"),
                    QStringLiteral("**Genre:** the style or category"),
                    QStringLiteral("**Year:** the year of release"),
                    QStringLiteral("**Composer:** the writer of the music"),
                    QStringLiteral("**Album Artist:** the main artist of the album"),
                    QStringLiteral("**Comments:** free notes about the file"),
                }) },
            { QStringLiteral("Batch Processing"),
                lines({
                    QStringLiteral("• An edited field applies to all files of the batch"),
                    QStringLiteral("• Only edited fields change"),
                    QStringLiteral("• Changes show in the output preview"),
                    QStringLiteral("• Empty fields stay empty unless edited"),
                }) },
            { QStringLiteral("Workflow"),
                lines({
                    QStringLiteral("1. Select files"),
                    QStringLiteral("2. Expand the Metadata Editor section"),
                    QStringLiteral("3. Set the creation date options"),
                    QStringLiteral("4. Edit the fields"),
                    QStringLiteral("5. Check the output preview"),
                    QStringLiteral("6. Start the conversion"),
                }) },
            { QStringLiteral("Professional Features"),
                lines({
                    QStringLiteral("• Works with all supported formats"),
                    QStringLiteral("• Keeps original metadata unless edited"),
                    QStringLiteral("• Sets the file date shown in your file manager"),
                    QStringLiteral("• Optional date in output file names"),
                    QStringLiteral("• Uniform metadata across a batch"),
                }) },
        },
    };
}

// Five pairs; only the section's own title takes part in search, so the headings ending in
// "Settings" add nothing to what filteredHelpSections finds.
HelpSectionContent settings()
{
    // The last body names a menu path and shortcut as text, as the Preset Manager body does; both
    // need editing by hand if the menus change.
    return {
        {},
        {},
        {
            { QStringLiteral("Application Settings"),
                QStringLiteral("Configure app behavior and default preferences.") },
            { QStringLiteral("General Settings"),
                lines({
                    QStringLiteral("• Default output directory"),
                    QStringLiteral("• File naming"),
                    QStringLiteral("• Overwrite behaviour"),
                    QStringLiteral("• Notifications: conversion completion alerts"),
                }) },
            { QStringLiteral("Performance Settings"),
                lines({
                    QStringLiteral("**Memory Management:** buffer size and memory limits"),
                    QStringLiteral(
                        "**Processing Priority:** how much of the system a conversion uses"),
                    QStringLiteral("**Batch Processing:** number of simultaneous conversions"),
                    QStringLiteral("**Temporary Files:** where intermediate files are kept"),
                }) },
            { QStringLiteral("Quality Settings"),
                lines({
                    QStringLiteral("• Default quality"),
                    QStringLiteral("• Compression"),
                    QStringLiteral("• Interlacing"),
                    QStringLiteral("• Audio quality"),
                }) },
            { QStringLiteral("Accessing Settings"),
                lines({
                    QStringLiteral("File → Settings (Ctrl+,)"),
                    QStringLiteral("• Settings are application-wide"),
                    QStringLiteral("• They apply to all future conversions"),
                    QStringLiteral("• A single conversion can override them"),
                }) },
        },
    };
}

// Five pairs; the first body is a single sentence and the rest are bullet lists joined by lines().
HelpSectionContent troubleshooting()
{
    // The advice to restart names the program by a literal, so renaming the application leaves
    // this string behind.
    return {
        {},
        {},
        {
            { QStringLiteral("Common Issues"),
                QStringLiteral("Solutions for frequently encountered problems.") },
            { QStringLiteral("Conversion Fails"),
                lines({
                    QStringLiteral("• Check that the file format is supported"),
                    QStringLiteral("• Check that the file is not damaged"),
                    QStringLiteral("• Make sure there is enough free disk space"),
                    QStringLiteral(
                        "• Make sure you may read the source and write to the output folder"),
                    QStringLiteral("• Restart Quorvane"),
                }) },
            { QStringLiteral("Poor Quality Output"),
                lines({
                    QStringLiteral("• Raise the bit rate"),
                    QStringLiteral("• Check the resolution"),
                    QStringLiteral("• Check the codec"),
                    QStringLiteral("• Check the deinterlacing"),
                    QStringLiteral("• Check the audio settings"),
                }) },
            { QStringLiteral("Slow Performance"),
                lines({
                    QStringLiteral("• Close other applications"),
                    QStringLiteral("• Check the available memory"),
                    QStringLiteral("• Convert fewer files at once"),
                    QStringLiteral("• An SSD is recommended"),
                    QStringLiteral("• Keep your system up to date"),
                }) },
            { QStringLiteral("File Access Issues"),
                lines({
                    QStringLiteral(
                        "• Check the folder permissions: read access to the sources, write "
                        "access to the output folder"),
                    QStringLiteral("• Check that each file is still where it was added and is "
                                   "supported"),
                    QStringLiteral("• Try a known good file"),
                    QStringLiteral("• Choose the output folder again if it was moved or renamed"),
                }) },
        },
    };
}

// Seven pairs; this is the last section in allHelpSections order, so it comes last in every list
// and search result it appears in.
HelpSectionContent technicalDetails()
{
    // The FFmpeg library names and the description of file access are text for the reader; nothing
    // here inspects the linked libraries or enforces that access.
    return {
        {},
        {},
        {
            { QStringLiteral("Technical Information"),
                QStringLiteral("Detailed technical specifications and implementation details.") },
            { QStringLiteral("Audio Codecs"),
                lines({
                    QStringLiteral("• WAV: uncompressed PCM"),
                    QStringLiteral("• AIFF: uncompressed"),
                    QStringLiteral("• CAF: Core Audio Format container"),
                    QStringLiteral("• AAC: 128+ kbps recommended"),
                    QStringLiteral("• HE-AAC: 24-64 kbps optimal"),
                    QStringLiteral("• HE-AAC v2: 16-32 kbps, stereo"),
                    QStringLiteral("• ALAC: lossless compression"),
                }) },
            { QStringLiteral("Video Codecs"),
                lines({
                    QStringLiteral("• H.264"),
                    QStringLiteral("• H.265"),
                    QStringLiteral("• ProRes 422"),
                    QStringLiteral("• ProRes 4444 (alpha)"),
                    QStringLiteral("• MP4: container for H.264/H.265"),
                    QStringLiteral("• MOV: container that carries ProRes"),
                }) },
            { QStringLiteral("Frame Rate Technology"),
                lines({
                    QStringLiteral(
                        "Quorvane converts frame rates with FFmpeg's libraries, with exact "
                        "rational timestamps:"),
                    QStringLiteral("• Up-conversion duplicates frames (24fps to 60fps)"),
                    QStringLiteral("• Down-conversion drops frames (60fps to 24fps)"),
                    QStringLiteral(
                        "**Supported Rates:** 23.976, 24, 25 (PAL), 29.97 (NTSC), 30, and "
                        "50/59.94/60fps"),
                    QStringLiteral("• Quality and colour are preserved"),
                    QStringLiteral("• Encoding runs in software on the processor"),
                    QStringLiteral("**Best Practices:**"),
                    QStringLiteral("• Match the delivery platform"),
                    QStringLiteral("• Consider motion blur"),
                    QStringLiteral("• Test with samples"),
                    QStringLiteral("• Prefer the source rate"),
                }) },
            { QStringLiteral("Deinterlacing Algorithms"),
                lines({
                    QStringLiteral("• YADIF: motion-adaptive"),
                    QStringLiteral("• BWDIF: for high motion"),
                    QStringLiteral("• W3FDIF: three-field analysis"),
                    QStringLiteral("• Linear Blend"),
                    QStringLiteral("• Bob"),
                }) },
            { QStringLiteral("Performance Metrics"),
                lines({
                    QStringLiteral("**Speed Rating:** 1-5 (1 slowest, 5 fastest)"),
                    QStringLiteral("**Quality Rating:** 1-5 (1 lowest, 5 highest)"),
                    QStringLiteral("**Memory Use:** depends on codec and resolution"),
                    QStringLiteral("**Processing Time:** depends on file size and settings"),
                }) },
            { QStringLiteral("System Integration"),
                lines({
                    QStringLiteral("• FFmpeg's libraries (libavformat, libavcodec, libswresample, "
                                   "libswscale) for decoding, encoding and conversion"),
                    QStringLiteral("• Qt for the interface and settings"),
                    QStringLiteral("• Native file handling"),
                    QStringLiteral(
                        "• File access: it reads only the files you add and writes only "
                        "its outputs, into the output folder or, when you choose so, beside "
                        "the sources"),
                }) },
        },
    };
}

} // namespace

// Sets the order in which sections are listed, searched and matched by title; helpSectionFromTitle
// and filteredHelpSections both walk this list, so reordering it reorders their results as well.
QList<HelpSection> allHelpSections()
{
    // All nine enumerators appear once; one left out here would still have a title and content,
    // but it could never be found by title or by search.
    return { HelpSection::gettingStarted, HelpSection::audioConversion,
        HelpSection::videoConversion, HelpSection::presets, HelpSection::audioLevelProcessing,
        HelpSection::metadataEditor, HelpSection::settings, HelpSection::troubleshooting,
        HelpSection::technicalDetails };
}

// Titles are the keys that helpSectionFromTitle matches exactly and filteredHelpSections searches,
// so two sections must never share one, or the later of the two could not be found by title.
QString helpSectionTitle(HelpSection section)
{
    // No default case, so a compiler that checks switches over enums can flag an enumerator added
    // without a case here instead of letting it fall silently to the empty return.
    switch (section) {
    case HelpSection::gettingStarted:
        return QStringLiteral("Getting Started");
    case HelpSection::audioConversion:
        return QStringLiteral("Audio Conversion");
    case HelpSection::videoConversion:
        return QStringLiteral("Video Conversion");
    case HelpSection::presets:
        return QStringLiteral("Presets");
    case HelpSection::audioLevelProcessing:
        return QStringLiteral("Audio Level Processing");
    case HelpSection::metadataEditor:
        return QStringLiteral("Metadata Editor");
    case HelpSection::settings:
        return QStringLiteral("Settings");
    case HelpSection::troubleshooting:
        return QStringLiteral("Troubleshooting");
    case HelpSection::technicalDetails:
        return QStringLiteral("Technical Details");
    }
    // Reached only for a value outside the nine enumerators, such as one cast from an integer; the
    // empty title it gives is never matched by filteredHelpSections unless the search text is
    // empty.
    return {};
}

// Inverse of helpSectionTitle by a linear search over allHelpSections; the match is exact and
// case-sensitive, so "Settings" gives HelpSection::settings while "settings" or " Settings" give
// nullopt.
std::optional<HelpSection> helpSectionFromTitle(const QString& title)
{
    // Builds each title anew for the comparison, so each call makes up to nine short strings.
    for (HelpSection section : allHelpSections()) {
        // The first section whose title is equal wins, which matters only if two titles were ever
        // made the same.
        if (helpSectionTitle(section) == title)
            return section;
    }
    // An empty title also ends here, since no enumerator's title is empty.
    return std::nullopt;
}

// Returns an icon name for each section as a plain string; this file does not load it, and what it
// resolves to depends on the code that uses it.
QString helpSectionSymbol(HelpSection section)
{
    // Same switch shape as helpSectionTitle; each enumerator gets a different name, but nothing in
    // this file maps a symbol back to its section.
    switch (section) {
    case HelpSection::gettingStarted:
        return QStringLiteral("play.circle");
    case HelpSection::audioConversion:
        return QStringLiteral("speaker.wave.3");
    case HelpSection::videoConversion:
        return QStringLiteral("video");
    case HelpSection::presets:
        return QStringLiteral("slider.horizontal.3");
    case HelpSection::audioLevelProcessing:
        return QStringLiteral("waveform");
    case HelpSection::metadataEditor:
        return QStringLiteral("info.square");
    case HelpSection::settings:
        return QStringLiteral("gear");
    case HelpSection::troubleshooting:
        return QStringLiteral("exclamationmark.triangle");
    case HelpSection::technicalDetails:
        return QStringLiteral("info.circle");
    }
    // An empty name for a value outside the enumerators, as with the title.
    return {};
}

// Dispatches to each section's builder; the content is built on every call, so showing the same
// section twice yields two separate values with equal text.
HelpSectionContent helpSectionContent(HelpSection section)
{
    switch (section) {
    case HelpSection::gettingStarted:
        return gettingStarted();
    case HelpSection::audioConversion:
        return audioConversion();
    case HelpSection::videoConversion:
        return videoConversion();
    case HelpSection::presets:
        return presets();
    case HelpSection::audioLevelProcessing:
        return audioLevelProcessing();
    case HelpSection::metadataEditor:
        return metadataEditor();
    case HelpSection::settings:
        return settings();
    case HelpSection::troubleshooting:
        return troubleshooting();
    case HelpSection::technicalDetails:
        return technicalDetails();
    }
    // An out-of-range value gives value-initialised content: empty strings and no heading and body
    // pairs to show.
    return {};
}

// Searches titles only, without regard to case, for the text anywhere in them, and keeps
// allHelpSections order. For example, "set" gives Presets then Settings, "AUDIO" gives Audio
// Conversion and Audio Level Processing, and "LUFS" gives nothing even though the Audio Level
// Processing bodies mention it.
QList<HelpSection> filteredHelpSections(const QString& searchText)
{
    // Taken once, so the empty-search return and the loop below use the same list.
    const QList<HelpSection> all = allHelpSections();
    // An empty search returns every section before any matching; a single space is not empty and
    // keeps only the six titles of more than one word.
    if (searchText.isEmpty())
        return all;
    // Filled in loop order, so the results need no sorting.
    QList<HelpSection> matching;
    for (HelpSection section : all) {
        // The search text is not trimmed, so surrounding spaces take part in the match: " Editor"
        // still finds Metadata Editor, but "Editor " finds nothing.
        if (helpSectionTitle(section).contains(searchText, Qt::CaseInsensitive))
            matching.append(section);
    }
    // Empty when no title contains the text; the caller gets an empty list, never a fallback
    // section.
    return matching;
}

} // namespace Quorvane
