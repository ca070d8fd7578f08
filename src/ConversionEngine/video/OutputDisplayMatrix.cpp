/*
 * Builds the output track's display matrix from the source's preferred transform. The rotation and
 * mirroring part is copied as it stands in 16.16 fixed point, and only the translation is
 * recomputed, from the output's own size. An identity transform gives no matrix.
 */
#include "ConversionEngine/video/OutputDisplayMatrix.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace ConversionEngine
{

using platform::media::AffineTransform;
using platform::media::DisplayMatrix;

namespace
{

int32_t fixed16(double value)
{
    // For example, 1.0 becomes 65536 and −1.0 becomes −65536.
    return static_cast<int32_t>(std::lround(value * 65536.0));
}

// The translation that moves the turned w × h picture's bounding box to the origin.
std::pair<double, double> originTranslation(const AffineTransform& turn, int width, int height)
{
    // Only the linear part maps the corners, and the minimums start at 0. For example, a = 0, b =
    // 1, c = −1, d = 0 on 1920×1080 maps x to −y, so the minimum x is −1080 and the translation is
    // (1080, 0).
    const double corners[4][2] = { { 0, 0 }, { double(width), 0 }, { 0, double(height) },
        { double(width), double(height) } };
    double minimumX = 0;
    double minimumY = 0;
    for (const auto& corner : corners) {
        minimumX = std::min(minimumX, turn.a * corner[0] + turn.c * corner[1]);
        minimumY = std::min(minimumY, turn.b * corner[0] + turn.d * corner[1]);
    }
    return { -minimumX, -minimumY };
}

} // namespace

std::optional<DisplayMatrix> outputDisplayMatrix(
    const AffineTransform& source, int outputWidth, int outputHeight)
{
    if (source.isIdentity())
        return std::nullopt;
    double tx = 0;
    double ty = 0;
    // A source with no translation keeps none, even when its turn moves the picture off the
    // origin.
    if (source.tx != 0 || source.ty != 0)
        std::tie(tx, ty) = originTranslation(source, outputWidth, outputHeight);
    DisplayMatrix matrix {};
    matrix[0] = fixed16(source.a);
    matrix[1] = fixed16(source.b);
    matrix[3] = fixed16(source.c);
    matrix[4] = fixed16(source.d);
    matrix[6] = fixed16(tx);
    matrix[7] = fixed16(ty);
    // The last slot is 2.30 fixed point, where 1 << 30 is 1.0; slots 2 and 5 stay zero.
    matrix[8] = 1 << 30;
    return matrix;
}

} // namespace ConversionEngine
