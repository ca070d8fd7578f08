#include "Quorvane/shell/AboutView.h"

#include <QApplication>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <optional>

namespace Quorvane
{

namespace
{

constexpr int iconSize = 96;
constexpr int textBlockInset = 6;
constexpr qreal iconCornerRadius = 20;

std::optional<QString> textValue(const QVariantMap& info, const char* key)
{
    // A missing key gives an invalid variant, which fails the type check just as a number would,
    // so both count as absent.
    const QVariant value = info.value(QString::fromLatin1(key));
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// Scales the given base font rather than the application font, so the labels follow this widget's
// font.
QFont scaledFont(const QFont& base, qreal factor, QFont::Weight weight = QFont::Normal)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * factor);
    font.setWeight(weight);
    return font;
}

QLabel* centredLabel(const QString& text, const QFont& font, bool secondary)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    // Word wrap lets a long description or company name break within the view's fixed width.
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    label->setFont(font);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// The application icon stretched to 96 × 96 within rounded corners; an empty
// square of that size when the application has no icon.
QPixmap roundedIcon(const QIcon& icon, qreal ratio)
{
    // The pixmap is sized in device pixels and tagged with the ratio, so at ratio 2 it holds 192 ×
    // 192 pixels but lays out as 96 × 96.
    QPixmap pixmap(QSize(iconSize, iconSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    if (icon.isNull())
        return pixmap;
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, iconSize, iconSize), iconCornerRadius, iconCornerRadius);
    painter.setClipPath(clip);
    painter.drawPixmap(
        QRect(0, 0, iconSize, iconSize), icon.pixmap(QSize(iconSize, iconSize), ratio));
    return pixmap;
}

} // namespace

AboutView::AboutView(QString companyName, QString shortDescription, InfoSource info,
    platform::foundation::Clock& clock, QWidget* parent)
    : QWidget(parent)
    , companyName_(std::move(companyName))
    , shortDescription_(std::move(shortDescription))
    , info_(std::move(info))
    , clock_(clock)
{
    setFixedWidth(360);
    auto* layout = new QVBoxLayout(this);
    // The text block's inset, where its focus ring goes, comes off the sides.
    layout->setContentsMargins(24 - textBlockInset, 24, 24 - textBlockInset, 24 - textBlockInset);
    layout->setSpacing(16);

    auto* icon = new QLabel;
    icon->setFixedSize(iconSize, iconSize);
    // The icon is rendered once here at the widget's current ratio; refresh does not redraw it.
    icon->setPixmap(roundedIcon(QApplication::windowIcon(), devicePixelRatioF()));
    auto* shadow = new QGraphicsDropShadowEffect(icon);
    shadow->setColor(QColor(0, 0, 0, qRound(0.33 * 255)));
    shadow->setBlurRadius(8); // twice the radius: Qt's blur radius spans both sides
    shadow->setOffset(0, 0);
    icon->setGraphicsEffect(shadow);
    layout->addWidget(icon, 0, Qt::AlignHCenter);

    // The texts form one focus stop, so the window can be read and left
    // (Escape) by keyboard though it has no control.
    textBlock_ = new AboutTextBlock;
    auto* textLayout = new QVBoxLayout(textBlock_);
    textLayout->setContentsMargins(textBlockInset, textBlockInset, textBlockInset, textBlockInset);
    textLayout->setSpacing(16);
    layout->addWidget(textBlock_);

    const QFont subheadline = scaledFont(font(), 0.85);
    nameLabel_ = centredLabel(QString(), scaledFont(font(), 1.7, QFont::DemiBold), false);
    textLayout->addWidget(nameLabel_);
    textLayout->addWidget(centredLabel(shortDescription_, subheadline, true));
    textLayout->addWidget(centredLabel(companyName_, subheadline, true));
    versionLabel_ = centredLabel(QString(), subheadline, true);
    textLayout->addWidget(versionLabel_);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    textLayout->addWidget(divider);
    copyrightLabel_ = centredLabel(QString(), scaledFont(font(), 0.77), true);
    textLayout->addWidget(copyrightLabel_);
    layout->addStretch(1);

    // Filling the labels now gives them their text before the first show.
    refresh();
}

AboutTextBlock::AboutTextBlock(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void AboutTextBlock::paintEvent(QPaintEvent*)
{
    if (!hasFocus())
        return;
    // The same ring as the other focused controls: the highlight colour,
    // two points wide, inside the block's inset.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    // Insetting by 1 keeps the whole 2-pixel pen inside the widget, where it would otherwise be
    // clipped at the edges.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
}

QVariantMap AboutView::applicationInfo()
{
    QVariantMap info;
    const QString name = QCoreApplication::applicationName();
    if (!name.isEmpty())
        info.insert(QString::fromLatin1(nameKey), name);
    const QString displayName = QGuiApplication::applicationDisplayName();
    // The display name is stored only when it differs from the name, so otherwise aboutAppName
    // falls back to the name.
    if (!displayName.isEmpty() && displayName != name)
        info.insert(QString::fromLatin1(displayNameKey), displayName);
    const QString version = QCoreApplication::applicationVersion();
    if (!version.isEmpty())
        info.insert(QString::fromLatin1(shortVersionKey), version);
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // The property is copied as whatever type it holds; a build stored as a number fails
        // textValue later, and no build is shown.
        const QVariant build = app->property("applicationBuild");
        if (build.isValid())
            info.insert(QString::fromLatin1(buildKey), build);
    }
    return info;
}

QString AboutView::aboutAppName() const
{
    // An empty source function yields an empty map, so the fallbacks apply.
    const QVariantMap info = info_ ? info_() : QVariantMap();
    if (std::optional<QString> displayName = textValue(info, displayNameKey))
        return *displayName;
    if (std::optional<QString> name = textValue(info, nameKey))
        return *name;
    return QStringLiteral("Quorvane");
}

QString AboutView::aboutVersionText() const
{
    const QVariantMap info = info_ ? info_() : QVariantMap();
    const QString version = textValue(info, shortVersionKey).value_or(QString());
    const std::optional<QString> build = textValue(info, buildKey);
    // Version "1.2" with build "57" gives "v1.2 (57)"; a build equal to the version, such as
    // "1.2", gives just "v1.2".
    if (build && !build->isEmpty() && *build != version)
        return QStringLiteral("v%1 (%2)").arg(version, *build);
    return QStringLiteral("v") + version;
}

QString AboutView::copyrightText() const
{
    // The year comes from the injected clock in local time, so a test clock can fix it.
    const int year = clock_.now().toLocalTime().date().year();
    return QStringLiteral("Copyright © %1 %2").arg(QString::number(year), companyName_);
}

void AboutView::refresh()
{
    // The labels are set first because the accessible name below reads their texts back.
    nameLabel_->setText(aboutAppName());
    versionLabel_->setText(aboutVersionText());
    copyrightLabel_->setText(copyrightText());
    // Read as one text, the name and every line below it: a screen reader
    // speaks the name of a text block, never its description.
    const QStringList lines { nameLabel_->text(), shortDescription_, companyName_,
        versionLabel_->text(), copyrightLabel_->text() };
    textBlock_->setAccessibleName(lines.join(u'\n'));
}

void AboutView::showEvent(QShowEvent* event)
{
    // Refreshing on each show picks up a changed version or a new year without recreating the
    // view.
    QWidget::showEvent(event);
    refresh();
}

} // namespace Quorvane
