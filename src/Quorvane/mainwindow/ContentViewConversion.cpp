#include "Quorvane/mainwindow/ContentView.h"

// Starting and stopping a conversion.

namespace Quorvane
{

void ContentView::startConversion()
{
}

void ContentView::performConversion(
    const ConversionSettings&, const FileOptions&, const DeinterlacingMap&)
{
}

void ContentView::showConversionResult(const QString& message)
{
    setAlertMessage(message);
    setShowingAlert(true);
}

} // namespace Quorvane
