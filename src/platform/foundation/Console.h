#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace platform::foundation {

// The program's console: plain lines, most of them starting with an emoji
// marker ("✅", "❌", "⚠️", ...), written to standard output. Any thread may
// write; lines are never interleaved.
class Console {
public:
    static void line(const QString& text);

    // While a capture is alive, every line is also recorded (and still
    // printed). Used by tests to assert on console output.
    class Capture {
    public:
        Capture();
        ~Capture();
        Capture(const Capture&) = delete;
        Capture& operator=(const Capture&) = delete;

        QStringList lines() const;
        bool contains(const QString& text) const;
        void clear();

    private:
        friend class Console;
        QStringList lines_;
    };
};

} // namespace platform::foundation
