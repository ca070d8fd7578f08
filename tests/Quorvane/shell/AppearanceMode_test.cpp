/*
 * Checks the appearance setting from its stored text to the palettes that windows show. Only the
 * exact raw texts name a mode, and every other text leaves the current palette alone. A mode
 * applied by text reaches the application and each open window only after the event loop has run.
 * A stored mode in the defaults applies at once, before any loop turn. Both custom palettes keep
 * text readable. Every test starts and ends in the system appearance, which the `ShellTest`
 * fixture sets.
 */
#include "AppearanceTestSupport.h"

#include "Quorvane/shell/AppearanceMode.h"

#include <QCoreApplication>
#include <QWidget>

using namespace Quorvane;

namespace
{

class AppearanceModeTest : public shelltest::ShellTest
{
};

TEST_F(AppearanceModeTest, RawValuesAreExactAndCaseSensitive)
{
    EXPECT_EQ(allAppearanceModes(),
        (QList<AppearanceMode> {
            AppearanceMode::system, AppearanceMode::light, AppearanceMode::dark }));
    // Only exact case with no surrounding spaces parses, so "dark", " Dark" and "" all give no
    // mode.
    const struct {
        QString text;
        std::optional<AppearanceMode> mode;
    } cases[] = {
        { "System", AppearanceMode::system },
        { "Light", AppearanceMode::light },
        { "Dark", AppearanceMode::dark },
        { "dark", std::nullopt },
        { "DARK", std::nullopt },
        { " Dark", std::nullopt },
        { "Dark ", std::nullopt },
        { "", std::nullopt },
        { "Auto", std::nullopt },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(appearanceModeFromRawValue(c.text), c.mode) << c.text.toStdString();
        // The round trip is checked only for texts that parse, since a missing mode has no raw
        // value to compare.
        if (c.mode) {
            EXPECT_EQ(rawValue(*c.mode), c.text);
        }
    }
}

TEST_F(AppearanceModeTest, ChangeAppliesOnALaterTurnToEveryOpenWindow)
{
    // This colour is captured before any change, so returning to "System" can be compared against
    // the platform's own window colour.
    const QColor systemWindow = appWindowColour();
    QWidget first;
    QWidget second;
    first.show();
    second.show();

    // The change is deferred, so the check right after still sees the system colour until
    // `runEventLoopTurns` processes the posted work.
    applyAppearance(QStringLiteral("Dark"));
    EXPECT_EQ(appWindowColour(), systemWindow) << "applied before the view's update ended";
    runEventLoopTurns();
    const QColor dark = darkPalette().color(QPalette::Window);
    EXPECT_EQ(appWindowColour(), dark);
    EXPECT_EQ(first.palette().color(QPalette::Window), dark);
    EXPECT_EQ(second.palette().color(QPalette::Window), dark);

    applyAppearance(QStringLiteral("Light"));
    runEventLoopTurns();
    EXPECT_EQ(first.palette().color(QPalette::Window), lightPalette().color(QPalette::Window));

    // "System" removes our palette: the platform theme's applies again.
    applyAppearance(QStringLiteral("System"));
    runEventLoopTurns();
    EXPECT_EQ(appWindowColour(), systemWindow);
    EXPECT_EQ(second.palette().color(QPalette::Window), systemWindow);
}

TEST_F(AppearanceModeTest, TextThatIsNoAppearanceChangesNothing)
{
    setAppearance(AppearanceMode::dark);
    // Each text misses a valid raw value by case, a trailing space or being empty.
    for (const QString& text : { QStringLiteral("light"), QStringLiteral("System "), QString() }) {
        applyAppearance(text);
        runEventLoopTurns();
        EXPECT_EQ(appWindowColour(), darkPalette().color(QPalette::Window)) << text.toStdString();
    }
}

TEST_F(AppearanceModeTest, TheStoredAppearanceAppliesAtLaunch)
{
    const QColor systemWindow = appWindowColour();
    const struct {
        std::optional<QString> stored;
        QColor expected;
    } cases[] = {
        { QStringLiteral("Dark"), darkPalette().color(QPalette::Window) },
        { QStringLiteral("Light"), lightPalette().color(QPalette::Window) },
        { QStringLiteral("System"), systemWindow },
        { std::nullopt, systemWindow },
    };
    for (const auto& c : cases) {
        // Resetting before each case keeps a palette from the case before from satisfying the next
        // expectation, for example the unset case after "System".
        setAppearance(AppearanceMode::system);
        if (c.stored)
            defaults().setString(QStringLiteral("appearanceMode"), *c.stored);
        else
            defaults().remove(QStringLiteral("appearanceMode"));
        // No event loop turn runs before the check, so the stored mode must be applied
        // synchronously.
        applyStoredAppearance();
        // At once: the first window is drawn in the stored appearance.
        EXPECT_EQ(appWindowColour(), c.expected) << c.stored.value_or("(none)").toStdString();
    }

    // A stored text that is no appearance leaves the appearance as it is.
    setAppearance(AppearanceMode::light);
    // Lowercase "dark" is not a raw value, so the light palette set just before must remain.
    defaults().setString(QStringLiteral("appearanceMode"), QStringLiteral("dark"));
    applyStoredAppearance();
    EXPECT_EQ(appWindowColour(), lightPalette().color(QPalette::Window));
}

TEST_F(AppearanceModeTest, PalettesAreReadable)
{
    // Text must stand out from its background in both palettes.
    for (const QPalette& palette : { lightPalette(), darkPalette() }) {
        // QColor lightness runs from 0 to 255 and the gap is absolute, so one check covers
        // dark-on-light and light-on-dark. For example, text at 20 on a window at 240 gives a gap
        // of 220.
        const auto lightnessGap = [&](QPalette::ColorRole fg, QPalette::ColorRole bg) {
            return std::abs(palette.color(fg).lightness() - palette.color(bg).lightness());
        };
        EXPECT_GT(lightnessGap(QPalette::WindowText, QPalette::Window), 150);
        EXPECT_GT(lightnessGap(QPalette::Text, QPalette::Base), 150);
        EXPECT_GT(lightnessGap(QPalette::ButtonText, QPalette::Button), 150);
        EXPECT_GT(lightnessGap(QPalette::PlaceholderText, QPalette::Base), 60);
    }
    // The dark palette's window must be darker than the light palette's window.
    EXPECT_LT(darkPalette().color(QPalette::Window).lightness(),
        lightPalette().color(QPalette::Window).lightness());
}

} // namespace
