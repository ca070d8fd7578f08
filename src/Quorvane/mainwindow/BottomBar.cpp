#include "Quorvane/mainwindow/ContentView.h"
#include "Quorvane/mainwindow/MainWindowCards.h"

#include <QBoxLayout>
#include <QPushButton>

namespace Quorvane
{

void buildBottomBarContent(ContentView& model, QBoxLayout* row)
{
    row->addStretch(1);
    auto* convert = new QPushButton(QStringLiteral("Convert"));
    QObject::connect(convert, &QPushButton::clicked, &model, &ContentView::startConversion);
    row->addWidget(convert);
}

} // namespace Quorvane
