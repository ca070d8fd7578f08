/*
 * Gives the pixel size of each named resolution as floating-point width and height; a value
 * outside the enum yields a default, invalid QSizeF.
 */
#include "ConversionEngine/settings/VideoResolution.h"

namespace ConversionEngine
{

QSizeF dimensions(VideoResolution resolution)
{
    switch (resolution) {
    case VideoResolution::sd480:
        return { 640.0, 480.0 };
    case VideoResolution::hd720:
        return { 1280.0, 720.0 };
    case VideoResolution::hd1080:
        return { 1920.0, 1080.0 };
    case VideoResolution::uhd4k:
        return { 3840.0, 2160.0 };
    }
    return {};
}

} // namespace ConversionEngine
