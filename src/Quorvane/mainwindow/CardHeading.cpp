/*
 * Builds a card's heading label from UTF-8 text in the headline font; plain-text format keeps
 * markup characters literal.
 */
#include "Quorvane/controls/TextStyles.h"
#include "Quorvane/mainwindow/MainWindowCards.h"

#include <QLabel>

namespace Quorvane
{

QLabel* makeCardHeading(const char* text)
{
    auto* heading = new QLabel(QString::fromUtf8(text));
    heading->setFont(TextStyles::headline());
    heading->setTextFormat(Qt::PlainText);
    return heading;
}

} // namespace Quorvane
