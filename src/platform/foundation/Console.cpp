/*
 * Prints console lines to standard output under one process-wide mutex and copies each line into
 * every live Capture. The same mutex guards the capture list and each capture's lines. A capture
 * registering, reading or clearing therefore never races a line being printed.
 */
#include "platform/foundation/Console.h"

#include <QMutex>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace platform::foundation
{

namespace
{
// Never destroyed: threads that are not joined (the file thread, the
// launch's recovery) may still print while exit() destroys statics.
QMutex& consoleMutex()
{
    static QMutex* const mutex = new QMutex;
    return *mutex;
}
std::vector<Console::Capture*>& captures()
{
    static auto* const list = new std::vector<Console::Capture*>;
    return *list;
}
} // namespace

void Console::line(const QString& text)
{
    QMutexLocker lock(&consoleMutex());
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stdout);
    std::fputc('\n', stdout);
    // Flushing each line pushes it out at once even when stdout is a buffered pipe.
    std::fflush(stdout);
    for (Capture* capture : captures())
        capture->lines_.append(text);
}

Console::Capture::Capture()
{
    QMutexLocker lock(&consoleMutex());
    captures().push_back(this);
}

Console::Capture::~Capture()
{
    QMutexLocker lock(&consoleMutex());
    // Unregisters under the lock, so no later line is appended to a capture being destroyed.
    std::erase(captures(), this);
}

QStringList Console::Capture::lines() const
{
    QMutexLocker lock(&consoleMutex());
    return lines_;
}

bool Console::Capture::contains(const QString& text) const
{
    // Copies under the lock, then searches the copy; only whole-line equality counts, not
    // substrings.
    const QStringList all = lines();
    return std::any_of(all.begin(), all.end(), [&](const QString& l) { return l == text; });
}

void Console::Capture::clear()
{
    QMutexLocker lock(&consoleMutex());
    lines_.clear();
}

} // namespace platform::foundation
