#include "Quorvane/symbols/Symbols.h"

#include <QIcon>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace
{

using namespace Quorvane;

const QColor blue(0, 122, 255);

QImage drawn(const QString& name, const QColor& colour, int size)
{
    return symbolPixmap(name, colour, size).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Pixels at least half opaque, and how many of them are in `colour`.
struct Coverage {
    int opaque = 0;
    int inColour = 0;
};

Coverage coverage(const QImage& image, const QColor& colour)
{
    Coverage result;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() < 128)
                continue;
            ++result.opaque;
            if (std::abs(pixel.red() - colour.red()) <= 40
                && std::abs(pixel.green() - colour.green()) <= 40
                && std::abs(pixel.blue() - colour.blue()) <= 40)
                ++result.inColour;
        }
    }
    return result;
}

// Every symbol the windows show has a drawing, in the colour asked for: a
// drawing the SVG renderer cannot read would leave the pixmap empty.
TEST(Symbols, EverySymbolTheWindowsShowIsDrawnInItsColour)
{
    const char* names[] = { "doc", "doc.text", "doc.on.doc", "video", "music.note", "photo",
        "plus.circle.fill", "xmark.circle.fill", "checkmark.circle.fill", "minus.circle.fill",
        "pause.circle.fill", "clock", "timer", "gearshape.2", "chart.bar.xaxis",
        "chart.line.uptrend.xyaxis", "speedometer", "memorychip", "arrow.down.circle",
        "exclamationmark.triangle", "chevron.down", "chevron.up", "play.circle", "speaker.wave.3",
        "slider.horizontal.3", "waveform", "info.square", "info.circle", "gear", "plus", "minus",
        "arrow.clockwise" };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(symbolIcon(QString::fromLatin1(name), blue).isNull());
        const Coverage cover = coverage(drawn(QString::fromLatin1(name), blue, 48), blue);
        EXPECT_GT(cover.opaque, 48 * 48 / 40);
        EXPECT_GT(cover.inColour, cover.opaque * 9 / 10);
    }
}

// A filled disc's mark is cut out of it, so the row behind shows through.
TEST(Symbols, MarksInFilledDiscsAreCutOut)
{
    for (const char* name : { "xmark.circle.fill", "plus.circle.fill", "minus.circle.fill" }) {
        SCOPED_TRACE(name);
        const QImage image = drawn(QString::fromLatin1(name), blue, 48);
        EXPECT_EQ(image.pixelColor(24, 24).alpha(), 0) << "the mark's centre";
        EXPECT_EQ(image.pixelColor(12, 12).alpha(), 255) << "the disc beside the mark";
    }
}

// The front page of "doc.on.doc" hides the back page's edge beneath it.
TEST(Symbols, FrontPageHidesTheBackPage)
{
    const QImage image = drawn(QStringLiteral("doc.on.doc"), blue, 48);
    EXPECT_EQ(image.pixelColor(32, 26).alpha(), 0) << "back page's right edge under the front";
    EXPECT_EQ(image.pixelColor(7, 20).alpha(), 255) << "back page's left edge";
}

TEST(Symbols, UnknownNamesGiveNoIconAndADot)
{
    EXPECT_TRUE(symbolIcon(QStringLiteral("no.such.symbol"), blue).isNull());
    EXPECT_TRUE(themedSymbolIcon(QStringLiteral("no.such.symbol"), blue).isNull());
    const QImage dot = drawn(QStringLiteral("no.such.symbol"), blue, 24);
    EXPECT_EQ(dot.pixelColor(12, 12), blue);
    EXPECT_EQ(dot.pixelColor(2, 2).alpha(), 0);
}

// Icons are drawn afresh at each size, in the selected colour on a selected
// row, and with the colour's alpha as their opacity.
TEST(Symbols, IconsFollowSizeModeAndOpacity)
{
    const QColor white(Qt::white);
    const QIcon icon = symbolIcon(QStringLiteral("gear"), blue, white);
    const QImage normal = icon.pixmap(37, 37).toImage();
    const QImage selected = icon.pixmap(QSize(37, 37), QIcon::Selected).toImage();
    EXPECT_EQ(normal.size(), QSize(37, 37));
    EXPECT_GT(coverage(normal, blue).inColour, 0);
    EXPECT_EQ(coverage(selected, blue).inColour, 0);
    EXPECT_GT(coverage(selected, white).inColour, 0);

    QColor faint = blue;
    faint.setAlphaF(0.5);
    const QImage faded = drawn(QStringLiteral("plus.circle.fill"), faint, 48);
    EXPECT_NEAR(faded.pixelColor(12, 12).alpha(), 128, 2);
}

// Painting into a box centres the symbol in it at the painter's scale.
TEST(Symbols, PaintingFillsTheBox)
{
    QImage canvas(40, 20, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    paintSymbol(painter, QRectF(0, 0, 40, 20), QStringLiteral("xmark.circle.fill"), blue);
    painter.end();
    EXPECT_EQ(canvas.pixelColor(2, 10).alpha(), 0) << "left of the centred square";
    EXPECT_EQ(canvas.pixelColor(13, 10).alpha(), 255) << "the disc's left side";
    EXPECT_EQ(canvas.pixelColor(20, 10).alpha(), 0) << "the cut-out centre";
}

} // namespace
